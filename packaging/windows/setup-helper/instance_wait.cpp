#include "instance_wait.hpp"

#include <windows.h>

#include "win32/shell/instance_name.hpp"

namespace setup_helper {

bool wait_until_instance_ended(const std::wstring& id, unsigned seconds) {
  const std::wstring name = morvellan::platform::instance_mutex_name(id);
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
