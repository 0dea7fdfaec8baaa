// Compiled, not run, on the build machines: Wine has no WebView2 runtime. The look-up and the
// decoding it relies on are the shared ones, with their own tests.
#include "win32/web/asset_host.hpp"

#include <shlwapi.h>

#include <memory>

#include "win32/core/com.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

struct AssetHost {
  std::string host;
  std::span<const Asset> table;
};

// Every request of the filter gets a response on every path; one without leaves the load hanging.
void respond(ICoreWebView2WebResourceRequestedEventArgs* args, ICoreWebView2Environment* environment, int status,
             const wchar_t* reason, std::string_view mime_type, const std::string& body) {
  ComPtr<IStream> stream;
  if (!body.empty())
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  // The page is the client's own: never cached, so an updated client shows its own start page.
  const std::wstring headers = L"Content-Type: " + widen(mime_type) + L"\r\nCache-Control: no-store";
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment->CreateWebResourceResponse(stream.Get(), status, reason, headers.c_str(), &response)))
    args->put_Response(response.Get());
}

void on_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args, const AssetHost& assets) {
  ComPtr<ICoreWebView2_2> view2;
  ComPtr<ICoreWebView2Environment> environment;
  if (FAILED(view->QueryInterface(IID_ICoreWebView2_2, reinterpret_cast<void**>(view2.GetAddressOf()))) || !view2 ||
      FAILED(view2->get_Environment(&environment)) || !environment)
    return;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Request(&request)) || !request || FAILED(request->get_Uri(&uri))) return;
  const std::string url = take_co_string(uri);
  const Asset* asset = find_asset(assets.table, assets.host, url);
  if (!asset) return respond(args, environment.Get(), 404, L"Not Found", "text/plain; charset=utf-8", {});
  auto body = brotli_decode(asset->brotli);
  if (!body) return respond(args, environment.Get(), 500, L"Internal Server Error", "text/plain; charset=utf-8", {});
  respond(args, environment.Get(), 200, L"OK", asset->mime_type, *body);
}

}  // namespace

void attach_asset_host(ICoreWebView2* view, std::string host, std::span<const Asset> table) {
  auto assets = std::make_shared<const AssetHost>(AssetHost{host, table});
  const std::wstring filter = widen(local_page_url(host, "*"));
  view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EventRegistrationToken token{};
  view->add_WebResourceRequested(
      make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [assets](ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            on_request(sender, args, *assets);
            return S_OK;
          })
          .Get(),
      &token);
}

}  // namespace morvellan::platform
