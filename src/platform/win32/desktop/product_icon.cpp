#include "platform/desktop/product_icon.hpp"

#include <windows.h>

#include <vector>

#include "platform/core/ui_thread.hpp"
#include "platform/desktop/png.hpp"
#include "win32/desktop/alpha_icon.hpp"
#include "win32/desktop/product_icons.hpp"
#include "win32/desktop/taskbar_badge.hpp"
#include "win32/shell/shell_win32.hpp"

namespace morvellan::platform {
namespace {

struct Icons {
  HICON big = nullptr;
  HICON small = nullptr;
};

Icons& icons() {
  static Icons set;
  return set;
}

// The smallest image at least `side` across, else the largest.
const Image* fitting(const std::vector<Image>& images, int side) {
  const Image* best = nullptr;
  for (const auto& image : images) {
    if (!best) {
      best = &image;
    } else if (image.width >= side) {
      if (best->width < side || image.width < best->width) best = &image;
    } else if (best->width < side && image.width > best->width) {
      best = &image;
    }
  }
  return best;
}

void apply(HWND hwnd) {
  const auto& set = icons();
  if (!set.big) return;
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(set.big));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(set.small));
  // The class's icons serve what asks the class rather than the window (the taskbar at times).
  SetClassLongPtrW(hwnd, GCLP_HICON, reinterpret_cast<LONG_PTR>(set.big));
  SetClassLongPtrW(hwnd, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(set.small));
}

}  // namespace

HICON product_icon(bool small) { return small ? icons().small : icons().big; }

Result<> set_default_icon(std::span<const std::span<const std::uint8_t>> pngs) {
  assert_ui_thread();
  std::vector<Image> images;
  for (auto png : pngs) {
    auto image = decode_png(png);
    if (!image) return std::unexpected(image.error());
    images.push_back(std::move(*image));
  }
  if (images.empty()) return error("simge görüntüsü yok");
  auto big = create_alpha_icon(*fitting(images, GetSystemMetrics(SM_CXICON)));
  if (!big) return std::unexpected(big.error());
  auto small = create_alpha_icon(*fitting(images, GetSystemMetrics(SM_CXSMICON)));
  if (!small) {
    DestroyIcon(*big);
    return std::unexpected(small.error());
  }
  // Windows keep the handles they were given: the icons live as long as the process.
  icons() = Icons{*big, *small};
  return {};
}

void install_default_icon(Shell& shell, std::span<const std::span<const std::uint8_t>> pngs) {
  add_window_hook(shell, [pngs, tried = false](const App&, const Window&, HWND hwnd) mutable {
    if (!tried) {
      tried = true;
      // On the UI thread before the first window shows (the shell isn't running yet above).
      install_taskbar_badge();
      (void)set_default_icon(pngs);
    }
    apply(hwnd);
  });
}

}  // namespace morvellan::platform
