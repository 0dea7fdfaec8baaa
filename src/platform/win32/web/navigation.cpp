// Everything here that drives the web view is compiled, not run, on the build machines: Wine has
// no WebView2 runtime. The facts and causes are plain functions with tests of their own.
#include "win32/web/navigation.hpp"

#include <netlistmgr.h>

#include "platform/url/url.hpp"
#include "platform/web/assets.hpp"
#include "win32/core/com.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

constexpr std::size_t kRememberedNavigations = 64;

std::string string_of(HRESULT (STDMETHODCALLTYPE ICoreWebView2NavigationStartingEventArgs::*get)(LPWSTR*),
                      ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR text = nullptr;
  if (FAILED((args->*get)(&text))) return {};
  return take_co_string(text);
}

NavigationType type_of(ICoreWebView2NavigationStartingEventArgs* args, bool user_gesture) {
  ComPtr<ICoreWebView2NavigationStartingEventArgs3> kinded;
  COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
  if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NavigationStartingEventArgs3,
                                     reinterpret_cast<void**>(kinded.GetAddressOf()))) &&
      kinded)
    kinded->get_NavigationKind(&kind);
  switch (kind) {
    case COREWEBVIEW2_NAVIGATION_KIND_RELOAD:
      return NavigationType::reload;
    case COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD:
      return NavigationType::back_forward;
    default:
      // The web view doesn't tell a link from a form; a new document the user started is one of
      // them, and policies treat both as the user's own step.
      return user_gesture ? NavigationType::link_clicked : NavigationType::other;
  }
}

// Who started the navigation, as far as the request tells: the Referer the engine set (the
// starting document's address or origin; a page can shorten it or leave it out, never change it).
// Headers that can't be read make no claim either way.
void note_initiator(ICoreWebView2NavigationStartingEventArgs* args, NavigationFacts& facts) {
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (FAILED(args->get_RequestHeaders(&headers)) || !headers) return;
  facts.initiator_known = true;
  BOOL present = FALSE;
  if (FAILED(headers->Contains(L"Referer", &present)) || !present) return;
  LPWSTR referer = nullptr;
  if (FAILED(headers->GetHeader(L"Referer", &referer))) return;
  facts.initiator = parse_url(take_co_string(referer));
}

// Shared by the page's and the frames' NavigationStarting.
void decide(ICoreWebView2NavigationStartingEventArgs* args, bool main_frame, const WindowHandlers& handlers,
            RecentNavigations& recent) {
  const std::string uri = string_of(&ICoreWebView2NavigationStartingEventArgs::get_Uri, args);
  BOOL user = FALSE;
  args->get_IsUserInitiated(&user);
  recent.note({uri, user != FALSE, main_frame});
  if (!handlers.navigation) return;
  auto facts = navigation_facts(uri, main_frame, user != FALSE, false, type_of(args, user != FALSE));
  if (facts) note_initiator(args, *facts);
  if (!facts || handlers.navigation(*facts) == NavigationDecision::cancel) args->put_Cancel(TRUE);
}

bool network_available() {
  ComPtr<INetworkListManager> manager;
  if (FAILED(CoCreateInstance(CLSID_NetworkListManager, nullptr, CLSCTX_ALL, IID_INetworkListManager,
                              reinterpret_cast<void**>(manager.GetAddressOf()))) ||
      !manager)
    return true;  // unknown: not offline
  VARIANT_BOOL connected = VARIANT_TRUE;
  if (FAILED(manager->IsConnected(&connected))) return true;
  return connected != VARIANT_FALSE;
}

std::string current_source(ICoreWebView2* view) {
  LPWSTR source = nullptr;
  if (FAILED(view->get_Source(&source))) return {};
  return take_co_string(source);
}

// Opens `uri` in place of a failed load. An embedded page that still shows (the start page, a
// failure page whose retry failed too) gives way to the new page in the history instead of
// staying behind it.
void open_instead(ICoreWebView2* view, const std::string& uri) {
  if (is_local_asset_url(current_source(view)) && uri.find_first_of("'\\\n\r") == std::string::npos) {
    view->ExecuteScript(widen("location.replace('" + uri + "')").c_str(), nullptr);
  } else {
    view->Navigate(widen(uri).c_str());
  }
}

void on_navigation_completed(ICoreWebView2* view, ICoreWebView2NavigationCompletedEventArgs* args,
                             const WindowHandlers& handlers) {
  BOOL success = TRUE;
  args->get_IsSuccess(&success);
  if (success || !handlers.load_failed) return;
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  args->get_WebErrorStatus(&status);
  const auto cause = load_failure_cause(status);
  if (!cause) return;
  auto url = parse_url(current_source(view));
  if (!url) return;
  const LoadFailureVerdict verdict = handlers.load_failed(LoadFailureFacts{
      .url = *url, .cannot_show = false, .cause = *cause, .offline = !network_available()});
  switch (verdict.decision) {
    case LoadFailureDecision::error_page:
    case LoadFailureDecision::handled:
      // The web view has shown its own error page already; `handled` leaves it be.
      break;
    case LoadFailureDecision::own_page:
      open_instead(view, verdict.page);
      break;
  }
}

void on_process_failed(ICoreWebView2* view, ICoreWebView2ProcessFailedEventArgs* args,
                       const WindowHandlers& handlers) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
  args->get_ProcessFailedKind(&kind);
  // Only the page's own renderer is the window's web process; a browser process that ended takes
  // the whole web view, which can't be given a page any more.
  if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED || !handlers.web_process_ended) return;
  WebProcessEndReason reason = WebProcessEndReason::crashed;
  ComPtr<ICoreWebView2ProcessFailedEventArgs2> detailed;
  if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2ProcessFailedEventArgs2,
                                     reinterpret_cast<void**>(detailed.GetAddressOf()))) &&
      detailed) {
    COREWEBVIEW2_PROCESS_FAILED_REASON why = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED;
    detailed->get_Reason(&why);
    if (why == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY) reason = WebProcessEndReason::exceeded_memory_limit;
  }
  const std::string uri = current_source(view);
  const auto verdict = handlers.web_process_ended(
      WebProcessEndFacts{.reason = reason, .url = parse_url(uri), .at = std::chrono::steady_clock::now()});
  switch (verdict.decision) {
    case WebProcessEndDecision::reload:
      if (!uri.empty()) view->Reload();
      break;
    case WebProcessEndDecision::show_page:
      view->Navigate(widen(verdict.page).c_str());
      break;
  }
}

}  // namespace

void RecentNavigations::note(Entry entry) {
  entries_.push_back(std::move(entry));
  if (entries_.size() > kRememberedNavigations) entries_.pop_front();
}

std::optional<RecentNavigations::Entry> RecentNavigations::take(const std::string& uri) {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->uri != uri) continue;
    Entry found = std::move(*it);
    entries_.erase(std::next(it).base());
    return found;
  }
  return std::nullopt;
}

std::optional<NavigationFacts> navigation_facts(const std::string& uri, bool main_frame, bool user_gesture,
                                                bool new_window, NavigationType type) {
  auto url = parse_url(uri);
  if (!url) return std::nullopt;
  // Unlike WebKitGTK's decisions, WebView2's events say which frame navigates.
  return NavigationFacts{.url = *url,
                         .main_frame = main_frame,
                         .user_gesture = user_gesture,
                         .new_window = new_window,
                         .type = type};
}

std::optional<LoadFailureCause> load_failure_cause(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
      return std::nullopt;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
      return LoadFailureCause::tls;
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return LoadFailureCause::network;
    default:
      return LoadFailureCause::other;
  }
}

std::shared_ptr<RecentNavigations> attach_navigation(ICoreWebView2* view,
                                                     std::shared_ptr<const WindowHandlers> handlers) {
  auto recent = std::make_shared<RecentNavigations>();
  EventRegistrationToken token{};
  view->add_NavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [handlers, recent](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            decide(args, true, *handlers, *recent);
            return S_OK;
          })
          .Get(),
      &token);
  view->add_FrameNavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [handlers, recent](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            decide(args, false, *handlers, *recent);
            return S_OK;
          })
          .Get(),
      &token);
  // Nothing opens for a new-window request, whatever the verdict: the web view's own popup
  // window would be a browser window outside every policy. The handler still hears it (and opens
  // the address elsewhere when it isn't the panel's).
  view->add_NewWindowRequested(
      make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [handlers](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            args->put_Handled(TRUE);
            if (!handlers->navigation) return S_OK;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            BOOL user = FALSE;
            args->get_IsUserInitiated(&user);
            if (auto facts = navigation_facts(take_co_string(uri), true, user != FALSE, true,
                                              user ? NavigationType::link_clicked : NavigationType::other))
              handlers->navigation(*facts);
            return S_OK;
          })
          .Get(),
      &token);
  view->add_NavigationCompleted(
      make_handler<ICoreWebView2NavigationCompletedEventHandler>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [handlers](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
            on_navigation_completed(sender, args, *handlers);
            return S_OK;
          })
          .Get(),
      &token);
  view->add_ProcessFailed(make_handler<ICoreWebView2ProcessFailedEventHandler>(
                              IID_ICoreWebView2ProcessFailedEventHandler,
                              [handlers](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
                                on_process_failed(sender, args, *handlers);
                                return S_OK;
                              })
                              .Get(),
                          &token);
  return recent;
}

}  // namespace morvellan::platform
