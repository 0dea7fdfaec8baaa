#include "platform/desktop/opener.hpp"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <thread>

#include "win32/core/wide.hpp"
#include "win32/desktop/com_scope.hpp"
#include "win32/desktop/opener_address.hpp"

namespace morvellan::platform {
namespace {

// The shell's handlers may start programs, show a prompt or wait on DDE: never on the UI thread.
// Shell calls want a single-threaded apartment of their own.
template <class F>
void on_shell_thread(F work) {
  std::thread([work = std::move(work)] {
    ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (com.usable()) work();
  }).detach();
}

bool show_selected(const std::wstring& path) {
  PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str());
  if (!item) return false;
  const HRESULT hr = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
  ILFree(item);
  return SUCCEEDED(hr);
}

}  // namespace

void open_with_default_app(const std::string& uri) {
  auto address = openable_address(uri);
  if (!address) return;
  on_shell_thread([address = widen(*address)] {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWNORMAL;
    (void)ShellExecuteExW(&info);
  });
}

void show_in_file_manager(const std::string& path) {
  on_shell_thread([path = widen(path)] {
    if (show_selected(path)) return;
    // The file has gone (moved, deleted): its folder, opened on its own.
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash == 0) return;
    const std::wstring folder = path.substr(0, slash);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    // Only a folder: opening anything else would run or open that file instead.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"explore";
    info.lpFile = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    (void)ShellExecuteExW(&info);
  });
}

}  // namespace morvellan::platform
