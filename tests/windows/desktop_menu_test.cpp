// The Win32 menu bar: the Turkish labels and shortcut texts read back from the HMENU, the
// commands its items send, and the menu service on the real shell's windows (made before and
// after the menu was set, custom items as menu events, the predefined window items).
#include <windows.h>

#include <string>
#include <vector>

#include "app_menu_fixture.hpp"
#include "check.hpp"
#include "desktop_shell.hpp"
#include "platform/desktop/menu.hpp"
#include "win32/desktop/menu_bar.hpp"

using namespace morvellan;
using platform::PredefinedItem;

namespace {

std::wstring menu_string(HMENU menu, UINT position) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
  return text;
}

// The menu bar shows every submenu and item with its text, and every item sends the command of
// its own entry of the description.
void check_menu_bar(const platform::Menu& menu) {
  platform::MenuCommands commands(menu);
  auto bar = platform::create_menu_bar(menu, commands);
  CHECK(bar.has_value());
  if (!bar) return;
  const auto expected = test::expected_menu_bar();
  CHECK_EQ(static_cast<long long>(GetMenuItemCount(*bar)), static_cast<long long>(expected.size()),
           "submenus");
  for (UINT i = 0; i < expected.size(); ++i) {
    CHECK_EQ(menu_string(*bar, i), expected[i].label, "submenu label");
    HMENU popup = GetSubMenu(*bar, static_cast<int>(i));
    CHECK(popup != nullptr);
    if (!popup) continue;
    const auto& items = expected[i].items;
    const auto& described = menu.submenus[i].items;
    CHECK_EQ(static_cast<long long>(GetMenuItemCount(popup)), static_cast<long long>(items.size()),
             platform::narrow(expected[i].label) + " items");
    for (UINT j = 0; j < items.size() && j < described.size(); ++j) {
      const std::string where = platform::narrow(expected[i].label) + " item " + std::to_string(j);
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
      CHECK(GetMenuItemInfoW(popup, j, TRUE, &info));
      if (items[j].empty()) {
        CHECK_EQ(static_cast<long long>(info.fType & MFT_SEPARATOR), static_cast<long long>(MFT_SEPARATOR),
                 where);
        continue;
      }
      CHECK_EQ(menu_string(popup, j), items[j], where);
      // Enabled, unchecked, as the service's items always are.
      CHECK_EQ(static_cast<long long>(info.fState & (MFS_DISABLED | MFS_CHECKED)), 0LL, where + " state");
      auto command = commands.command(static_cast<WORD>(info.wID));
      CHECK(command.has_value());
      if (!command) continue;
      if (auto* custom = std::get_if<platform::CustomItem>(&described[j]))
        CHECK_EQ(
            std::get_if<std::string>(&*command) ? *std::get_if<std::string>(&*command) : std::string("?"),
            custom->id, where + " command");
      else
        CHECK(std::get_if<PredefinedItem>(&*command) &&
              *std::get_if<PredefinedItem>(&*command) == std::get<PredefinedItem>(described[j]));
    }
  }
  DestroyMenu(*bar);
}

WORD custom_command(const platform::Menu& menu, const std::string& id) {
  return platform::MenuCommands(menu).custom_command(id).value_or(0);
}

// The menu service on an application's windows.
platform::Result<> check_menu_service(platform::App app, const platform::Menu& menu) {
  auto early_window = test::open_window(app, "main");
  if (!early_window) return std::unexpected(early_window.error());
  HWND early = platform::window_hwnd(*early_window);
  CHECK(platform::set_app_menu(app, menu).has_value());
  CHECK(!platform::set_app_menu(app, menu).has_value());  // set once per run
  auto events = std::make_shared<std::vector<std::string>>();
  platform::add_menu_event_handler(
      app, [events](platform::App, std::string_view id) { events->emplace_back(id); });
  auto later_window = test::open_window(app, "p-1");
  if (!later_window) return std::unexpected(later_window.error());
  HWND later = platform::window_hwnd(*later_window);

  // Both windows show the whole bar, each its own (a window destroys its bar with it).
  CHECK(GetMenu(early) != nullptr && GetMenu(later) != nullptr && GetMenu(early) != GetMenu(later));
  CHECK_EQ(static_cast<long long>(GetMenuItemCount(GetMenu(later))), 6LL, "later window's submenus");
  CHECK_EQ(menu_string(GetMenu(later), 3), std::wstring(L"Git"), "later window's fourth submenu");

  // Every custom item, chosen in either window, is one menu event with its identifier.
  std::vector<std::string> chosen;
  for (const auto& submenu : menu.submenus)
    for (const auto& item : submenu.items)
      if (auto* custom = std::get_if<platform::CustomItem>(&item)) {
        SendMessageW(chosen.size() % 2 ? early : later, WM_COMMAND,
                     MAKEWPARAM(custom_command(menu, custom->id), 0), 0);
        chosen.push_back(custom->id);
      }
  CHECK(*events == chosen);
  CHECK_EQ(static_cast<long long>(events->size()), 20LL, "menu events");

  // Predefined items act on their own window and send no event.
  events->clear();
  auto predefined = [&](HWND hwnd, PredefinedItem item) {
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(platform::MenuCommands::predefined_command(item), 0), 0);
    test::pump();
  };
  predefined(later, PredefinedItem::maximize);
  CHECK(IsZoomed(later));
  predefined(later, PredefinedItem::maximize);
  CHECK(!IsZoomed(later));
  predefined(later, PredefinedItem::minimize);
  CHECK(IsIconic(later));
  CHECK(!IsIconic(early));
  predefined(later, PredefinedItem::close_window);
  CHECK(!IsWindow(later));
  CHECK(IsWindow(early));
  auto third_window = test::open_window(app, "p-2");
  if (!third_window) return std::unexpected(third_window.error());
  HWND third = platform::window_hwnd(*third_window);
  CHECK(GetMenu(third) != nullptr);
  predefined(third, PredefinedItem::quit);
  CHECK(!IsWindow(early) && !IsWindow(third));
  CHECK(events->empty());
  test::close_all(app);  // what a failed check left open
  return {};
}

}  // namespace

int main() {
  auto menu = platform::build_menu(test::app_menu_description());
  CHECK(menu.has_value());
  if (!menu) return test::failures();
  check_menu_bar(*menu);
  test::run_shell("tr.morvellan.test.menu", nullptr,
                  [&](platform::App app) { return check_menu_service(app, *menu); });
  if (test::failures() == 0) std::fputs("desktop_menu_test: all checks passed\n", stderr);
  return test::failures();
}
