#include "platform/desktop/menu.hpp"

#include <windows.h>

#include <commctrl.h>

#include <WebView2.h>

#include <map>
#include <memory>
#include <set>

#include "platform/core/ui_thread.hpp"
#include "win32/core/com.hpp"
#include "win32/desktop/accelerators.hpp"
#include "win32/desktop/edit_keys.hpp"
#include "win32/desktop/menu_bar.hpp"
#include "win32/desktop/taskbar_badge.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {
namespace {

constexpr UINT_PTR kSubclassId = 0x4d56'6d65;  // "MVme"

using MenuHandler = std::function<void(App, std::string_view)>;

// The menu of one application: built once, shared by all its windows for the whole run.
struct MenuService {
  std::weak_ptr<AppImpl> app;
  std::optional<Menu> menu;
  std::unique_ptr<MenuCommands> commands;
  std::unique_ptr<AcceleratorTables> accelerators;
  std::vector<std::shared_ptr<const MenuHandler>> handlers;
  std::set<HWND> windows;  // the panel windows carrying this menu

  void prepare_window(HWND hwnd);
  bool run_command(HWND hwnd, WORD number);
  void attach_web_view_keys(HWND hwnd, ICoreWebView2Controller* controller);
};

// One application per process; the services outlive every window (the subclass data points here).
std::map<const AppImpl*, std::unique_ptr<MenuService>>& services() {
  static std::map<const AppImpl*, std::unique_ptr<MenuService>> all;
  return all;
}

MenuService& service_of(const App& app) {
  auto& slot = services()[app.impl().get()];
  // An application made where an ended one lived (tests run shells one after another) starts
  // afresh: the shell destroyed the old one's windows and dropped its hooks before it went, so
  // nothing points at the old service any more.
  if (slot && slot->app.expired()) slot.reset();
  if (!slot) {
    slot = std::make_unique<MenuService>();
    slot->app = app.impl();
  }
  return *slot;
}

LRESULT CALLBACK menu_subclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                               DWORD_PTR data) {
  auto* service = reinterpret_cast<MenuService*>(data);
  switch (message) {
    case WM_COMMAND:
      // Menu (0) or accelerator (1), never a control's notification.
      if (HIWORD(wparam) <= 1 && lparam == 0 && service->run_command(hwnd, LOWORD(wparam))) return 0;
      break;
    case WM_NCDESTROY:
      service->windows.erase(hwnd);
      RemoveWindowSubclass(hwnd, menu_subclass, kSubclassId);
      break;
  }
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

void MenuService::prepare_window(HWND hwnd) {
  if (!menu || !commands || windows.contains(hwnd)) return;
  auto bar = create_menu_bar(*menu, *commands);
  if (!bar) return;  // the window goes without a menu bar rather than not at all
  if (!SetMenu(hwnd, *bar)) {
    DestroyMenu(*bar);
    return;
  }
  windows.insert(hwnd);
  SetWindowSubclass(hwnd, menu_subclass, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

// ---- Keys that reach the web view first ------------------------------------------------------

// The web view takes the keyboard focus in a window of its own (in its browser process), so key
// presses there never pass through this thread's message loop: the controller reports them.
void MenuService::attach_web_view_keys(HWND hwnd, ICoreWebView2Controller* controller) {
  auto handler = make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
      IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
      [this, hwnd](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
        COREWEBVIEW2_KEY_EVENT_KIND kind{};
        UINT key = 0;
        if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return S_OK;
        if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
            kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
          return S_OK;
        if (!accelerators || !windows.contains(hwnd)) return S_OK;
        auto command =
            accelerator_command(accelerators->entries(GetKeyboardLayout(0)), key, GetKeyState(VK_CONTROL) < 0,
                                GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0);
        if (!command) return S_OK;
        args->put_Handled(TRUE);
        // Posted: the event is raised from inside the web view, which a navigation must not re-enter.
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(*command, 1), 0);
        return S_OK;
      });
  EventRegistrationToken token{};
  // The controller holds the handler until it is closed with its window.
  controller->add_AcceleratorKeyPressed(handler.Get(), &token);
}

// ---- Commands --------------------------------------------------------------------------------

void run_predefined(const App& app, HWND hwnd, PredefinedItem item) {
  switch (item) {
    case PredefinedItem::undo:
    case PredefinedItem::redo:
    case PredefinedItem::cut:
    case PredefinedItem::copy:
    case PredefinedItem::paste:
    case PredefinedItem::select_all:
      if (auto window = find_window(app, hwnd)) send_edit_keys(*window, item);
      return;
    case PredefinedItem::minimize:
      ShowWindow(hwnd, SW_MINIMIZE);
      return;
    case PredefinedItem::maximize:
      ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
      return;
    case PredefinedItem::close_window:
      // As the title bar's button does: the page is asked, and the window records its place.
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
      return;
    case PredefinedItem::quit:
      // Every page is asked first; then all close, or all stay.
      close_all_windows(app);
      return;
  }
}

bool MenuService::run_command(HWND hwnd, WORD number) {
  if (!commands) return false;
  auto command = commands->command(number);
  if (!command) return false;
  auto impl = app.lock();
  if (!impl) return true;
  App handle(impl);
  if (auto* item = std::get_if<PredefinedItem>(&*command)) {
    run_predefined(handle, hwnd, *item);
    return true;
  }
  // A handler may add handlers; the list is copied before any runs.
  auto to_run = handlers;
  for (const auto& handler : to_run) (*handler)(handle, std::get<std::string>(*command));
  return true;
}

}  // namespace

Result<> set_app_menu(App app, const Menu& menu) {
  assert_ui_thread();
  auto& service = service_of(app);
  if (service.menu) return error("uygulamanın menüsü zaten ayarlı");
  service.menu = menu;
  service.commands = std::make_unique<MenuCommands>(*service.menu);
  std::vector<Shortcut> shortcuts;
  std::vector<WORD> numbers;
  for (const auto& binding : service.menu->shortcuts) {
    shortcuts.push_back(binding.shortcut);
    numbers.push_back(service.commands->binding_command(binding));
  }
  service.accelerators = std::make_unique<AcceleratorTables>(std::move(shortcuts), std::move(numbers));
  // A menu that can't be built fails here, before any window shows a part of it.
  auto probe = create_menu_bar(*service.menu, *service.commands);
  if (!probe) {
    service.menu.reset();
    return std::unexpected(probe.error());
  }
  DestroyMenu(*probe);

  MenuService* shared = &service;
  install_taskbar_badge();
  for (const auto& window : app.windows()) {
    HWND hwnd = window_hwnd(window);
    if (!hwnd) continue;
    shared->prepare_window(hwnd);
    if (auto* controller = web_view_controller(window)) shared->attach_web_view_keys(hwnd, controller);
  }
  add_window_hook(app, [shared](const App&, const Window&, HWND hwnd) { shared->prepare_window(hwnd); });
  add_web_view_hook(app, [shared](const App&, const Window& window, ICoreWebView2*) {
    HWND hwnd = window_hwnd(window);
    auto* controller = web_view_controller(window);
    if (hwnd && controller && shared->windows.contains(hwnd)) shared->attach_web_view_keys(hwnd, controller);
  });
  // Keys pressed while one of the window's own controls has the focus (the web view's host
  // window before the page has it, the menu bar itself) go through the loop.
  add_message_filter(app, [shared](MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (!root || !shared->windows.contains(root)) return false;
    HACCEL table = shared->accelerators->table(GetKeyboardLayout(0));
    return table && TranslateAcceleratorW(root, table, &message) != 0;
  });
  return {};
}

void add_menu_event_handler(App app, std::function<void(App, std::string_view)> handler) {
  assert_ui_thread();
  service_of(app).handlers.push_back(std::make_shared<const MenuHandler>(std::move(handler)));
}

}  // namespace morvellan::platform
