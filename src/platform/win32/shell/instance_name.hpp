// The name of the per-user mutex that exists exactly while a client of this user runs. The
// client's instance guard makes it; the installer's setup helper (packaging/windows/setup-helper/)
// waits for it to go before it changes any file, so both take the name from here. Header only and
// Win32 only: the setup helper is built without the rest of the backend.
#pragma once

#include <windows.h>
#include <sddl.h>

#include <string>
#include <string_view>
#include <vector>

namespace morvellan::platform {

// The user's SID as text: the session namespace ("Local\") is shared by every user of a
// terminal-server session, so the name says whose instance it is.
inline std::wstring current_user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"unknown";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size ? size : 1);
  std::wstring sid = L"unknown";
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

// "<id>-<user SID>"; kernel object names may not contain a backslash beyond the namespace's own.
inline std::wstring instance_object_name(std::wstring_view id) {
  std::wstring name = std::wstring(id) + L"-" + current_user_sid();
  for (auto& c : name)
    if (c == L'\\') c = L'_';
  return name;
}

// The mutex itself lives in the session namespace.
inline std::wstring instance_mutex_name(std::wstring_view id) {
  return L"Local\\" + instance_object_name(id);
}

}  // namespace morvellan::platform
