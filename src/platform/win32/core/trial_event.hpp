// The start confirmation of a trial start on Windows. The installer starts a freshly installed
// version with MORVELLAN_TRIAL_EVENT naming a manual-reset event of its own and waits on it: the
// new version sets it once it has passed start-up (its first window is on screen, or the web view
// runtime check found no runtime, which is no fault of that version). Until then the installer
// keeps the previous version, and takes it back when this process ends first or takes too long.
// Kept in core because both the update room (the window) and the web room (the runtime check)
// confirm.
#pragma once

#include <string_view>

namespace morvellan::platform {

inline constexpr wchar_t trial_event_variable[] = L"MORVELLAN_TRIAL_EVENT";
// The only names taken: the installer's, in this session's namespace, with a hex suffix.
inline constexpr std::wstring_view trial_event_prefix = L"Local\\com.tessaro.morvellan-trial-";

// Whether `name` has the installer's form: the prefix and 1 to 64 hex digits.
bool is_trial_event_name(std::wstring_view name);

// Called first thing in main(): takes the variable out of this process's environment (so no
// child ever sees it) and, for a well-formed name, opens that event. Any other value is ignored.
void take_trial_event();

// Whether this start is on trial and has not yet confirmed.
bool trial_pending();

// Sets the event once and lets it go; nothing when this start is no trial. Any thread.
void confirm_trial_start();

}  // namespace morvellan::platform
