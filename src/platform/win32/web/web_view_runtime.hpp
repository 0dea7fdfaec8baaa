// The WebView2 runtime as the backend reaches it: WebView2Loader.dll, loaded at run time from the
// executable's folder (no import library), the check that a runtime is installed, and the one
// web view environment of the process with the shell's options.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "WebView2.h"
#include "platform/core/error.hpp"
#include "win32/core/com.hpp"

namespace morvellan::platform {

using CreateEnvironmentFunction = HRESULT(STDMETHODCALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using BrowserVersionFunction = HRESULT(STDMETHODCALLTYPE*)(PCWSTR, LPWSTR*);

struct WebViewRuntime {
  HMODULE loader = nullptr;  // kept for the whole process
  CreateEnvironmentFunction create_environment = nullptr;
  std::string version;  // the installed runtime's version
};

// The loader and an installed runtime, or the Turkish diagnostic the start failure shows: which
// part is missing and where to get it.
Result<WebViewRuntime> load_web_view_runtime();

// The browser arguments every web view of the client runs with.
inline constexpr wchar_t kBrowserArguments[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

using EnvironmentReady = std::function<void(Result<ComPtr<ICoreWebView2Environment>>)>;

// Starts making the environment: profile in `user_data_folder`, the shell's browser arguments, and
// `asset_scheme` ("morvellan") registered as a secure scheme with a host, which no remote page
// may request. `ready` runs later on the UI thread (the loader calls back on the thread's loop).
Result<> create_web_view_environment(const WebViewRuntime& runtime, const std::wstring& user_data_folder,
                                     const std::string& asset_scheme, EnvironmentReady ready);

}  // namespace morvellan::platform
