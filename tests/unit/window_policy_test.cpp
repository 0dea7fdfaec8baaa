// The panel windows' policy over the facts the window shell reports: the verdict on each
// navigation and response, and which addresses go to the desktop on the way; and the answers to
// the web view's own script dialogs.
#include "navigation/window_policy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_stand_ins.hpp"

using morvellan::platform::NavigationDecision;
using morvellan::platform::NavigationFacts;
using morvellan::platform::parse_url;
using morvellan::platform::ResponseDecision;
using morvellan::platform::ResponseFacts;
using morvellan::platform::WindowHandlers;

namespace {

const morvellan::PanelHosts kHosts{"panel.example", "yerel.example"};

// A window's handlers with the policy attached, and every address it hands to the desktop.
struct PolicyWindow {
  PolicyWindow() {
    morvellan::attach_window_policy(handlers, kHosts, [this](const morvellan::platform::Url& url) {
      handed_out.emplace_back(url.href());
    });
  }
  WindowHandlers handlers;
  std::vector<std::string> handed_out;
};

std::vector<std::string> handed(const char* url) {
  if (!url) return {};
  return {url};
}

struct NavigationRow {
  const char* name;
  const char* url;
  std::optional<bool> main_frame;
  bool new_window;
  NavigationDecision decision;
  const char* handed_out;  // nullptr: nothing goes to the desktop
};

void PrintTo(const NavigationRow& s, std::ostream* stream) { *stream << s.name; }

class Navigation : public testing::TestWithParam<NavigationRow> {};

TEST_P(Navigation, VerdictAndWhatGoesToTheDesktop) {
  const auto& s = GetParam();
  PolicyWindow window;
  auto url = parse_url(s.url);
  ASSERT_TRUE(url) << s.url;
  NavigationFacts facts{
      .url = *url, .main_frame = s.main_frame, .user_gesture = true, .new_window = s.new_window};
  EXPECT_EQ(window.handlers.navigation(facts), s.decision);
  EXPECT_EQ(window.handed_out, handed(s.handed_out));
}

constexpr auto allow = NavigationDecision::allow;
constexpr auto cancel = NavigationDecision::cancel;

INSTANTIATE_TEST_SUITE_P(
    Rows, Navigation,
    testing::Values(
        NavigationRow{"panel_page", "https://panel.example/musteriler", std::nullopt, false, allow, nullptr},
        NavigationRow{"local_page", "morvellan://yerel.example/index.html", std::nullopt, false, allow,
                      nullptr},
        NavigationRow{"foreign_site", "https://www.example.com.tr/kampanya", std::nullopt, false, cancel,
                      "https://www.example.com.tr/kampanya"},
        NavigationRow{"panel_host_over_http", "http://panel.example/", std::nullopt, false, cancel,
                      "http://panel.example/"},
        // The web view then fails to show it, and the failed load hands it over (LoadError).
        NavigationRow{"mail_address", "mailto:ayse@example.com.tr", std::nullopt, false, allow, nullptr},
        // What the page guard stopped in the web process is told with the page's own flag.
        NavigationRow{"stopped_by_the_guard", "https://www.example.com.tr/", true, false, cancel,
                      "https://www.example.com.tr/"},
        // Web addresses on the local asset host could only reach the network: nowhere, page or frame.
        NavigationRow{"local_host_over_https", "https://yerel.example/index.html", std::nullopt, false,
                      cancel, nullptr},
        NavigationRow{"page_to_local_host_over_http", "http://yerel.example/", true, false, cancel, nullptr},
        // Where the page itself navigates, only what a panel window may show is let through; the
        // same addresses in a frame (or where the engine can't tell) are the frame's business.
        NavigationRow{"page_to_foreign_blob", "blob:https://harita.example/4f1c", true, false, cancel,
                      nullptr},
        NavigationRow{"frame_to_foreign_blob", "blob:https://harita.example/4f1c", std::nullopt, false, allow,
                      nullptr},
        NavigationRow{"page_to_panel_blob", "blob:https://panel.example:8443/4f1c", true, false, allow,
                      nullptr},
        NavigationRow{"page_to_opaque_blob", "blob:null/4f1c", true, false, cancel, nullptr},
        NavigationRow{"page_to_file", "file:///etc/passwd", true, false, cancel, nullptr},
        NavigationRow{"page_to_other_scheme", "ftp://panel.example/rapor.pdf", true, false, cancel, nullptr},
        NavigationRow{"page_to_unknown_scheme", "x-kotu:ac", true, false, cancel, nullptr},
        NavigationRow{"page_to_local_page", "morvellan://yerel.example/index.html", true, false, allow,
                      nullptr},
        NavigationRow{"page_to_asset_scheme_elsewhere", "morvellan://panel.example/", true, false, cancel,
                      nullptr},
        NavigationRow{"page_to_blank", "about:blank", true, false, allow, nullptr},
        NavigationRow{"page_to_srcdoc", "about:srcdoc", true, false, allow, nullptr},
        NavigationRow{"page_to_other_about", "about:config", true, false, cancel, nullptr},
        NavigationRow{"page_to_mail_address", "mailto:ayse@example.com.tr", true, false, allow, nullptr},
        NavigationRow{"page_to_sms", "sms:+905324112018", true, false, allow, nullptr},
        // Nothing opens for a new-window request, and nothing goes to the desktop either.
        NavigationRow{"new_window_foreign", "https://www.example.com.tr/", std::nullopt, true, allow,
                      nullptr},
        NavigationRow{"new_window_panel", "https://panel.example/notlar", std::nullopt, true, allow,
                      nullptr}),
    [](const testing::TestParamInfo<NavigationRow>& row) { return std::string(row.param.name); });

struct ResponseRow {
  const char* name;
  const char* url;  // nullptr: the engine's address doesn't parse
  bool main_frame;
  bool attachment;
  bool engine_can_show;
  ResponseDecision decision;
  const char* handed_out;
};

void PrintTo(const ResponseRow& s, std::ostream* stream) { *stream << s.name; }

class Response : public testing::TestWithParam<ResponseRow> {};

TEST_P(Response, VerdictAndWhatGoesToTheDesktop) {
  const auto& s = GetParam();
  PolicyWindow window;
  ResponseFacts facts;
  if (s.url) {
    facts.url = parse_url(s.url);
    ASSERT_TRUE(facts.url) << s.url;
  }
  facts.main_frame = s.main_frame;
  facts.mime_type = s.engine_can_show ? "text/html" : "application/x-policelik";
  facts.attachment = s.attachment;
  if (s.attachment) facts.suggested_name = "police.pdf";
  facts.engine_can_show = s.engine_can_show;
  EXPECT_EQ(window.handlers.response(facts), s.decision);
  EXPECT_EQ(window.handed_out, handed(s.handed_out));
}

constexpr auto show = ResponseDecision::show;
constexpr auto download = ResponseDecision::download;
constexpr auto refuse = ResponseDecision::refuse;

INSTANTIATE_TEST_SUITE_P(
    Rows, Response,
    testing::Values(
        ResponseRow{"panel_page", "https://panel.example/", true, false, true, show, nullptr},
        ResponseRow{"panel_attachment", "https://panel.example/rapor", true, true, true, download, nullptr},
        ResponseRow{"panel_type_not_shown", "https://panel.example/rapor", true, false, false, download,
                    nullptr},
        // The page's document ended up elsewhere (a redirect): refused, and handed over.
        ResponseRow{"page_redirected_away", "https://www.example.com.tr/", true, false, true, refuse,
                    "https://www.example.com.tr/"},
        ResponseRow{"page_redirected_away_attachment", "https://www.example.com.tr/a.pdf", true, true, false,
                    refuse, "https://www.example.com.tr/a.pdf"},
        ResponseRow{"page_unparsable", nullptr, true, false, true, refuse, nullptr},
        // A page of the frame's own making, or a web address on the local asset host, in the window
        // itself: refused, and there is nothing to hand over.
        ResponseRow{"page_is_foreign_blob", "blob:https://harita.example/4f1c", true, false, true, refuse,
                    nullptr},
        ResponseRow{"page_is_file", "file:///tmp/sahte.html", true, false, true, refuse, nullptr},
        ResponseRow{"page_on_local_host_over_http", "http://yerel.example/", true, false, true, refuse,
                    nullptr},
        ResponseRow{"page_is_panel_blob", "blob:https://panel.example/4f1c", true, false, true, show,
                    nullptr},
        ResponseRow{"page_is_local_page", "morvellan://yerel.example/index.html", true, false, true, show,
                    nullptr},
        ResponseRow{"frame_is_foreign_blob", "blob:https://harita.example/4f1c", false, false, true, show,
                    nullptr},
        // Frames may show other sites; their attachments are downloads like the page's.
        ResponseRow{"foreign_frame", "https://harita.example/", false, false, true, show, nullptr},
        ResponseRow{"foreign_frame_attachment", "https://harita.example/a.pdf", false, true, true, download,
                    nullptr},
        ResponseRow{"frame_unparsable", nullptr, false, false, true, show, nullptr},
        ResponseRow{"frame_unparsable_type_not_shown", nullptr, false, false, false, download, nullptr}),
    [](const testing::TestParamInfo<ResponseRow>& row) { return std::string(row.param.name); });

using morvellan::platform::LoadFailureCause;
using morvellan::platform::LoadFailureDecision;
using morvellan::platform::LoadFailureFacts;

constexpr auto network = LoadFailureCause::network;
constexpr auto tls = LoadFailureCause::tls;
constexpr auto other = LoadFailureCause::other;

struct FailedLoadRow {
  const char* name;
  const char* url;
  bool cannot_show;
  LoadFailureCause cause;
  bool offline;
  LoadFailureDecision decision;
  const char* page;  // own_page: the page shown instead
  const char* handed_out;
};

void PrintTo(const FailedLoadRow& s, std::ostream* stream) { *stream << s.name; }

class FailedLoad : public testing::TestWithParam<FailedLoadRow> {};

TEST_P(FailedLoad, ErrorPageOwnPageOrThePageStays) {
  const auto& s = GetParam();
  PolicyWindow window;
  auto url = parse_url(s.url);
  ASSERT_TRUE(url) << s.url;
  const auto verdict = window.handlers.load_failed(
      LoadFailureFacts{.url = *url, .cannot_show = s.cannot_show, .cause = s.cause, .offline = s.offline});
  EXPECT_EQ(verdict.decision, s.decision);
  EXPECT_EQ(verdict.page, s.page ? s.page : "");
  EXPECT_EQ(window.handed_out, handed(s.handed_out));
}

constexpr auto error_page = LoadFailureDecision::error_page;
constexpr auto handled = LoadFailureDecision::handled;
constexpr auto own_page = LoadFailureDecision::own_page;

INSTANTIATE_TEST_SUITE_P(
    Rows, FailedLoad,
    testing::Values(
        // Only another program shows these: they go to the desktop, and the page stays.
        FailedLoadRow{"mail_address", "mailto:ayse@example.com.tr", true, other, false, handled, nullptr,
                      "mailto:ayse@example.com.tr"},
        FailedLoadRow{"phone", "tel:+905324112018", true, other, false, handled, nullptr,
                      "tel:+905324112018"},
        // A panel page the network couldn't bring: the client's own page says so, and what.
        FailedLoadRow{
            "panel_page_unreachable", "https://panel.example/", false, network, false, own_page,
            "morvellan://yerel.example/failure.html?tur=ulasilamiyor&adres=https%3A%2F%2Fpanel.example%2F",
            nullptr},
        FailedLoadRow{"panel_page_offline", "https://panel.example/musteriler?ara=Ay%C5%9Fe#liste", false,
                      network, true, own_page,
                      "morvellan://yerel.example/failure.html?tur=cevrimdisi&adres="
                      "https%3A%2F%2Fpanel.example%2Fmusteriler%3Fara%3DAy%25C5%259Fe%23liste",
                      nullptr},
        FailedLoadRow{"panel_page_on_another_port", "https://panel.example:8443/a&b=c", false, network, false,
                      own_page,
                      "morvellan://yerel.example/failure.html?tur=ulasilamiyor&adres="
                      "https%3A%2F%2Fpanel.example%3A8443%2Fa%26b%3Dc",
                      nullptr},
        // A refused certificate: its own page, offline or not.
        FailedLoadRow{
            "panel_certificate_refused", "https://panel.example:8443/", false, tls, false, own_page,
            "morvellan://yerel.example/failure.html?tur=guvensiz&adres=https%3A%2F%2Fpanel.example%3A8443%2F",
            nullptr},
        FailedLoadRow{
            "panel_certificate_refused_offline", "https://panel.example/", false, tls, true, own_page,
            "morvellan://yerel.example/failure.html?tur=guvensiz&adres=https%3A%2F%2Fpanel.example%2F",
            nullptr},
        // A panel page the engine itself refused or couldn't show: its own error page.
        FailedLoadRow{"panel_page_other_failure", "https://panel.example/", false, other, false, error_page,
                      nullptr, nullptr},
        // The embedded pages are no panel page: a failure there is the engine's to show.
        FailedLoadRow{"local_page_fails", "morvellan://yerel.example/index.html", false, network, true,
                      error_page, nullptr, nullptr},
        // An address the page may not load at all failed on the way: the page stays as it was,
        // with no error page over it, and nothing goes anywhere, whatever the cause.
        FailedLoadRow{"unknown_scheme", "x-kotu:ac", true, other, false, handled, nullptr, nullptr},
        FailedLoadRow{"foreign_blob", "blob:https://harita.example/4f1c", false, network, false, handled,
                      nullptr, nullptr},
        FailedLoadRow{"local_host_over_http", "http://yerel.example/", false, network, true, handled, nullptr,
                      nullptr},
        FailedLoadRow{"panel_host_over_http", "http://panel.example/", false, network, false, handled,
                      nullptr, nullptr},
        FailedLoadRow{"foreign_certificate_refused", "https://harita.example/", false, tls, false, handled,
                      nullptr, nullptr}),
    [](const testing::TestParamInfo<FailedLoadRow>& row) { return std::string(row.param.name); });

using morvellan::platform::WebProcessEndDecision;
using morvellan::platform::WebProcessEndFacts;
using morvellan::platform::WebProcessEndReason;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct WebProcessEndRow {
  const char* name;
  // When the window's web process ended, in ms from an arbitrary start, one after the other.
  std::vector<long> ends;
  // What the window does after each of them: 'r' reload, 'p' the crash page.
  const char* outcomes;
};

void PrintTo(const WebProcessEndRow& s, std::ostream* stream) { *stream << s.name; }

class WebProcessEnd : public testing::TestWithParam<WebProcessEndRow> {};

TEST_P(WebProcessEnd, ReloadOrCrashPage) {
  const auto& s = GetParam();
  ASSERT_EQ(s.ends.size(), std::string_view(s.outcomes).size());
  PolicyWindow window;
  const auto start = Clock::time_point{} + std::chrono::hours(5);
  const auto url = parse_url("https://panel.example/policeler/7?sekme=notlar");
  for (std::size_t i = 0; i < s.ends.size(); ++i) {
    const auto verdict = window.handlers.web_process_ended(WebProcessEndFacts{
        .reason = i % 2 ? WebProcessEndReason::exceeded_memory_limit : WebProcessEndReason::crashed,
        .url = url,
        .at = start + milliseconds(s.ends[i])});
    if (s.outcomes[i] == 'r') {
      EXPECT_EQ(verdict.decision, WebProcessEndDecision::reload) << "end " << i;
      EXPECT_EQ(verdict.page, "") << "end " << i;
    } else {
      EXPECT_EQ(verdict.decision, WebProcessEndDecision::show_page) << "end " << i;
      EXPECT_EQ(verdict.page,
                "morvellan://yerel.example/failure.html?tur=kapandi&adres="
                "https%3A%2F%2Fpanel.example%2Fpoliceler%2F7%3Fsekme%3Dnotlar")
          << "end " << i;
    }
  }
  EXPECT_EQ(window.handed_out, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WebProcessEnd,
    testing::Values(WebProcessEndRow{"first_end_reloads", {0}, "r"},
                    WebProcessEndRow{"second_within_the_span_shows_the_page", {0, 4000}, "rp"},
                    WebProcessEndRow{"second_at_the_end_of_the_span", {0, 30000}, "rp"},
                    WebProcessEndRow{"second_just_after_the_span_reloads", {0, 30001}, "rr"},
                    WebProcessEndRow{"the_span_counts_from_the_latest_end", {0, 31000, 60000}, "rrp"},
                    WebProcessEndRow{"again_after_the_page", {0, 1000, 2000, 40000}, "rppr"},
                    WebProcessEndRow{"at_the_same_moment", {0, 0}, "rp"}),
    [](const testing::TestParamInfo<WebProcessEndRow>& row) { return std::string(row.param.name); });

TEST(WebProcessEnd, EachWindowCountsItsOwn) {
  PolicyWindow first, second;
  const auto at = Clock::time_point{} + std::chrono::hours(1);
  const WebProcessEndFacts facts{.url = parse_url("https://panel.example/"), .at = at};
  EXPECT_EQ(first.handlers.web_process_ended(facts).decision, WebProcessEndDecision::reload);
  EXPECT_EQ(second.handlers.web_process_ended(facts).decision, WebProcessEndDecision::reload);
  EXPECT_EQ(first.handlers.web_process_ended(facts).decision, WebProcessEndDecision::show_page);
}

TEST(WebProcessEnd, NothingShownYetIsLoadedAgain) {
  PolicyWindow window;
  const auto at = Clock::time_point{} + std::chrono::hours(1);
  window.handlers.web_process_ended(WebProcessEndFacts{.at = at});
  EXPECT_EQ(window.handlers.web_process_ended(WebProcessEndFacts{.at = at}).decision,
            WebProcessEndDecision::reload);
}

using morvellan::platform::ScriptDialog;
using morvellan::platform::ScriptDialogKind;

struct DialogRow {
  const char* name;
  ScriptDialogKind kind;
  bool engine_dialog;
  bool confirmed;
  std::optional<std::string> text;
};

void PrintTo(const DialogRow& s, std::ostream* stream) { *stream << s.name; }

class WebViewDialog : public testing::TestWithParam<DialogRow> {};

// Nobody is asked: nothing shows, a confirm is no at once and a prompt null, as the stand-ins answer.
TEST_P(WebViewDialog, AnsweredWithoutAskingAnyone) {
  const auto& s = GetParam();
  const auto stand_ins = morvellan::page_stand_ins();
  ASSERT_TRUE(stand_ins.script_dialog);
  const auto answer = stand_ins.script_dialog(ScriptDialog{s.kind, "Poliçe silinsin mi?", "Ayşe"});
  EXPECT_EQ(answer.engine_dialog, s.engine_dialog);
  if (!s.engine_dialog) {
    EXPECT_EQ(answer.confirmed, s.confirmed);
    EXPECT_EQ(answer.text, s.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WebViewDialog,
    testing::Values(DialogRow{"alert", ScriptDialogKind::alert, false, false, std::nullopt},
                    DialogRow{"confirm", ScriptDialogKind::confirm, false, false, std::nullopt},
                    DialogRow{"prompt", ScriptDialogKind::prompt, false, false, std::nullopt},
                    // Leaving a page with unsaved work stays the web view's question.
                    DialogRow{"before_unload", ScriptDialogKind::before_unload, true, false, std::nullopt}),
    [](const testing::TestParamInfo<DialogRow>& row) { return std::string(row.param.name); });

}  // namespace

// ---- Outside addresses asked for by a document other than the panel's -------------------------

namespace {

struct InitiatorRow {
  const char* name;
  bool known;
  const char* initiator;  // nullptr: none named
  bool panel;
};

void PrintTo(const InitiatorRow& s, std::ostream* stream) { *stream << s.name; }

class Initiator : public testing::TestWithParam<InitiatorRow> {};

}  // namespace

TEST_P(Initiator, PanelOrNot) {
  const auto& s = GetParam();
  NavigationFacts facts{.url = *parse_url("https://baska.example/"), .main_frame = true};
  facts.initiator_known = s.known;
  if (s.initiator) facts.initiator = parse_url(s.initiator);
  EXPECT_EQ(morvellan::started_by_panel(facts, kHosts), s.panel);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Initiator,
    testing::Values(InitiatorRow{"shell_cannot_tell", false, nullptr, true},
                    InitiatorRow{"panel_origin", true, "https://panel.example/", true},
                    InitiatorRow{"panel_page_with_port", true, "https://panel.example:8443/musteriler", true},
                    InitiatorRow{"start_page", true, "morvellan://yerel.example/index.html", true},
                    InitiatorRow{"foreign_frame", true, "https://odeme.example/cerceve", false},
                    InitiatorRow{"panel_host_over_http", true, "http://panel.example/", false},
                    InitiatorRow{"subdomain_of_the_panel", true, "https://x.panel.example/", false},
                    InitiatorRow{"asset_host_over_https", true, "https://yerel.example/", false},
                    InitiatorRow{"nobody_named", true, nullptr, false}),
    [](const testing::TestParamInfo<InitiatorRow>& row) { return std::string(row.param.name); });

TEST(ForeignOpening, NeedsAGestureAndWaitsItsSpan) {
  using morvellan::kForeignOpeningSpan;
  using morvellan::may_open_for_foreign_document;
  const auto at = Clock::time_point{} + std::chrono::hours(1);
  EXPECT_TRUE(may_open_for_foreign_document(true, std::nullopt, at));
  EXPECT_FALSE(may_open_for_foreign_document(false, std::nullopt, at));
  EXPECT_FALSE(may_open_for_foreign_document(true, at, at));
  EXPECT_FALSE(
      may_open_for_foreign_document(true, at, at + kForeignOpeningSpan - std::chrono::milliseconds(1)));
  EXPECT_TRUE(may_open_for_foreign_document(true, at, at + kForeignOpeningSpan));
  EXPECT_FALSE(may_open_for_foreign_document(false, at, at + std::chrono::hours(1)));
}

// The window's handler: a foreign frame's outside address goes out once for a gesture, then not
// again within the span; the panel's own (or a shell that can't tell) are never held back.
TEST(ForeignOpening, TheWindowKeepsCount) {
  const auto outside = *parse_url("https://baska.example/yol");
  auto from = [&](std::optional<const char*> initiator, bool gesture) {
    NavigationFacts facts{
        .url = outside, .main_frame = true, .user_gesture = gesture, .initiator_known = true};
    if (initiator) facts.initiator = parse_url(*initiator);
    return facts;
  };
  PolicyWindow window;
  const char* frame = "https://odeme.example/";
  EXPECT_EQ(window.handlers.navigation(from(frame, false)), cancel);
  EXPECT_TRUE(window.handed_out.empty());
  EXPECT_EQ(window.handlers.navigation(from(frame, true)), cancel);
  EXPECT_EQ(window.handed_out.size(), 1u);
  EXPECT_EQ(window.handlers.navigation(from(frame, true)), cancel);
  EXPECT_EQ(window.handlers.navigation(from(std::nullopt, true)), cancel);
  EXPECT_EQ(window.handed_out.size(), 1u);
  // The panel's own links go out every time, gesture or not.
  window.handlers.navigation(from("https://panel.example/", false));
  window.handlers.navigation(from("https://panel.example/", true));
  NavigationFacts untold{.url = outside, .main_frame = true};
  window.handlers.navigation(untold);
  EXPECT_EQ(window.handed_out.size(), 4u);
  // Another window has a count of its own.
  PolicyWindow other;
  other.handlers.navigation(from(frame, true));
  EXPECT_EQ(other.handed_out.size(), 1u);
}
