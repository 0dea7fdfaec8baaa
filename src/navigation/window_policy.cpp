/*
 * Decides what a panel window does with navigations, responses, failed loads and ended web
 * processes, and wires those decisions into the window's handlers. The deciding functions work
 * only from the facts, hosts and times passed in, while the lambdas made by attach_window_policy
 * read the clock, keep the per-window times and hand addresses to the desktop. Navigations,
 * refused responses and failed loads all go back to decide_page_navigation, so the same address
 * rule holds before, during and after a load. Failures that get the client's own page go through
 * failure_page_url, which carries the kind and the failed address in the query.
 */
#include "navigation/window_policy.hpp"

#include <memory>
#include <string_view>

#include "navigation/response_policy.hpp"
#include "platform/web/assets.hpp"

namespace morvellan {

// The new-window case comes first, so such a request is let through whatever its address. Only a
// definite true in main_frame selects the stricter page rule; any other value gets the filter that
// allows for frames.
NavigationOutcome decide_window_navigation(const platform::NavigationFacts& facts, const PanelHosts& hosts) {
  if (facts.new_window) return NavigationOutcome::allow;
  if (facts.main_frame == true) return decide_page_navigation(facts.url, hosts);
  return decide_navigation(facts.url, hosts);
}

// An initiator the shell can't report counts as the panel's, but one reported as absent counts as
// foreign. The embedded pages need both the asset scheme and the local asset host to match.
bool started_by_panel(const platform::NavigationFacts& facts, const PanelHosts& hosts) {
  if (!facts.initiator_known) return true;
  if (!facts.initiator) return false;
  if (is_panel_page(*facts.initiator, hosts.panel_host)) return true;
  return facts.initiator->scheme() == platform::asset_scheme && facts.initiator->has_host() &&
         facts.initiator->hostname() == hosts.local_asset_host;
}

// The gesture is required even for the first opening. The span's end is inclusive: with a previous
// opening at 10 s, 14 s is refused and 15 s is allowed.
bool may_open_for_foreign_document(bool user_gesture,
                                   std::optional<std::chrono::steady_clock::time_point> previous,
                                   std::chrono::steady_clock::time_point now) {
  if (!user_gesture) return false;
  return !previous || now - *previous >= kForeignOpeningSpan;
}

namespace {

// Percent-encodes everything but the unreserved characters, so the value survives any query parser.
std::string query_value(std::string_view text) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned so that c >> 4 stays within 0 to 15 for non-ASCII text too; ':'
  // (0x3A) becomes "%3A".
  for (const unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string_view kind_name(FailureKind kind) {
  switch (kind) {
    case FailureKind::offline:
      return "cevrimdisi";
    case FailureKind::unreachable:
      return "ulasilamiyor";
    case FailureKind::insecure:
      return "guvensiz";
    case FailureKind::crashed:
      return "kapandi";
  }
  // Reached only by a value outside the enumerators; it gets the same text as unreachable.
  return "ulasilamiyor";
}

}  // namespace

// The failed address is encoded whole, so an '&' or '#' inside it stays part of "adres" and can't
// end the parameter.
std::string failure_page_url(FailureKind kind, const platform::Url& failed, const PanelHosts& hosts) {
  return platform::local_page_url(hosts.local_asset_host, "failure.html") +
         "?tur=" + std::string(kind_name(kind)) + "&adres=" + query_value(failed.href());
}

FailedLoad decide_failed_load(const platform::LoadFailureFacts& facts, const PanelHosts& hosts) {
  // Must precede the page rule: that rule allows these schemes, so they would otherwise end at the
  // engine's error page.
  if (facts.cannot_show && is_desktop_only_scheme(facts.url.scheme()))
    return {.outcome = FailedLoadOutcome::hand_to_desktop};
  if (decide_page_navigation(facts.url, hosts) != NavigationOutcome::allow)
    return {.outcome = FailedLoadOutcome::keep_page};
  if (is_panel_page(facts.url, hosts.panel_host)) {
    switch (facts.cause) {
      case platform::LoadFailureCause::tls:
        return {.outcome = FailedLoadOutcome::failure_page, .kind = FailureKind::insecure};
      case platform::LoadFailureCause::network:
        return {.outcome = FailedLoadOutcome::failure_page,
                .kind = facts.offline ? FailureKind::offline : FailureKind::unreachable};
      // Leaves the switch for the engine's error page, as failures outside the panel do.
      case platform::LoadFailureCause::other:
        break;
    }
  }
  return {.outcome = FailedLoadOutcome::error_page};
}

// The span is inclusive: a second end exactly 30 s after the first shows the crash page, one after
// 31 s reloads.
WebProcessEndOutcome decide_web_process_end(std::optional<std::chrono::steady_clock::time_point> previous,
                                            std::chrono::steady_clock::time_point now) {
  if (previous && now - *previous <= kRepeatedCrashSpan) return WebProcessEndOutcome::crash_page;
  return WebProcessEndOutcome::reload;
}

void attach_window_policy(platform::WindowHandlers& handlers, const PanelHosts& hosts,
                          DesktopHandOver hand_over) {
  // Wraps the callback so an empty one is simply skipped; the verdicts stay the same. The handlers
  // hold their own copies of it and of the hosts, since they run after this call has returned.
  auto hand = [hand_over = std::move(hand_over)](const platform::Url& url) {
    if (hand_over) hand_over(url);
  };
  // The time sits behind a shared pointer so that copies of the handler share it; each call to
  // attach_window_policy makes a new one.
  handlers.navigation =
      [hosts, hand, last_foreign = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>()](
          const platform::NavigationFacts& facts) {
        switch (decide_window_navigation(facts, hosts)) {
          case NavigationOutcome::allow:
            return platform::NavigationDecision::allow;
          case NavigationOutcome::cancel_and_open_externally:
            if (facts.main_frame == true && !started_by_panel(facts, hosts)) {
              const auto now = std::chrono::steady_clock::now();
              // A refused opening still cancels the navigation but leaves last_foreign alone, so
              // repeated attempts don't lengthen the wait.
              if (!may_open_for_foreign_document(facts.user_gesture, *last_foreign, now)) break;
              *last_foreign = now;
            }
            hand(facts.url);
            break;
          case NavigationOutcome::cancel:
            break;
        }
        return platform::NavigationDecision::cancel;
      };
  handlers.response = [hosts, hand](const platform::ResponseFacts& facts) {
    const auto decision = decide_response(facts, hosts);
    // The page's own document was refused where it ended up (a redirect, say): that address
    // goes to the desktop as a refused navigation would.
    if (decision == platform::ResponseDecision::refuse && facts.url &&
        decide_page_navigation(*facts.url, hosts) == NavigationOutcome::cancel_and_open_externally)
      hand(*facts.url);
    return decision;
  };
  handlers.load_failed = [hosts,
                          hand](const platform::LoadFailureFacts& facts) -> platform::LoadFailureVerdict {
    const auto failed = decide_failed_load(facts, hosts);
    switch (failed.outcome) {
      case FailedLoadOutcome::error_page:
        return {.decision = platform::LoadFailureDecision::error_page};
      case FailedLoadOutcome::failure_page:
        return {.decision = platform::LoadFailureDecision::own_page,
                .page = failure_page_url(failed.kind, facts.url, hosts)};
      case FailedLoadOutcome::hand_to_desktop:
        hand(facts.url);
        break;
      case FailedLoadOutcome::keep_page:
        break;
    }
    return {.decision = platform::LoadFailureDecision::handled};
  };
  // Each window remembers when its own web process last ended; other windows go on as they are.
  handlers.web_process_ended =
      [hosts, previous = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>()](
          const platform::WebProcessEndFacts& facts) -> platform::WebProcessEndVerdict {
    // Compared before the time is overwritten, and every end is stored: ends at 0, 20 and 45 s
    // give reload, crash page, crash page, the last being 25 s after the second.
    const auto outcome = decide_web_process_end(*previous, facts.at);
    *previous = facts.at;
    // Without an address there is nothing to name on the crash page, so the default verdict is
    // returned even for a repeated crash.
    if (outcome == WebProcessEndOutcome::reload || !facts.url) return {};
    return {.decision = platform::WebProcessEndDecision::show_page,
            .page = failure_page_url(FailureKind::crashed, *facts.url, hosts)};
  };
}

}  // namespace morvellan
