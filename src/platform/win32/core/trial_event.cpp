#include "win32/core/trial_event.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

namespace morvellan::platform {
namespace {

std::atomic<HANDLE> trial_event{nullptr};

bool is_hex_digit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

}  // namespace

bool is_trial_event_name(std::wstring_view name) {
  if (!name.starts_with(trial_event_prefix)) return false;
  const std::wstring_view suffix = name.substr(trial_event_prefix.size());
  return !suffix.empty() && suffix.size() <= 64 && std::all_of(suffix.begin(), suffix.end(), is_hex_digit);
}

void take_trial_event() {
  // Longer than any name we take: read no further.
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(trial_event_variable, value, static_cast<DWORD>(std::size(value)));
  // Both copies of the environment go: the system's, which CreateProcess hands to children, and
  // the C runtime's, which getenv reads.
  SetEnvironmentVariableW(trial_event_variable, nullptr);
  _wputenv_s(trial_event_variable, L"");
  if (length == 0 || length >= std::size(value)) return;
  const std::wstring_view name(value, length);
  if (!is_trial_event_name(name)) return;
  // Opened now, not inheritable: no later process can stand in for the installer's event.
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, std::wstring(name).c_str());
  if (event) trial_event.store(event);
}

bool trial_pending() { return trial_event.load() != nullptr; }

void confirm_trial_start() {
  HANDLE event = trial_event.exchange(nullptr);
  if (!event) return;
  // An installer that is gone has already decided; nothing to report either way.
  SetEvent(event);
  CloseHandle(event);
}

}  // namespace morvellan::platform
