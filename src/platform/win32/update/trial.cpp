// The first start after an update on Windows. The installer has replaced the files and started
// the new version itself with a trial event (win32/core/trial_event.hpp); it keeps the previous
// version until that event is set, and when the new one fails it puts the previous one back,
// leaves the failed version's number in the updates folder and starts the previous one, which
// tells the user here.
#include "platform/update/trial.hpp"

#include <windows.h>
#include <knownfolders.h>

#include <string>
#include <string_view>

#include "platform/update/probe.hpp"
#include "platform/update/version.hpp"
#include "win32/core/known_folder.hpp"
#include "win32/core/trial_event.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {
namespace {

// Where the installer leaves the number of the version it took back: in the client's own data
// folder under %LOCALAPPDATA% (the installer is built for this identifier).
constexpr wchar_t kRolledBackFile[] = L"\\com.tessaro.morvellan\\updates\\rolled-back";
// "3.2.0\r\n" and any longer version fit many times over; a bigger file is no note of ours.
constexpr DWORD kRolledBackMaxSize = 256;

HWND awaited_window = nullptr;
HWINEVENTHOOK show_hook = nullptr;

void CALLBACK on_window_shown(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (hwnd != awaited_window || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  confirm_trial_start();
  UnhookWinEvent(show_hook);
  show_hook = nullptr;
  awaited_window = nullptr;
}

// The note's text, read through a handle that is the file itself (never a link out of the
// folder); nothing when there is none or it is too big.
std::optional<std::string> read_note(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> text;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
      info.nFileSizeHigh == 0 && info.nFileSizeLow <= kRolledBackMaxSize) {
    std::string bytes(info.nFileSizeLow, '\0');
    DWORD read = 0;
    if (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size())
      text = std::move(bytes);
  }
  CloseHandle(file);
  return text;
}

// One line: the version, then at most a line break.
std::optional<std::string> version_of_note(std::string_view text) {
  if (text.ends_with("\n")) text.remove_suffix(1);
  if (text.ends_with("\r")) text.remove_suffix(1);
  if (!parse_version(text)) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<int> run_updater_entry(int argc, char** argv) {
  // Before anything else: no child process of this one may see the installer's event.
  take_trial_event();
  if (is_probe_run(argc, argv)) return 0;
  return std::nullopt;
}

bool confirm_trial_when_shown(const App& app, const std::string& label) {
  if (!trial_pending()) return false;
  auto window = app.find_window(label);
  HWND hwnd = window ? window_hwnd(*window) : nullptr;
  // Without that window nothing confirms: the installer's deadline decides.
  if (!hwnd) return true;
  if (IsWindowVisible(hwnd)) {
    confirm_trial_start();
    return true;
  }
  // Made hidden (its saved state): confirmed when the system shows it.
  awaited_window = hwnd;
  show_hook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, on_window_shown,
                              GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
  return true;
}

std::optional<std::string> rolled_back_update() {
  auto local = known_folder(FOLDERID_LocalAppData);
  if (!local) return std::nullopt;
  const std::wstring path = *local + kRolledBackFile;
  auto text = read_note(path);
  // Read once: whatever it held, the next start says nothing.
  DeleteFileW(path.c_str());
  if (!text) return std::nullopt;
  auto version = version_of_note(*text);
  if (!version) return std::nullopt;
  return "Yeni sürüm (" + *version + ") ilk penceresini açamadan kapandı ya da zamanında açamadı.";
}

}  // namespace morvellan::platform
