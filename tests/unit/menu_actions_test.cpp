// Decisions of the menu-event handler: what an identifier asks for, the target window, the
// address a section or "Tarayıcıda Aç" leads to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/config.hpp"
#include "navigation/app_menu.hpp"
#include "navigation/menu_actions.hpp"

namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

using morvellan::browser_url;
using morvellan::MenuActionKind;
using morvellan::panel_url;
using morvellan::parse_menu_action;
using morvellan::pick_target_window;
using morvellan::platform::Result;

struct IdRow {
  const char* id;
  MenuActionKind kind;
  const char* text;
};

class MenuId : public testing::TestWithParam<IdRow> {};

TEST_P(MenuId, ReadsByteForByte) {
  auto e = parse_menu_action(GetParam().id);
  EXPECT_EQ(e.kind, GetParam().kind);
  EXPECT_EQ(e.text, GetParam().text);
}

constexpr const char* kSearchScript =
    "(function(){var s=document.querySelector('[data-search]');if(s){s.focus();s.select();}})()";

INSTANTIATE_TEST_SUITE_P(
    Table, MenuId,
    testing::Values(
        IdRow{"site", MenuActionKind::site, ""}, IdRow{"destek", MenuActionKind::support, ""},
        IdRow{"guncelleme", MenuActionKind::update, ""},
        IdRow{"yeni_pencere", MenuActionKind::new_window, ""},
        IdRow{"ara", MenuActionKind::script, kSearchScript},
        IdRow{"yenile", MenuActionKind::script, "location.reload()"},
        IdRow{"geri", MenuActionKind::script, "history.back()"},
        IdRow{"ileri", MenuActionKind::script, "history.forward()"},
        IdRow{"tarayicida_ac", MenuActionKind::open_in_browser, ""},
        IdRow{"buyut", MenuActionKind::zoom_in, ""}, IdRow{"kucult", MenuActionKind::zoom_out, ""},
        IdRow{"gercek", MenuActionKind::actual_size, ""}, IdRow{"git:/", MenuActionKind::navigate, "/"},
        IdRow{"git:/policeler?durum=yaklasan", MenuActionKind::navigate, "/policeler?durum=yaklasan"},
        IdRow{"git:/musteriler/yeni", MenuActionKind::navigate, "/musteriler/yeni"},
        IdRow{"Yenile", MenuActionKind::none, ""}, IdRow{"yenile ", MenuActionKind::none, ""},
        IdRow{"GIT:/", MenuActionKind::none, ""}, IdRow{"git", MenuActionKind::none, ""},
        IdRow{"", MenuActionKind::none, ""}, IdRow{"win.kapat", MenuActionKind::none, ""}));

TEST(MenuId, EveryCustomItemOfTheMenuHasAnAction) {
  for (const auto& submenu : morvellan::app_menu(config())) {
    for (const auto& item : submenu.items) {
      if (auto* o = std::get_if<morvellan::platform::CustomItem>(&item)) {
        EXPECT_NE(parse_menu_action(o->id).kind, MenuActionKind::none) << o->id;
      }
    }
  }
}

TEST(PanelUrl, OriginTextFollowedByThePath) {
  const std::string root(config().panel_origin);
  for (const char* path : {"/", "/musteriler", "/policeler?durum=yaklasan", "/musteriler/yeni", "/ayarlar"}) {
    auto a = panel_url(config().panel_origin, path);
    ASSERT_TRUE(a) << path;
    EXPECT_EQ(a->href(), root + path);
  }
}

struct ShownRow {
  const char* name;
  std::optional<std::string> url;
  std::optional<std::string> expected;  // nothing: the panel origin
};

class OpenInBrowser : public testing::TestWithParam<ShownRow> {};

TEST_P(OpenInBrowser, PanelPageItselfElseTheOrigin) {
  auto result = browser_url(config(), GetParam().url);
  EXPECT_EQ(result, GetParam().expected.value_or(config().panel_origin));
}

std::string panel(const std::string& path) { return config().panel_origin + path; }
std::string panel_host() { return config().hosts.panel_host; }

INSTANTIATE_TEST_SUITE_P(
    Table, OpenInBrowser,
    testing::Values(ShownRow{"QueryAndFragmentKept", panel("/policeler?durum=yaklasan#TR-2024-00412"),
                             panel("/policeler?durum=yaklasan#TR-2024-00412")},
                    ShownRow{"PanelRoot", panel("/"), panel("/")},
                    ShownRow{"OtherPortOfThePanelHost", "https://" + panel_host() + ":8443/notlar",
                             "https://" + panel_host() + ":8443/notlar"},
                    ShownRow{"StartPage", "morvellan://uygulama.invalid/index.html", std::nullopt},
                    ShownRow{"PanelHostOverHttp", "http://" + panel_host() + "/", std::nullopt},
                    ShownRow{"Subdomain", "https://x." + panel_host() + "/", std::nullopt},
                    ShownRow{"OtherSite", "https://www.ornek.com.tr/a?b#c", std::nullopt},
                    ShownRow{"AboutBlank", "about:blank", std::nullopt},
                    ShownRow{"NotAUrl", "yok bu", std::nullopt},
                    ShownRow{"WebViewCannotTell", std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<ShownRow>& i) { return i.param.name; });

// A window as the target choice sees it.
struct FakeWindow {
  std::string name;
  Result<bool> focus_result;
  Result<bool> is_focused() const { return focus_result; }
  const std::string& label() const { return name; }
};

FakeWindow focused(std::string name) { return {std::move(name), true}; }
FakeWindow behind(std::string name) { return {std::move(name), false}; }
FakeWindow unresponsive(std::string name) {
  return {std::move(name), morvellan::platform::error("pencere kapalı")};
}

struct TargetRow {
  const char* name;
  std::vector<FakeWindow> windows;
  std::optional<std::string> expected;
};

class TargetWindow : public testing::TestWithParam<TargetRow> {};

TEST_P(TargetWindow, FocusedElseMainElseNone) {
  auto h = pick_target_window(GetParam().windows);
  EXPECT_EQ(h ? std::optional(h->label()) : std::nullopt, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TargetWindow,
    testing::Values(TargetRow{"FocusedSecondWindow", {behind("main"), focused("p-1")}, "p-1"},
                    TargetRow{"FocusedMain", {focused("main"), behind("p-1")}, "main"},
                    TargetRow{"NoneFocusedGivesMain", {behind("p-1"), behind("main"), behind("p-2")}, "main"},
                    TargetRow{"FailedAnswerIsNotFocus", {unresponsive("p-1"), behind("main")}, "main"},
                    TargetRow{"MainAnswerFailedStillMain", {unresponsive("main"), behind("p-1")}, "main"},
                    TargetRow{"MainClosedNoneFocused", {behind("p-1"), behind("p-2")}, std::nullopt},
                    TargetRow{"MainClosedOneFocused", {behind("p-1"), focused("p-2")}, "p-2"},
                    TargetRow{"NoWindows", {}, std::nullopt}),
    [](const testing::TestParamInfo<TargetRow>& i) { return i.param.name; });

}  // namespace
