/*
 * Puts a badge on a window's taskbar button, or takes it away, through the shell's ITaskbarList3.
 * The icon made from the badge lives only for the call.
 */
#include "win32/desktop/taskbar_badge.hpp"

#include <shobjidl.h>

#include "platform/core/ui_thread.hpp"
#include "win32/core/com.hpp"
#include "win32/core/win_error.hpp"
#include "win32/desktop/alpha_icon.hpp"
#include "win32/desktop/com_scope.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {

Result<> set_taskbar_overlay(HWND hwnd, const Image* badge) {
  assert_ui_thread();
  if (!hwnd || !IsWindow(hwnd)) return error("rozet ayarlanamadı: pencere yok");
  // Stays null without a badge, and a null icon is what makes SetOverlayIcon clear the overlay.
  HICON icon = nullptr;
  if (badge) {
    auto made = create_alpha_icon(*badge);
    if (!made) return std::unexpected(made.error());
    icon = *made;
  }
  ComScope com(COINIT_APARTMENTTHREADED);
  ComPtr<ITaskbarList3> taskbar;
  // An unusable apartment becomes a failed result instead of an early return, so the icon is still
  // destroyed below.
  HRESULT hr = com.usable()
                   ? CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                      reinterpret_cast<void**>(taskbar.ReleaseAndGetAddressOf()))
                   : E_UNEXPECTED;
  // HrInit must succeed before any other method of the taskbar object is called.
  if (SUCCEEDED(hr)) hr = taskbar->HrInit();
  if (SUCCEEDED(hr)) hr = taskbar->SetOverlayIcon(hwnd, icon, nullptr);
  // The taskbar keeps a copy of the icon.
  if (icon) DestroyIcon(icon);
  if (FAILED(hr)) return std::unexpected(from_hresult(hr, "rozet ayarlanamadı"));
  return {};
}

void install_taskbar_badge() {
  set_taskbar_overlay(
      TaskbarOverlay([](HWND hwnd, const Image* badge) { return set_taskbar_overlay(hwnd, badge); }));
}

}  // namespace morvellan::platform
