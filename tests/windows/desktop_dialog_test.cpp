// Message boxes of the dialog service under a watcher thread that reads them as the user would
// see them: title, text, buttons, which one Enter presses (it presses Enter and checks the
// answer), and whether a box that must not take the focus left it where it was.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "check.hpp"
#include "desktop_shell.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/desktop/dialogs.hpp"
#include "win32/core/wide.hpp"

using namespace morvellan;
using platform::DialogButtons;
using platform::DialogKind;
using platform::DialogRequest;

namespace {

struct SeenBox {
  HWND hwnd = nullptr;
  std::vector<std::wstring> texts;  // every child's text: the message and the buttons
  std::wstring default_button;      // the text of the button Enter presses
  bool took_focus = false;
  HWND foreground_after = nullptr;
};

HWND find_box(const std::wstring& title) {
  struct Search {
    std::wstring title;
    HWND found = nullptr;
  } search{title};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 256);
        if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && s->title == text) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for the box, reads it, then presses Enter on it.
SeenBox watch_and_press_enter(const std::wstring& title) {
  SeenBox seen;
  for (int i = 0; i < 200 && !seen.hwnd; ++i) {
    seen.hwnd = find_box(title);
    if (!seen.hwnd) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!seen.hwnd) return seen;
  // A box that must not keep the keyboard gives it back once it is up; give it three seconds.
  for (int i = 0; i < 60 && GetForegroundWindow() == seen.hwnd; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  seen.took_focus = GetForegroundWindow() == seen.hwnd;
  seen.foreground_after = GetForegroundWindow();
  EnumChildWindows(
      seen.hwnd,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<SeenBox*>(data);
        wchar_t text[1024] = {};
        GetWindowTextW(child, text, 1024);
        if (text[0]) s->texts.emplace_back(text);
        wchar_t kind[64] = {};
        GetClassNameW(child, kind, 64);
        if (std::wstring(kind) == L"Button" && (GetWindowLongW(child, GWL_STYLE) & 0x0f) == BS_DEFPUSHBUTTON)
          s->default_button = text;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  // Enter as the dialog manager takes it: the key to the box, which presses its default button.
  PostMessageW(seen.hwnd, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(seen.hwnd, WM_KEYUP, VK_RETURN, 0xC0000001);
  return seen;
}

bool has(const std::vector<std::wstring>& texts, const std::wstring& text) {
  for (const auto& each : texts)
    if (each == text) return true;
  return false;
}

std::wstring joined(const std::vector<std::wstring>& texts) {
  std::wstring all;
  for (const auto& t : texts) all += t + L" | ";
  return all;
}

struct Case {
  const char* name;
  DialogRequest request;
  std::vector<std::wstring> buttons;
  std::wstring default_button;
  bool answer;  // what Enter gives
};

// The cases, from a worker as the update check runs them, while the UI thread runs the shell.
void run_cases(HWND typing) {
  const std::vector<Case> cases = {
      {"confirmation: Enter declines",
       {"Güncelleme var",
        "Morvellan 3.2 yayında. Şimdi güncellensin mi?\n\nGüncelleme bir dakikadan kısa sürer; uygulama "
        "kendiliğinden yeniden açılır.",
        DialogKind::info, DialogButtons{"Güncelle", "Sonra", true}, false},
       {L"Güncelle", L"Sonra"},
       L"Sonra",
       false},
      {"two buttons, confirm the default: Enter confirms",
       {"Güncelleme var", "Morvellan 3.2 yayında.", DialogKind::info,
        DialogButtons{"Güncelle", "Sonra", false}, true},
       {L"Güncelle", L"Sonra"},
       L"Güncelle",
       true},
      {"error box: one OK button",
       {"Güncelleme yapılamadı",
        "Güncelleme kurulamadı: imza doğrulanamadı\n\nmorvellan.example adresinden kurulum dosyasını indirip "
        "kurabilirsiniz.",
        DialogKind::error, std::nullopt, true},
       {L"OK"},
       L"OK",
       false},
  };
  for (const auto& c : cases) {
    SetForegroundWindow(typing);
    std::promise<SeenBox> seen_promise;
    auto seen_future = seen_promise.get_future();
    std::thread watcher(
        [&] { seen_promise.set_value(watch_and_press_enter(platform::widen(c.request.title))); });
    const bool answer = platform::show_dialog_and_wait(c.request);
    watcher.join();
    auto seen = seen_future.get();
    CHECK_EQ(seen.hwnd != nullptr, true, std::string(c.name) + ": box found by its title");
    CHECK_EQ(has(seen.texts, platform::widen(c.request.message)), true,
             std::string(c.name) + ": message among " + platform::narrow(joined(seen.texts)));
    for (const auto& button : c.buttons)
      CHECK_EQ(has(seen.texts, button), true, std::string(c.name) + ": button " + platform::narrow(button));
    CHECK_EQ(seen.default_button, c.default_button, std::string(c.name) + ": default button");
    CHECK_EQ(answer, c.answer, std::string(c.name) + ": answer to Enter");
    if (!c.request.take_focus) {
      CHECK_EQ(seen.took_focus, false, std::string(c.name) + ": the box gave the keyboard back");
      CHECK_EQ(seen.foreground_after == typing, true, std::string(c.name) + ": back to the window typed in");
    }
  }

  // The form that doesn't wait: returns at once, the box comes up on its own.
  std::promise<SeenBox> seen_promise;
  auto seen_future = seen_promise.get_future();
  std::thread watcher([&] { seen_promise.set_value(watch_and_press_enter(L"Morvellan güncel")); });
  platform::show_dialog(
      {"Morvellan güncel", "En güncel sürümü kullanıyorsunuz (3.1).", DialogKind::info, std::nullopt});
  watcher.join();
  auto seen = seen_future.get();
  CHECK_EQ(has(seen.texts, L"En güncel sürümü kullanıyorsunuz (3.1)."), true, "up-to-date box text");
  CHECK_EQ(seen.default_button, std::wstring(L"OK"), "up-to-date box default button");
  for (int i = 0; i < 100 && find_box(L"Morvellan güncel"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CHECK_EQ(find_box(L"Morvellan güncel") == nullptr, true, "Enter closed the box");
}

}  // namespace

int main() {
  std::thread worker;
  test::run_shell("tr.morvellan.test.dialogs", nullptr, [&](platform::App app) -> platform::Result<> {
    auto window = test::open_window(app, "main");  // the window the user types in
    if (!window) return std::unexpected(window.error());
    HWND typing = platform::window_hwnd(*window);
    SetForegroundWindow(typing);
    worker = std::thread([app, typing] {
      run_cases(typing);
      platform::post_to_ui([app] { test::close_all(app); });
    });
    return {};
  });
  worker.join();
  if (test::failures() == 0) std::fputs("desktop_dialog_test: all checks passed\n", stderr);
  std::fflush(stderr);
  // A detached box thread may still be winding down: end without waiting on it.
  ExitProcess(static_cast<UINT>(test::failures()));
}
