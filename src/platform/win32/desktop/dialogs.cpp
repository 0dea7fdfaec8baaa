#include "platform/desktop/dialogs.hpp"

#include <windows.h>

#include <commctrl.h>

#include <thread>

#include "platform/core/fatal.hpp"
#include "platform/core/ui_thread.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

constexpr int kConfirm = 1001;
constexpr int kDecline = 1002;

struct BoxTexts {
  std::wstring title, message, confirm, decline;
};

struct BoxState {
  bool take_focus;
  HWND before = nullptr;  // the window that had the keyboard when the box was asked for
  bool handed_back = false;
};

HRESULT CALLBACK on_box_event(HWND box, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
  auto* state = reinterpret_cast<BoxState*>(data);
  switch (notification) {
    case TDN_CREATED:
      // A box of no window: without an owner to stack on, a scheduled check's box could open
      // behind the panel windows.
      SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case TDN_TIMER:
      // A task dialog always takes the keyboard when it shows, and no flag says otherwise: a box
      // that must not keep it hands it back to where the user was typing once it is up (the
      // first timer tick, a fifth of a second on). Enter typed before that meets the default.
      if (!state->take_focus && !state->handed_back && IsWindowVisible(box)) {
        state->handed_back = true;
        if (state->before && state->before != box && IsWindow(state->before) && GetForegroundWindow() == box)
          SetForegroundWindow(state->before);
      }
      break;
  }
  return S_OK;
}

// Runs the box on the calling thread until it is closed; true only for the confirm button.
bool run_box(const DialogRequest& request, HWND before) {
  BoxTexts texts{widen(request.title), widen(request.message), {}, {}};
  BoxState state{request.take_focus, before};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  // Escape and the title bar's close button are allowed and count as declining.
  config.dwFlags =
      TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT | (request.take_focus ? 0 : TDF_CALLBACK_TIMER);
  config.pszWindowTitle = texts.title.c_str();
  config.pszContent = texts.message.c_str();
  config.pszMainIcon = request.kind == DialogKind::error     ? TD_ERROR_ICON
                       : request.kind == DialogKind::warning ? TD_WARNING_ICON
                                                             : TD_INFORMATION_ICON;
  TASKDIALOG_BUTTON buttons[2];
  if (request.buttons) {
    texts.confirm = widen(request.buttons->confirm);
    texts.decline = widen(request.buttons->decline);
    buttons[0] = {kConfirm, texts.confirm.c_str()};
    buttons[1] = {kDecline, texts.decline.c_str()};
    config.pButtons = buttons;
    config.cButtons = 2;
    config.nDefaultButton = request.buttons->decline_is_default ? kDecline : kConfirm;
  } else {
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.nDefaultButton = IDOK;
  }
  config.pfCallback = on_box_event;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&state);
  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return false;
  return request.buttons && pressed == kConfirm;
}

}  // namespace

// Each box runs its own loop on a thread of its own: a box belongs to no window, and a modal
// loop on the UI thread would hold back the panel windows' keys while it is open.
void show_dialog(DialogRequest request) {
  HWND before = GetForegroundWindow();
  std::thread([request = std::move(request), before] { (void)run_box(request, before); }).detach();
}

bool show_dialog_and_wait(DialogRequest request) {
  if (is_ui_thread()) fatal_exit("show_dialog_and_wait called on the UI thread");
  return run_box(request, GetForegroundWindow());
}

}  // namespace morvellan::platform
