// COM on the backend's terms: owned interface pointers (WRL's ComPtr, which MinGW-w64 ships),
// event and completion handlers made from lambdas, and the strings COM hands over.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace morvellan::platform {

using Microsoft::WRL::ComPtr;

// A handler object for a COM callback interface with one Invoke method (WebView2's event and
// completion handlers): it runs the function it was made with. MinGW-w64 has no WRL Callback(),
// and GCC ignores the interfaces' uuid declarations, so the interface's IID is passed in.
template <class Interface, class... Args>
class FunctionHandler final : public Interface {
 public:
  FunctionHandler(const IID& iid, std::function<HRESULT(Args...)> function)
      : iid_(iid), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_ ? function_(args...) : S_OK; }

 private:
  ~FunctionHandler() = default;
  IID iid_;
  std::function<HRESULT(Args...)> function_;
  std::atomic<ULONG> references_{1};
};

namespace detail {
template <class Interface, class Method>
struct HandlerFor;
template <class Interface, class Base, class... Args>
struct HandlerFor<Interface, HRESULT (STDMETHODCALLTYPE Base::*)(Args...)> {
  using type = FunctionHandler<Interface, Args...>;
};
}  // namespace detail

// make_handler<ICoreWebView2NavigationStartingEventHandler>(IID_..., [](ICoreWebView2*, ...Args*) {...})
template <class Interface, class F>
ComPtr<Interface> make_handler(const IID& iid, F&& function) {
  using Handler = typename detail::HandlerFor<Interface, decltype(&Interface::Invoke)>::type;
  ComPtr<Interface> handler;
  handler.Attach(new Handler(iid, std::forward<F>(function)));
  return handler;
}

// Takes a string COM allocated (CoTaskMemAlloc) and frees it; empty for null.
std::string take_co_string(LPWSTR text);

}  // namespace morvellan::platform
