#include "instance_wait.hpp"

#include <windows.h>
#include <sddl.h>

#include <vector>

namespace setup_helper {
namespace {

std::wstring user_sid() {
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

}  // namespace

std::wstring instance_mutex_name(const std::wstring& id) {
  std::wstring name = id + L"-" + user_sid();
  for (auto& c : name)
    if (c == L'\\') c = L'_';
  return L"Local\\" + name;
}

bool wait_until_instance_ended(const std::wstring& id, unsigned seconds) {
  const std::wstring name = instance_mutex_name(id);
  const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
  for (;;) {
    // The client creates the mutex unowned and keeps its handle: the name exists exactly as long
    // as a client of this user runs.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (!mutex) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(mutex);
    if (GetTickCount64() >= deadline) return false;
    Sleep(200);
  }
}

}  // namespace setup_helper
