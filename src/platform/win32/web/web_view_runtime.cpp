/*
 * Finds the installed WebView2 runtime through its loader DLL and starts the environment that web
 * views are created from. load_web_view_runtime comes first: it fills a WebViewRuntime with the
 * loader's entry point and the runtime's version, or returns an error text for the user.
 * create_web_view_environment then calls that entry point with two COM objects defined here, the
 * options and the custom scheme registration they carry. The runtime reads its settings by calling
 * their getters, and the outcome arrives later through the ready callback.
 */
#include "win32/web/web_view_runtime.hpp"

#include <atomic>
#include <cstring>
#include <memory>

#include "win32/core/known_folder.hpp"
#include "win32/core/trial_event.hpp"
#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"

namespace morvellan::platform {
namespace {

// The runtime version of the pinned SDK (its WebView2EnvironmentOptions.h, which needs WRL's
// RuntimeClass and so is not included): the oldest runtime whose interfaces the backend uses.
constexpr wchar_t kTargetRuntimeVersion[] = L"131.0.2903.40";

constexpr char kRuntimeDownloadPage[] = "https://developer.microsoft.com/microsoft-edge/webview2/";

// COM strings the runtime reads and frees itself.
HRESULT co_string(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  // One more character for the terminating null, counted in bytes: the 13 characters of
  // kTargetRuntimeVersion take 14 * 2 = 28 bytes. An empty text still gets an allocation, so the
  // reader has a valid string to free.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  // On this path the out parameter is already null, so the caller has nothing to free.
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, text.c_str(), bytes);
  return S_OK;
}

// Small COM objects the runtime asks for: reference counting and QueryInterface for a fixed set.
template <class Derived>
class RefCounted {
 public:
  ULONG add_ref() { return ++references_; }
  ULONG release() {
    // Decides on the value the decrement returned. Reading references_ again could see another
    // thread's change, or memory that thread has already freed.
    const ULONG left = --references_;
    // The cast to Derived makes the right destructor run, as this base has no virtual one. The
    // derived destructors are private, which is why each class names this base a friend; it also
    // keeps the objects off the stack.
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  // Starts at 1: the code that creates the object already owns a reference, and must take it over
  // without adding another.
  std::atomic<ULONG> references_{1};
};

// Describes the client's scheme to the runtime. The answers are fixed when the object is made, so
// the setters refuse with E_NOTIMPL instead of accepting a value that would have no effect.
class SchemeRegistration final : public ICoreWebView2CustomSchemeRegistration,
                                 public RefCounted<SchemeRegistration> {
 public:
  explicit SchemeRegistration(std::wstring name) : name_(std::move(name)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2CustomSchemeRegistration)) {
      *out = static_cast<ICoreWebView2CustomSchemeRegistration*>(this);
      // The pointer handed out carries a reference of its own, which the caller gives back with
      // Release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return co_string(name_, name); }
  // Secure: the start page is a secure context like the https panel.
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
  // No origin may request the scheme's addresses: remote pages can neither read nor frame the
  // embedded pages.
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (!count || !origins) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
  // "morvellan://<local asset host>/index.html": the host is part of the address and its origin.
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }

 private:
  friend class RefCounted<SchemeRegistration>;
  ~SchemeRegistration() = default;
  std::wstring name_;
};

// Settings for the new environment, spread over three interfaces that the runtime asks for one by
// one through QueryInterface. All three share the single count in RefCounted, so a reference taken
// through one keeps the whole object alive.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions2,
                                 public ICoreWebView2EnvironmentOptions4,
                                 public RefCounted<EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(ComPtr<ICoreWebView2CustomSchemeRegistration> scheme)
      : scheme_(std::move(scheme)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // Each interface base has its own place in the object, so the casts matter: they adjust the
    // pointer to the vtable asked for. IUnknown is ambiguous among the three and must give the
    // same pointer each time, as COM compares it to tell objects apart; the first base stands for
    // it.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions))
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions2))
      *out = static_cast<ICoreWebView2EnvironmentOptions2*>(this);
    else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4))
      *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    add_ref();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return co_string(kBrowserArguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  // Empty: the system's language, as the browser would choose.
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return co_string(L"", value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return co_string(kTargetRuntimeVersion, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
  // Off: pages aren't signed in with the account of the Windows user.
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

  // The profile folder is the client's alone (one instance per user).
  HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
    if (!count || !registrations) return E_POINTER;
    // The array has room for one pointer, for the one scheme. It comes from the COM allocator
    // because the caller frees it.
    auto* array = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (!array) return E_OUTOFMEMORY;
    array[0] = scheme_.Get();
    // The caller releases each element as well as the array. Without this reference, that release
    // would take away the one scheme_ holds.
    array[0]->AddRef();
    *count = 1;
    *registrations = array;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_NOTIMPL;
  }

 private:
  friend class RefCounted<EnvironmentOptions>;
  ~EnvironmentOptions() = default;
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme_;
};

// Builds the message for the user: what is missing, the technical detail in parentheses, where to
// get the runtime, and to restart afterwards.
std::string runtime_missing(const std::string& detail) {
  return "Microsoft Edge WebView2 Runtime bu bilgisayarda kurulu değil (" + detail +
         "). Panel pencereleri bu çalışma zamanı olmadan açılamaz: Microsoft'un WebView2 indirme "
         "sayfasından (" + kRuntimeDownloadPage +
         ") \"Evergreen\" çalışma zamanını indirip kurun, sonra Morvellan'ı yeniden başlatın.";
}

}  // namespace

Result<WebViewRuntime> load_web_view_runtime() {
  // Only the executable's own folder: a loader found on the search path could be anyone's.
  const std::wstring path = executable_folder() + L"WebView2Loader.dll";
  WebViewRuntime runtime;
  // The flag needs a full path, and makes the DLL's own folder the starting point when its
  // dependencies are looked up.
  runtime.loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!runtime.loader)
    return error("WebView2Loader.dll programın klasöründe yüklenemedi (" +
                 from_last_error(narrow(path)).message + "); Morvellan'ı yeniden kurun.");
  runtime.create_environment = reinterpret_cast<CreateEnvironmentFunction>(
      reinterpret_cast<void*>(GetProcAddress(runtime.loader, "CreateCoreWebView2EnvironmentWithOptions")));
  auto version_of = reinterpret_cast<BrowserVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(runtime.loader, "GetAvailableCoreWebView2BrowserVersionString")));
  // Both entry points are checked before either is called, so a loader that lacks one ends in an
  // error and not in a call through null.
  if (!runtime.create_environment || !version_of)
    return error("WebView2Loader.dll beklenen işlevleri içermiyor; Morvellan'ı yeniden kurun.");
  LPWSTR version = nullptr;
  // A null folder asks for the runtime installed on the computer, not for a copy shipped beside
  // the program.
  const HRESULT result = version_of(nullptr, &version);
  runtime.version = take_co_string(version);
  // An empty version counts as missing too, even when the call itself succeeded; the message's
  // detail differs between the two cases.
  if (FAILED(result) || runtime.version.empty()) {
    // A new version on trial has started as far as it can here: the missing runtime is this
    // computer's, not the version's, so the installer keeps it (the start failure follows).
    confirm_trial_start();
    return error(runtime_missing(FAILED(result) ? from_hresult(result, "sürüm sorgusu").message : "sürümü bulunamadı"));
  }
  return runtime;
}

// Success here means only that creation has started. The environment, or the error that stopped
// it, goes to ready, which is called from the message loop of the calling thread, so that thread
// has to keep pumping messages.
Result<> create_web_view_environment(const WebViewRuntime& runtime, const std::wstring& user_data_folder,
                                     const std::string& asset_scheme, EnvironmentReady ready) {
  ComPtr<ICoreWebView2CustomSchemeRegistration> scheme;
  // Attach takes over the reference the object was born with. A plain assignment would raise the
  // count to 2, and the object would never be deleted.
  scheme.Attach(new SchemeRegistration(widen(asset_scheme)));
  ComPtr<ICoreWebView2EnvironmentOptions> options;
  options.Attach(static_cast<ICoreWebView2EnvironmentOptions*>(new EnvironmentOptions(scheme)));
  // Held through a shared pointer, so the callback outlives this call and copies of the lambda
  // share one ready.
  auto shared_ready = std::make_shared<EnvironmentReady>(std::move(ready));
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [shared_ready](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        // A success code with no environment is turned into E_FAIL, as the error would otherwise
        // be built from a code that means success.
        if (FAILED(result) || !environment)
          (*shared_ready)(std::unexpected(from_hresult(FAILED(result) ? result : E_FAIL, "WebView2 ortamı")));
        else
          (*shared_ready)(ComPtr<ICoreWebView2Environment>(environment));
        return S_OK;
      });
  const HRESULT started =
      runtime.create_environment(nullptr, user_data_folder.c_str(), options.Get(), handler.Get());
  if (FAILED(started)) return std::unexpected(from_hresult(started, "WebView2 ortamı"));
  return {};
}

}  // namespace morvellan::platform
