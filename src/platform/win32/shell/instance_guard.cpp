/*
 * Decides whether this launch becomes the user's running client or passes its command line to the
 * one already there. acquire comes first: it builds the name, tries the mutex and, when the mutex
 * already exists, finds the other process's message-only window and sends it the encoded launch.
 * In the first instance, listen creates that window under the name acquire stored, so acquire must
 * have run before it. Launches then arrive through the thread's message dispatch in the window
 * procedure, which decodes them and calls the stored handler.
 */
#include "win32/shell/instance_guard.hpp"

#include <shellapi.h>

#include <chrono>
#include <thread>

#include "platform/core/handle.hpp"
#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"
#include "win32/shell/instance_name.hpp"

namespace morvellan::platform {
namespace {

constexpr wchar_t kGuardWindowClass[] = L"MorvellanInstanceGuard";
// Marks a hand-over among whatever else a window might be sent as WM_COPYDATA.
constexpr ULONG_PTR kHandOverTag = 0x4D564C31;  // "MVL1"
// A command line is at most 32767 UTF-16 units; the working directory about as long.
constexpr std::size_t kMaxHandOverBytes = 256 * 1024;
// A first instance that holds the mutex but has no window yet is starting: wait for it.
constexpr auto kWaitForFirst = std::chrono::seconds(5);
constexpr UINT kHandOverTimeoutMs = 10000;

std::vector<std::wstring> command_line() {
  std::vector<std::wstring> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; argv && i < count; ++i) args.emplace_back(argv[i]);
  if (argv) LocalFree(argv);
  return args;
}

// The first call returns the size including the ending zero, the second the length without it: for
// "C:\Work" 8, then 7. A length that isn't below the size means the directory grew in between or
// couldn't be read, and the result is empty.
std::wstring working_directory() {
  std::wstring dir(GetCurrentDirectoryW(0, nullptr), L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
  dir.resize(length < dir.size() ? length : 0);
  return dir;
}

LRESULT CALLBACK guard_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    auto* guard_handler = reinterpret_cast<LaunchHandler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // The handler pointer is null before listen stores it and after stop_listening clears it. The
    // FALSE given then makes the sender report unreachable.
    if (!guard_handler || !data || data->dwData != kHandOverTag) return FALSE;
    std::vector<std::string> args;
    std::string dir;
    // Decoding copies the texts out, since the sender's block is valid only until the reply.
    if (!InstanceGuard::decode(data->lpData, data->cbData, args, dir)) return FALSE;
    // Answered first: the sender waits for the reply, and the hand-over may open a dialog.
    ReplyMessage(TRUE);
    if (*guard_handler) (*guard_handler)(std::move(args), std::move(dir));
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

InstanceGuard::~InstanceGuard() {
  stop_listening();
  if (mutex_) CloseHandle(mutex_);
}

// For "C:\W" with the arguments "app" and "x" this gives 4+1+3+1+1+1 = 11 units, 22 bytes. An
// empty argument becomes a lone zero and survives decode.
std::wstring InstanceGuard::encode(const std::vector<std::wstring>& args, const std::wstring& dir) {
  std::wstring data = dir;
  data.push_back(L'\0');
  for (const auto& arg : args) {
    data += arg;
    data.push_back(L'\0');
  }
  return data;
}

bool InstanceGuard::decode(const void* data, std::size_t size, std::vector<std::string>& args, std::string& dir) {
  if (!data || size == 0 || size % sizeof(wchar_t) != 0 || size > kMaxHandOverBytes) return false;
  std::wstring_view text(static_cast<const wchar_t*>(data), size / sizeof(wchar_t));
  // With a zero at the end, each find below succeeds and end + 1 never passes the end of the text.
  if (text.back() != L'\0') return false;
  std::vector<std::string> parts;
  while (!text.empty()) {
    const auto end = text.find(L'\0');
    parts.push_back(narrow(text.substr(0, end)));
    text.remove_prefix(end + 1);
  }
  dir = std::move(parts.front());
  args.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  return true;
}

InstanceGuard::Outcome InstanceGuard::acquire(const std::string& id) {
  name_ = instance_object_name(widen(id));
  const std::wstring mutex_name = instance_mutex_name(widen(id));
  mutex_ = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
  // Read at once, before another call can overwrite it. The mutex is never owned; its existence
  // alone is the signal.
  const DWORD created = GetLastError();
  // No mutex at all (the namespace refused it): don't stop the user from working.
  if (!mutex_ || created != ERROR_ALREADY_EXISTS) return Outcome::first;
  // A handle kept here would keep the name alive after the first instance ends.
  CloseHandle(mutex_);
  mutex_ = nullptr;

  const auto deadline = std::chrono::steady_clock::now() + kWaitForFirst;
  HWND first = nullptr;
  while (!(first = FindWindowExW(HWND_MESSAGE, nullptr, kGuardWindowClass, name_.c_str())) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!first) return Outcome::unreachable;

  // The first instance brings its main window to the front: it may take the foreground now.
  DWORD first_process = 0;
  GetWindowThreadProcessId(first, &first_process);
  if (first_process) AllowSetForegroundWindow(first_process);
  const std::wstring data = encode(command_line(), working_directory());
  COPYDATASTRUCT message{kHandOverTag, static_cast<DWORD>(data.size() * sizeof(wchar_t)),
                         const_cast<wchar_t*>(data.data())};
  DWORD_PTR answer = FALSE;
  // Zero from the call means a timeout or a hung receiver; a zero answer means the message was
  // refused.
  if (!SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message), SMTO_ABORTIFHUNG,
                           kHandOverTimeoutMs, &answer) ||
      !answer)
    return Outcome::unreachable;
  return Outcome::handed_over;
}

Result<> InstanceGuard::listen(LaunchHandler on_launch) {
  on_launch_ = std::move(on_launch);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = guard_window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kGuardWindowClass;
  RegisterClassExW(&window_class);
  window_ = CreateWindowExW(0, kGuardWindowClass, name_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) return std::unexpected(from_last_error("ikinci açılışları dinleyen pencere"));
  // The window keeps the address of the member, so this object must stay in place while it
  // listens.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&on_launch_));
  return {};
}

void InstanceGuard::stop_listening() {
  if (!window_) return;
  // Cleared before the window goes, so no message can reach the handler during the teardown. A
  // second call, such as the destructor's, finds no window and returns.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  window_ = nullptr;
  on_launch_ = nullptr;
}

}  // namespace morvellan::platform
