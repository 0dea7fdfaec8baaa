// What the window shell makes of a request or a failed load of a window's own page: which
// requests the page guard takes for the page's document, and, with the panel windows' policy
// attached, which failed loads leave no error page and which addresses go to the desktop instead.
#include "gtk/web/navigation_check.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "navigation/window_policy.hpp"
#include "gtk/web/page_guard.hpp"
#include "platform/web/content_disposition.hpp"

using morvellan::platform::failed_load_verdict;
using morvellan::platform::is_attachment_disposition;
using morvellan::platform::is_main_frame_document;
using morvellan::platform::LoadFailureDecision;
using morvellan::platform::WindowHandlers;

namespace {

constexpr const char* kPage = "https://panel.example/musteriler";
const morvellan::PanelHosts kHosts{"panel.example", "yerel.example"};

struct RequestRow {
  const char* name;
  std::optional<const char*> fetch_dest;  // Sec-Fetch-Dest; nullopt: the request has none
  const char* url;
  std::optional<const char*> redirect_response;
  std::optional<const char*> page_url;
  bool is_page;
};

void PrintTo(const RequestRow& s, std::ostream* stream) { *stream << s.name; }

class PageRequest : public testing::TestWithParam<RequestRow> {};

TEST_P(PageRequest, PageDocumentIsToldFromFrames) {
  const auto& s = GetParam();
  std::optional<std::string_view> kind, referrer, page;
  if (s.fetch_dest) kind = *s.fetch_dest;
  if (s.redirect_response) referrer = *s.redirect_response;
  if (s.page_url) page = *s.page_url;
  EXPECT_EQ(is_main_frame_document(kind, s.url, referrer, page), s.is_page);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageRequest,
    testing::Values(
        RequestRow{"document", "document", "https://baska.example/", std::nullopt, kPage, true},
        RequestRow{"document_in_redirect", "document", "https://baska.example/", kPage, kPage, true},
        RequestRow{"document_page_unknown", "document", "https://baska.example/", std::nullopt,
                   std::nullopt, true},
        RequestRow{"iframe", "iframe", "https://harita.example/", std::nullopt, kPage, false},
        RequestRow{"frame", "frame", "https://harita.example/", std::nullopt, kPage, false},
        RequestRow{"object", "object", "https://harita.example/", std::nullopt, kPage, false},
        RequestRow{"embed", "embed", "https://harita.example/", std::nullopt, kPage, false},
        // The fetch destination decides even where the address is the page's own.
        RequestRow{"frame_at_the_page_address", "iframe", kPage, std::nullopt, kPage, false},
        RequestRow{"fetch", "empty", kPage, std::nullopt, kPage, false},
        RequestRow{"script", "script", "https://cdn.example/a.js", std::nullopt, kPage, false},
        RequestRow{"empty_destination", "", kPage, std::nullopt, kPage, false},
        RequestRow{"destination_in_capitals", "Document", "https://baska.example/", std::nullopt, kPage, false},
        RequestRow{"no_destination_page_address", std::nullopt, kPage, std::nullopt, kPage, true},
        RequestRow{"no_destination_redirect_from_page", std::nullopt, "https://baska.example/", kPage, kPage, true},
        RequestRow{"no_destination_other_address", std::nullopt, "https://baska.example/", std::nullopt, kPage, false},
        RequestRow{"no_destination_redirect_from_other", std::nullopt, "https://baska.example/",
                   "https://ucuncu.example/", kPage, false},
        RequestRow{"no_destination_page_unknown", std::nullopt, kPage, std::nullopt, std::nullopt, false}),
    [](const testing::TestParamInfo<RequestRow>& row) { return std::string(row.param.name); });

struct DispositionRow {
  const char* name;
  const char* value;
  bool attachment;
};

void PrintTo(const DispositionRow& s, std::ostream* stream) { *stream << s.name; }

class Disposition : public testing::TestWithParam<DispositionRow> {};

// The engine downloads what it reads as an attachment; the window shell must read it alike, or a
// response it calls showable would be shown where the engine would have saved it.
TEST_P(Disposition, AttachmentAsTheEngineReadsIt) {
  EXPECT_EQ(is_attachment_disposition(GetParam().value), GetParam().attachment);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Disposition,
    testing::Values(DispositionRow{"plain", "attachment", true},
                    DispositionRow{"with_name", "attachment; filename=\"police.pdf\"", true},
                    DispositionRow{"upper_case", "ATTACHMENT; filename=police.pdf", true},
                    DispositionRow{"blanks_around", " \tattachment ;filename=a", true},
                    DispositionRow{"parameters_that_do_not_parse", "attachment; filename=\"yarim", true},
                    DispositionRow{"inline", "inline; filename=attachment", false},
                    DispositionRow{"longer_word", "attachments", false},
                    DispositionRow{"shorter_word", "attach", false}, DispositionRow{"empty", "", false},
                    DispositionRow{"blank", "  ", false},
                    DispositionRow{"only_parameters", "; attachment", false}),
    [](const testing::TestParamInfo<DispositionRow>& row) { return std::string(row.param.name); });

enum class ErrorKind { cannot_show, network, no_domain, resolver, refused, certificate, tls_ended, tls_cut, none };

struct ErrorRow {
  const char* name;
  const char* uri;
  ErrorKind error;
  LoadFailureDecision decision;
  std::optional<const char*> handed_out;  // the address handed to the desktop, if any
  bool insecure = false;                  // the own page says the certificate was refused
};

void PrintTo(const ErrorRow& s, std::ostream* stream) { *stream << s.name; }

GError* make_error(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::cannot_show:
      return g_error_new_literal(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI,
                                 "The URL can't be shown");
    case ErrorKind::network:
      return g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "failed");
    case ErrorKind::no_domain:
      // What a redirect to a stopped address fails with: no domain, code 0.
      return g_error_new_literal(g_quark_from_static_string(""), 0,
                                 "Redirection to URL with a scheme that is not HTTP(S)");
    case ErrorKind::resolver:
      return g_error_new_literal(G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "Name or service not known");
    case ErrorKind::refused:
      return g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Connection refused");
    case ErrorKind::certificate:
      return g_error_new_literal(G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Unacceptable TLS certificate");
    case ErrorKind::tls_ended:
      return g_error_new_literal(G_TLS_ERROR, G_TLS_ERROR_EOF, "TLS connection closed unexpectedly");
    case ErrorKind::tls_cut:
      return g_error_new_literal(G_TLS_ERROR, G_TLS_ERROR_NOT_TLS,
                                 "Peer failed to perform TLS handshake: The TLS connection was non-properly terminated.");
    case ErrorKind::none:
      break;
  }
  return nullptr;
}

LoadFailureDecision decision_of(const WindowHandlers& handlers, const char* uri, const GError* error) {
  return failed_load_verdict(handlers, uri, error).decision;
}

constexpr auto error_page = LoadFailureDecision::error_page;
constexpr auto handled = LoadFailureDecision::handled;
constexpr auto own_page = LoadFailureDecision::own_page;

class LoadError : public testing::TestWithParam<ErrorRow> {};

TEST_P(LoadError, StoppedLoadsAndOtherProgramsAddressesLeaveNoErrorPagePanelPagesGetTheirOwn) {
  const auto& s = GetParam();
  std::vector<std::string> handed_out;
  WindowHandlers handlers;
  morvellan::attach_window_policy(
      handlers, kHosts, [&](const morvellan::platform::Url& a) { handed_out.emplace_back(a.href()); });
  GError* error = make_error(s.error);
  const auto verdict = failed_load_verdict(handlers, s.uri, error);
  EXPECT_EQ(verdict.decision, s.decision);
  if (verdict.decision == own_page) {
    EXPECT_EQ(verdict.page.find("tur=guvensiz") != std::string::npos, s.insecure) << verdict.page;
  }
  if (error) g_error_free(error);
  if (s.handed_out)
    EXPECT_EQ(handed_out, std::vector<std::string>{*s.handed_out});
  else
    EXPECT_EQ(handed_out, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadError,
    testing::Values(
        ErrorRow{"stopped", "morvellan-engel:", ErrorKind::cannot_show, handled, std::nullopt},
        ErrorRow{"stopped_redirect", "morvellan-engel:", ErrorKind::no_domain, handled, std::nullopt},
        ErrorRow{"mail_address", "mailto:ayse@example.com.tr?subject=Kasko", ErrorKind::cannot_show, handled,
                 "mailto:ayse@example.com.tr?subject=Kasko"},
        ErrorRow{"phone", "tel:+905324112018", ErrorKind::cannot_show, handled, "tel:+905324112018"},
        ErrorRow{"sms", "sms:+905324112018", ErrorKind::cannot_show, handled, "sms:+905324112018"},
        ErrorRow{"mail_address_in_capitals", "MAILTO:ayse@example.com.tr", ErrorKind::cannot_show, handled,
                 "mailto:ayse@example.com.tr"},
        ErrorRow{"mail_address_network_error", "mailto:ayse@example.com.tr", ErrorKind::network, error_page,
                 std::nullopt},
        ErrorRow{"web_address_not_shown", "https://panel.example/rapor", ErrorKind::cannot_show,
                 error_page, std::nullopt},
        ErrorRow{"ftp_not_shown", "ftp://dosya.example/a", ErrorKind::cannot_show, handled,
                 std::nullopt},
        // A panel page the network didn't bring, whatever the library's error domain: the client's own
        // page; a refused certificate too. Without an error the certificate signal reported it.
        ErrorRow{"network_error", "https://panel.example/", ErrorKind::network, own_page, std::nullopt},
        ErrorRow{"name_not_resolved", "https://panel.example/musteriler", ErrorKind::resolver, own_page,
                 std::nullopt},
        ErrorRow{"connection_refused", "https://panel.example:8443/", ErrorKind::refused, own_page,
                 std::nullopt},
        ErrorRow{"certificate_error", "https://panel.example/", ErrorKind::certificate, own_page,
                 std::nullopt, true},
        ErrorRow{"certificate_signal", "https://panel.example/", ErrorKind::none, own_page, std::nullopt, true},
        // A connection the server ended, before or after the handshake, is a network failure: the
        // page offers a retry instead of calling the certificate bad.
        ErrorRow{"tls_connection_ended", "https://panel.example/", ErrorKind::tls_ended, own_page, std::nullopt},
        ErrorRow{"tls_handshake_cut", "https://panel.example/", ErrorKind::tls_cut, own_page, std::nullopt},
        // The engine itself failed the panel page (no error domain): its own error page.
        ErrorRow{"panel_page_not_shown", "https://panel.example/", ErrorKind::no_domain, error_page,
                 std::nullopt},
        ErrorRow{"no_address", nullptr, ErrorKind::cannot_show, error_page, std::nullopt},
        ErrorRow{"unparsable", "http://[::1", ErrorKind::cannot_show, error_page, std::nullopt}),
    [](const testing::TestParamInfo<ErrorRow>& row) { return std::string(row.param.name); });

TEST(LoadError, WindowWithoutPolicyShowsTheErrorPageOfAnAddressOnlyAnotherProgramCanShow) {
  WindowHandlers handlers;
  GError* error = make_error(ErrorKind::cannot_show);
  EXPECT_EQ(decision_of(handlers, "mailto:ayse@example.com.tr", error), error_page);
  EXPECT_EQ(decision_of(handlers, "morvellan-engel:", error), handled);
  g_error_free(error);
}

TEST(LoadError, WindowWithoutDesktopHandlerStillShowsNoErrorPage) {
  WindowHandlers handlers;
  morvellan::attach_window_policy(handlers, kHosts, nullptr);
  GError* error = make_error(ErrorKind::cannot_show);
  EXPECT_EQ(decision_of(handlers, "mailto:ayse@example.com.tr", error), handled);
  g_error_free(error);
}

}  // namespace
