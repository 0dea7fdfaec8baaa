// The command dispatcher: names matched byte for byte, calls that fail before anything happens
// (arguments, no calling window), and the address checks of "pencere" on the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "bridge/badge_command.hpp"
#include "bridge/command_dispatcher.hpp"
#include "bridge/window_command.hpp"
#include "lib/config.hpp"

namespace morvellan {
namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // in each test that uses it.
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

using platform::CommandCall;
using platform::Completion;
using platform::Result;

// A call together with the means to wait for its answer: completion fulfils the promise and
// error() reads the future. The order of the members matters, because future and completion are
// both initialised from promise.
struct Call {
  // Shared because the completion's callback needs a copyable handle, which a bare std::promise is
  // not. The callback's own reference also keeps the promise alive if an answer comes after this
  // Call is gone.
  std::shared_ptr<std::promise<Result<nlohmann::json>>> promise =
      std::make_shared<std::promise<Result<nlohmann::json>>>();
  std::future<Result<nlohmann::json>> future = promise->get_future();
  // set_value throws when called a second time, so this relies on Completion letting a single
  // answer through.
  Completion completion{[v = promise](Result<nlohmann::json> s) { v->set_value(std::move(s)); }};

  // The CommandCall gets a copy of completion while this Call keeps the original. A command that
  // drops its copy unanswered therefore doesn't trigger the automatic error as long as the Call
  // lives; error() then reports "(no answer)".
  CommandCall create(std::string name, const char* args) const {
    // No shell here: only paths that end before the shell is needed can run.
    return CommandCall{std::move(name), nlohmann::json::parse(args), platform::App(nullptr), std::nullopt,
                       completion};
  }

  // The error text the call was answered with (the deadline only guards against a hang).
  std::string error() {
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return "(no answer)";
    // get() empties the future, so error() may be used once per Call; waiting on it again would be
    // undefined behaviour.
    auto result = future.get();
    return result ? "(succeeded: " + result->dump() + ")" : result.error().message;
  }
};

TEST(CommandDispatcher, RejectsUnknownNames) {
  for (const char* name : {"Bildir", "bildir ", " bildir", "ROZET", "pencerE", "tarayıcı", "",
                           "uygulama:surum", "iletisim:mesaj"}) {
    // A fresh Call for each name, so that an answer to one can't be mistaken for an answer to the
    // next.
    Call c;
    EXPECT_FALSE(dispatch_command(config(), c.create(name, R"({"baslik":"x","metin":"y"})")))
        << "'" << name << "'";
    // Returning false leaves the completion open: answering an unknown command is up to the
    // dispatcher's caller.
    EXPECT_FALSE(c.completion.completed()) << "the dispatcher answered a call it rejected: " << name;
  }
}

struct ErrorRow {
  const char* name;
  const char* command;
  const char* args;
  std::string error;
};

class CommandError : public testing::TestWithParam<ErrorRow> {};

// Commands with bad arguments still make dispatch_command return true. The return value only says
// that the name was known; the failure reaches the page through the completion.
TEST_P(CommandError, CallEndsWithAnError) {
  const auto& s = GetParam();
  Call c;
  ASSERT_TRUE(dispatch_command(config(), c.create(s.command, s.args)));
  EXPECT_EQ(c.error(), s.error);
}

// Reads the configured panel host when called, so the expected refusal follows the configuration
// and not a fixed host name.
std::string panel_http() { return "http://" + config().hosts.panel_host + "/policeler"; }

// The rows fix which check speaks first. With {"metin":2} both arguments are wrong, and the error
// names "baslik". "rozet" has a valid "sayi" and fails only because create() passes no window. For
// "pencere", text that doesn't parse as an absolute address gives "Geçersiz adres", while an
// address that parses but isn't a panel page gives the other message.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandError,
    testing::Values(
        ErrorRow{"bildir_without_metin", "bildir", R"({"baslik":"x"})",
                 "Command bildir: argument metin is missing"},
        ErrorRow{"bildir_baslik_a_number", "bildir", R"({"baslik":1,"metin":"x"})",
                 "Command bildir: argument baslik must be a string"},
        ErrorRow{"bildir_baslik_checked_first", "bildir", R"({"metin":2})",
                 "Command bildir: argument baslik is missing"},
        ErrorRow{"rozet_without_a_window", "rozet", R"({"sayi":1})", std::string(no_window_error)},
        ErrorRow{"tarayici_without_url", "tarayici", R"({})", "Command tarayici: argument url is missing"},
        ErrorRow{"tarayici_url_a_number", "tarayici", R"({"url":5})",
                 "Command tarayici: argument url must be a string"},
        ErrorRow{"pencere_without_url", "pencere", R"({})", "Command pencere: argument url is missing"},
        ErrorRow{"pencere_path_only", "pencere", R"({"url":"/policeler"})", "Geçersiz adres"},
        ErrorRow{"pencere_empty_url", "pencere", R"({"url":""})", "Geçersiz adres"},
        ErrorRow{"pencere_garbage_url", "pencere", R"({"url":"https://"})", "Geçersiz adres"},
        ErrorRow{"pencere_other_host", "pencere", R"({"url":"https://www.morvellan.com.tr/"})",
                 "Yalnızca panel sayfaları açılabilir"},
        ErrorRow{"pencere_mailto", "pencere", R"({"url":"mailto:destek@morvellan.com.tr"})",
                 "Yalnızca panel sayfaları açılabilir"}),
    [](const auto& row) { return std::string(row.param.name); });

// The http form of the panel depends on the record this build carries.
TEST(CommandDispatcher, WindowRejectsTheHttpPanel) {
  Call c;
  nlohmann::json args{{"url", panel_http()}};
  // dump() returns a temporary that lasts until the end of this full expression; create() parses
  // its text before then, so the pointer doesn't outlive it.
  ASSERT_TRUE(dispatch_command(config(), c.create("pencere", args.dump().c_str())));
  EXPECT_EQ(c.error(), "Yalnızca panel sayfaları açılabilir");
}

// Scheme and host decide, and the rest of the address is free: another port, a user name or an
// upper-case scheme is accepted. The host must match as a whole, so a subdomain or a trailing dot
// is refused. Relative addresses fail earlier, with the other error.
TEST(WindowUrl, PanelPagesPass) {
  const std::string host(config().hosts.panel_host);
  struct {
    std::string url;
    std::string error;  // empty: accepted
  } rows[] = {
      {config().panel_origin + "/policeler?durum=yaklasan", ""},
      {"https://" + host + ":8443/notlar", ""},
      {"HTTPS://" + host + "/", ""},
      {"https://ali@" + host + "/", ""},
      {"http://" + host + "/", "Yalnızca panel sayfaları açılabilir"},
      {"https://a." + host + "/", "Yalnızca panel sayfaları açılabilir"},
      {"https://" + host + "./", "Yalnızca panel sayfaları açılabilir"},
      {"/notlar", "Geçersiz adres"},
      {"notlar", "Geçersiz adres"},
  };
  for (const auto& s : rows) {
    auto result = window_url(s.url, config().hosts.panel_host);
    if (s.error.empty())
      EXPECT_TRUE(result) << s.url << ": " << result.error().message;
    else
      EXPECT_EQ(result ? "(accepted)" : result.error().message, s.error) << s.url;
  }
}

}  // namespace
}  // namespace morvellan
