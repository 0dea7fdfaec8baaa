// Decisions of the menu-event handler: the item an identifier reaches in the menu table and what
// it does, the target window, the address a section or "Tarayıcıda Aç" leads to.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib/config.hpp"
#include "navigation/app_menu.hpp"
#include "navigation/menu_actions.hpp"

namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  // Built on the first call and kept until the program ends, so the reference stays good. The test
  // tables below also call this, before any test has run.
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

using morvellan::app_menu_table;
using morvellan::browser_url;
using morvellan::find_menu_row;
using morvellan::MenuAction;
using morvellan::MenuRow;
using morvellan::panel_url;
using morvellan::pick_target_window;
using morvellan::platform::Result;

using AppFn = void (*)(morvellan::platform::App);
using PageFn = void (*)(morvellan::platform::App, morvellan::platform::Window&);

// What an action does, as far as it can be told without a window: the function it calls, the
// script it runs or the panel path it opens.
std::string describe(const MenuAction& action) {
  // A std::function can't be compared with another, but target() gives back the plain function
  // pointer stored in it, and that can be. A function newly used in the menu needs its name in
  // these lists, or describe() reports it as unknown.
  const std::pair<AppFn, const char*> app_fns[] = {
      {morvellan::open_website, "open_website"},
      {morvellan::mail_support, "mail_support"},
      {morvellan::request_update_check, "request_update_check"},
      {morvellan::open_panel_window, "open_panel_window"},
  };
  const std::pair<PageFn, const char*> page_fns[] = {
      {morvellan::open_page_in_browser, "open_page_in_browser"},
      {morvellan::zoom_in, "zoom_in"},
      {morvellan::zoom_out, "zoom_out"},
      {morvellan::reset_zoom, "reset_zoom"},
  };
  if (const auto* app_action = std::get_if<morvellan::AppAction>(&action)) {
    // target() returns null unless the stored type is exactly AppFn, so a lambda with the same
    // signature would not be found here.
    if (const auto* fn = app_action->target<AppFn>())
      for (auto [known, name] : app_fns)
        if (*fn == known) return name;
    return "an unknown app action";
  }
  // An action is either an AppAction or a PageAction. The first was ruled out above, so this get
  // can't throw.
  const auto& page_action = std::get<morvellan::PageAction>(action);
  if (const auto* fn = page_action.target<PageFn>())
    for (auto [known, name] : page_fns)
      if (*fn == known) return name;
  // These two actions are objects with data rather than plain functions, so their script or path
  // can be read out. The prefixes keep a script and a path with the same text apart.
  if (const auto* run = page_action.target<morvellan::RunScript>()) return "script " + run->script;
  if (const auto* go = page_action.target<morvellan::GoTo>()) return "go to " + go->path;
  return "an unknown page action";
}

// name is separate from id because a test name takes only letters, digits and underscores, while
// identifiers hold colons, slashes and blanks.
struct IdRow {
  const char* name;
  const char* id;
  std::string action;  // empty: the table has no such item
};

// The quotes make the trailing blank in "yenile " and the empty identifier visible in the test
// output.
void PrintTo(const IdRow& row, std::ostream* o) { *o << '"' << row.id << '"'; }

class MenuId : public testing::TestWithParam<IdRow> {};

TEST_P(MenuId, ReadsByteForByte) {
  // row points into this table, so the table has to be a named variable that outlives the lookup.
  const auto table = app_menu_table(config());
  const MenuRow* row = find_menu_row(table, GetParam().id);
  if (GetParam().action.empty()) {
    // The message is evaluated only when the check fails, and then row is not null.
    EXPECT_EQ(row, nullptr) << row->id;
    return;
  }
  ASSERT_NE(row, nullptr);
  // Comparing the identifier again catches a lookup that finds a row by a looser match, such as
  // one ignoring case.
  EXPECT_EQ(row->id, GetParam().id);
  EXPECT_EQ(describe(row->action), GetParam().action);
}

// Compared as a whole with the script in the menu table, so both have to change together. On a
// page without a search field the script does nothing.
constexpr const char* kSearchScript =
    "(function(){var s=document.querySelector('[data-search]');if(s){s.focus();s.select();}})()";

// The rows with an empty action show that identifiers are looked up, not taken apart:
// "git:/raporlar" has the right form but reaches nothing because the table has no such row. Case
// and blanks count, and the query in "git:/policeler?durum=yaklasan" is part of the identifier.
// "win.kapat" belongs to a predefined action and has no row.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuId,
    testing::Values(IdRow{"Website", "site", "open_website"}, IdRow{"SupportMail", "destek", "mail_support"},
                    IdRow{"UpdateCheck", "guncelleme", "request_update_check"},
                    IdRow{"NewWindow", "yeni_pencere", "open_panel_window"},
                    IdRow{"FocusSearch", "ara", std::string("script ") + kSearchScript},
                    IdRow{"Reload", "yenile", "script location.reload()"},
                    IdRow{"Back", "geri", "script history.back()"},
                    IdRow{"Forward", "ileri", "script history.forward()"},
                    IdRow{"OpenInBrowser", "tarayicida_ac", "open_page_in_browser"},
                    IdRow{"ZoomIn", "buyut", "zoom_in"}, IdRow{"ZoomOut", "kucult", "zoom_out"},
                    IdRow{"ActualSize", "gercek", "reset_zoom"}, IdRow{"GoToDashboard", "git:/", "go to /"},
                    IdRow{"GoToWithQuery", "git:/policeler?durum=yaklasan",
                          "go to /policeler?durum=yaklasan"},
                    IdRow{"GoToNestedPath", "git:/musteriler/yeni", "go to /musteriler/yeni"},
                    IdRow{"OtherCase", "Yenile", ""}, IdRow{"TrailingBlank", "yenile ", ""},
                    IdRow{"PrefixInCapitals", "GIT:/", ""}, IdRow{"PrefixWithoutColon", "git", ""},
                    IdRow{"PrefixWithoutPath", "git:", ""}, IdRow{"SectionNotInTheMenu", "git:/raporlar", ""},
                    IdRow{"Empty", "", ""}, IdRow{"PredefinedAction", "win.kapat", ""}),
    [](const testing::TestParamInfo<IdRow>& i) { return i.param.name; });

// insert() reports false in second for an identifier already seen. The lookup is compared by
// address, so it must return this very row and not merely one that looks the same.
TEST(MenuTable, EveryIdentifierIsUniqueAndResolvesToItsRow) {
  const auto table = app_menu_table(config());
  std::set<std::string> seen;
  for (const auto& submenu : table) {
    for (const auto& entry : submenu.entries) {
      if (const auto* row = std::get_if<MenuRow>(&entry)) {
        EXPECT_TRUE(seen.insert(row->id).second) << "twice: " << row->id;
        EXPECT_EQ(find_menu_row(table, row->id), row) << row->id;
      }
    }
  }
  // With an empty table the loops would check nothing and the test would pass.
  EXPECT_FALSE(seen.empty());
}

// Panel sections are reached by identifiers "git:" + path; the path is what the item opens.
TEST(MenuTable, GoItemsOpenThePathOfTheirIdentifier) {
  for (const auto& submenu : app_menu_table(config())) {
    for (const auto& entry : submenu.entries) {
      const auto* row = std::get_if<MenuRow>(&entry);
      if (!row) continue;
      const auto* page_action = std::get_if<morvellan::PageAction>(&row->action);
      // Stays null for an AppAction and for a page action of another kind.
      const auto* go = page_action ? page_action->target<morvellan::GoTo>() : nullptr;
      // Checks both directions: an identifier with the prefix must open a path, and an item that
      // opens a path must have the prefix.
      EXPECT_EQ(row->id.starts_with("git:"), go != nullptr) << row->id;
      if (go) {
        EXPECT_EQ("git:" + go->path, row->id);
      }
    }
  }
}

// The menu bar and the table are reached through separate calls. An item shown in the bar without
// a row would do nothing when chosen, and a differing label or shortcut would mean that the two
// have drifted apart.
TEST(MenuTable, EveryCustomItemOfTheMenuBarIsARowOfTheTable) {
  const auto table = app_menu_table(config());
  for (const auto& submenu : morvellan::app_menu(config())) {
    for (const auto& item : submenu.items) {
      // Entries of other kinds, such as predefined actions, have no row and are passed over.
      if (const auto* o = std::get_if<morvellan::platform::CustomItem>(&item)) {
        const MenuRow* row = find_menu_row(table, o->id);
        ASSERT_NE(row, nullptr) << o->id;
        EXPECT_EQ(row->label, o->label) << o->id;
        EXPECT_EQ(row->shortcut, o->shortcut) << o->id;
      }
    }
  }
}

// The comparison holds only while the configured origin has no slash at its end, since each path
// brings its own.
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
  // Empty when the web view can't say which page it shows.
  std::optional<std::string> url;
  std::optional<std::string> expected;  // nothing: the panel origin
};

class OpenInBrowser : public testing::TestWithParam<ShownRow> {};

TEST_P(OpenInBrowser, PanelPageItselfElseTheOrigin) {
  auto result = browser_url(config(), GetParam().url);
  EXPECT_EQ(result, GetParam().expected.value_or(config().panel_origin));
}

// The addresses are put together from the configuration, so the rows hold for whatever panel
// origin this build has.
std::string panel(const std::string& path) { return config().panel_origin + path; }
std::string panel_host() { return config().hosts.panel_host; }

// A page counts as the panel's when it is https and its host is exactly the panel host. The port
// doesn't matter, so :8443 is kept, while http, a subdomain or another site lead to the origin.
// Text that is no address, or no address at all, gives the origin too and not an error.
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
  // Holds true, false or an error, so a window that can't answer differs from one that is merely
  // not focused.
  Result<bool> focus_result;
  Result<bool> is_focused() const { return focus_result; }
  const std::string& label() const { return name; }
};

FakeWindow focused(std::string name) { return {std::move(name), true}; }
FakeWindow behind(std::string name) { return {std::move(name), false}; }
FakeWindow unresponsive(std::string name) {
  return {std::move(name), morvellan::platform::error("pencere kapalı")};
}

// expected is the label of the chosen window, or nothing when none may be chosen.
struct TargetRow {
  const char* name;
  std::vector<FakeWindow> windows;
  std::optional<std::string> expected;
};

class TargetWindow : public testing::TestWithParam<TargetRow> {};

TEST_P(TargetWindow, FocusedElseMainElseNone) {
  // The windows belong to the test parameter and outlive the choice made among them. h is empty
  // when no window fits, so it is tested before its label is read.
  auto h = pick_target_window(GetParam().windows);
  EXPECT_EQ(h ? std::optional(h->label()) : std::nullopt, GetParam().expected);
}

// With p-1, main and p-2 all unfocused, main is found by its label and not by its position. If
// only p-1 and p-2 are left and neither has focus, the answer is nothing rather than the first
// window. A failed focus query never counts as focus, yet main is still the fallback when its own
// query failed.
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
