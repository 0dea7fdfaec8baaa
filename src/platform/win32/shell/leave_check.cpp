// The script and the box are compiled, not run, on the build machines: Wine has no WebView2
// runtime, so only windows without a web view (which agree at once) are tested there.
#include "win32/shell/leave_check.hpp"

#include <commctrl.h>

#include <string_view>
#include <utility>

#include "platform/core/ui_thread.hpp"
#include "win32/core/com.hpp"
#include "win32/shell/app_impl.hpp"

namespace morvellan::platform {
namespace {

constexpr wchar_t kBoxTitle[] = L"Sayfadan ayrılma";
constexpr wchar_t kQuestion[] = L"Bu sayfadan ayrılmak istiyor musunuz?";
constexpr wchar_t kDetail[] = L"Girdiğiniz değişiklikler kaydedilmemiş olabilir.";
constexpr wchar_t kLeave[] = L"Ayrıl";
constexpr wchar_t kStay[] = L"Sayfada kal";
constexpr int kLeaveButton = 1001;
constexpr int kStayButton = 1002;

// A page that neither answers nor asks the user in this time (a renderer that hangs) can't hold
// its window: it counts as agreed. While its question is open there is no limit.
constexpr UINT kNoAnswerMilliseconds = 10'000;
constexpr UINT_PTR kNoAnswerTimer = 0x4d56'6c76;  // "MVlv"

// The page's own check, as the engine runs it before a page goes: a cancelable beforeunload on
// window (a BeforeUnloadEvent where the engine makes one, so a returnValue text counts), and what
// window.onbeforeunload returns. That handler is called once, by itself, so its return value can
// be read; it is set back afterwards. true: the page wants the user asked. A page whose check
// throws has nothing to ask.
constexpr wchar_t kCheckScript[] = LR"js((() => {
  try {
    let event;
    try {
      event = document.createEvent('BeforeUnloadEvent');
      event.initEvent('beforeunload', false, true);
    } catch (e) {
      event = new Event('beforeunload', {cancelable: true});
    }
    const own = window.onbeforeunload;
    let returned;
    if (typeof own === 'function') {
      window.onbeforeunload = null;
      try {
        window.dispatchEvent(event);
        returned = own.call(window, event);
      } finally {
        window.onbeforeunload = own;
      }
    } else {
      window.dispatchEvent(event);
    }
    const value = event.returnValue;
    return event.defaultPrevented || (typeof value === 'string' && value !== '') || value === false ||
        (typeof returned === 'string' && returned !== '');
  } catch (e) {
    return false;
  }
})())js";

void settle(WindowImpl& window, bool left) {
  if (window.hwnd) KillTimer(window.hwnd, kNoAnswerTimer);
  // A script's answer still on its way belongs to no ask any more.
  ++window.leave_ask;
  auto waiters = std::exchange(window.leave_waiters, {});
  for (auto& waiter : waiters) waiter(left);
}

// Modal on the window, on the UI thread; true only for "Ayrıl". Enter meets "Sayfada kal";
// Escape and the box's close button stay too.
bool ask_user(HWND owner) {
  TASKDIALOG_BUTTON buttons[] = {{kStayButton, kStay}, {kLeaveButton, kLeave}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = kBoxTitle;
  config.pszMainInstruction = kQuestion;
  config.pszContent = kDetail;
  config.pButtons = buttons;
  config.cButtons = 2;
  config.nDefaultButton = kStayButton;
  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return false;
  return pressed == kLeaveButton;
}

void put_question(WindowImpl& window, unsigned ask) {
  if (window.leave_ask != ask || window.leave_waiters.empty() || !window.hwnd) return;
  KillTimer(window.hwnd, kNoAnswerTimer);
  window.leave_box_open = true;
  // The box runs its own loop, in which the window may go: the record is kept until it ends.
  auto keep = window.shared_from_this();
  HWND hwnd = window.hwnd;
  // Quitting asks one window after another: the one whose page asks comes to the front.
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
  const bool leave = ask_user(hwnd);
  keep->leave_box_open = false;
  if (keep->leave_ask == ask) settle(*keep, leave);
}

void on_check_answer(const std::weak_ptr<WindowImpl>& weak, unsigned ask, HRESULT result, LPCWSTR json) {
  auto window = weak.lock();
  if (!window || window->leave_ask != ask || window->leave_waiters.empty()) return;
  const bool wants_to_ask = SUCCEEDED(result) && json && std::wstring_view(json) == L"true";
  if (!wants_to_ask || !window->hwnd) return settle(*window, true);
  // The box's loop runs from the window's own message, not inside the web view's callback, which
  // must not be re-entered. The time limit runs until the box shows.
  if (!PostMessageW(window->hwnd, message_leave_question, ask, 0)) settle(*window, true);
}

void ask_next(std::shared_ptr<std::vector<std::weak_ptr<WindowImpl>>> windows, std::size_t next,
              LeaveAnswer done) {
  for (; next < windows->size(); ++next) {
    auto window = (*windows)[next].lock();
    if (!window || !window->hwnd) continue;
    ask_to_leave(window, [windows, next, done = std::move(done)](bool left) mutable {
      if (!left) return done(false);
      ask_next(std::move(windows), next + 1, std::move(done));
    });
    return;
  }
  done(!ui_queue_closed());
}

}  // namespace

void ask_to_leave(const std::shared_ptr<WindowImpl>& window, LeaveAnswer answer) {
  assert_ui_thread();
  // No web view yet (the runtime is still making it, or there is none): no page to ask.
  if (!window->view || !window->hwnd) return answer(!ui_queue_closed());
  window->leave_waiters.push_back(std::move(answer));
  if (window->leave_waiters.size() > 1) return;  // already asked
  const unsigned ask = ++window->leave_ask;
  SetTimer(window->hwnd, kNoAnswerTimer, kNoAnswerMilliseconds, nullptr);
  auto handler = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
      IID_ICoreWebView2ExecuteScriptCompletedHandler,
      [weak = std::weak_ptr<WindowImpl>(window), ask](HRESULT result, LPCWSTR json) -> HRESULT {
        on_check_answer(weak, ask, result, json);
        return S_OK;
      });
  if (FAILED(window->view->ExecuteScript(kCheckScript, handler.Get()))) settle(*window, true);
}

void ask_in_turn(std::vector<std::weak_ptr<WindowImpl>> windows, LeaveAnswer done) {
  ask_next(std::make_shared<std::vector<std::weak_ptr<WindowImpl>>>(std::move(windows)), 0, std::move(done));
}

bool handle_leave_message(WindowImpl& window, UINT message, WPARAM wparam) {
  if (message == WM_TIMER && wparam == kNoAnswerTimer) {
    KillTimer(window.hwnd, kNoAnswerTimer);
    if (!window.leave_box_open && !window.leave_waiters.empty()) settle(window, true);
    return true;
  }
  if (message == message_leave_question) {
    put_question(window, static_cast<unsigned>(wparam));
    return true;
  }
  return false;
}

void settle_leave_on_destroy(WindowImpl& window) {
  // The user closed it meanwhile: the program goes on without it. At the end of the program
  // nothing was agreed to.
  settle(window, !ui_queue_closed());
}

}  // namespace morvellan::platform
