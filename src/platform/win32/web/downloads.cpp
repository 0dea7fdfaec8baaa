// Compiled, not run, on the build machines: Wine has no WebView2 runtime. download_facts has a
// test of its own.
#include "win32/web/downloads.hpp"

#include "platform/url/url.hpp"
#include "win32/core/com.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

std::string result_path(ICoreWebView2DownloadOperation* operation) {
  LPWSTR path = nullptr;
  if (FAILED(operation->get_ResultFilePath(&path))) return {};
  return take_co_string(path);
}

// Hears the end of one download; the handlers were copied when it started, as the window may
// close before it ends.
void watch_download(ComPtr<ICoreWebView2DownloadOperation> operation, std::shared_ptr<const WindowHandlers> handlers,
                    std::string uri) {
  auto token = std::make_shared<EventRegistrationToken>();
  operation->add_StateChanged(
      make_handler<ICoreWebView2StateChangedEventHandler>(
          IID_ICoreWebView2StateChangedEventHandler,
          [handlers, uri, token](ICoreWebView2DownloadOperation* sender, IUnknown*) -> HRESULT {
            COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
            sender->get_State(&state);
            if (state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
            // Completed: the file is complete under its final name (the web view writes a
            // temporary file and renames it). Interrupted: the web view removes what it wrote.
            const bool succeeded = state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
            std::optional<std::string> path;
            if (succeeded) path = result_path(sender);
            if (handlers->download_finished) handlers->download_finished(DownloadResult{uri, path, succeeded});
            sender->remove_StateChanged(*token);
            return S_OK;
          })
          .Get(),
      token.get());
}

void on_download_starting(ICoreWebView2DownloadStartingEventArgs* args, const WindowHandlers& window_handlers,
                          RecentNavigations& navigations) {
  ComPtr<ICoreWebView2DownloadOperation> operation;
  if (FAILED(args->get_DownloadOperation(&operation)) || !operation) return;
  LPWSTR uri_text = nullptr;
  operation->get_Uri(&uri_text);
  const std::string uri = take_co_string(uri_text);
  auto handlers = std::make_shared<const WindowHandlers>(window_handlers);
  if (handlers->download_started &&
      handlers->download_started(download_facts(uri, navigations.take(uri))) == DownloadDecision::refuse) {
    // Ends here, silently: nothing is written.
    args->put_Cancel(TRUE);
    return;
  }
  // The client announces downloads itself; the web view's bubble would offer "open" and "show in
  // folder" for a file of any kind.
  args->put_Handled(TRUE);
  LPWSTR proposed = nullptr;
  args->get_ResultFilePath(&proposed);
  DownloadRequest request{uri, take_co_string(proposed)};
  if (handlers->download_requested)
    if (auto chosen = handlers->download_requested(request); chosen && !chosen->empty())
      args->put_ResultFilePath(widen(*chosen).c_str());
  watch_download(std::move(operation), std::move(handlers), uri);
}

}  // namespace

DownloadFacts download_facts(const std::string& uri, const std::optional<RecentNavigations::Entry>& navigation) {
  DownloadFacts facts;
  facts.url = parse_url(uri);
  if (navigation) {
    facts.user_gesture = navigation->user_gesture;
    facts.fetch_dest = navigation->main_frame ? "document" : "iframe";
  }
  return facts;
}

void attach_downloads(ICoreWebView2* view, std::shared_ptr<const WindowHandlers> handlers,
                      std::shared_ptr<RecentNavigations> navigations) {
  ComPtr<ICoreWebView2_4> view4;
  if (FAILED(view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(view4.GetAddressOf()))) || !view4)
    return;
  EventRegistrationToken token{};
  view4->add_DownloadStarting(
      make_handler<ICoreWebView2DownloadStartingEventHandler>(
          IID_ICoreWebView2DownloadStartingEventHandler,
          [handlers, navigations](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
            // Deferred by nothing: the handler runs to its end before the web view goes on.
            on_download_starting(args, *handlers, *navigations);
            return S_OK;
          })
          .Get(),
      &token);
}

}  // namespace morvellan::platform
