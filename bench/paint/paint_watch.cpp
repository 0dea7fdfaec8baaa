// Watches a few pixels of an X screen and prints when each of the given colours first covers
// them all: how the benchmarks see a window's first paint the same way for every program.
//
//   morvellan_paint_watch --x X --y Y[,Y…] --color RRGGBB [--color RRGGBB…] [--seconds S]
//
// Prints "ready" once it reads the screen, then "<index> <wall clock ns>" for each colour when
// every point first shows it (±1 per channel). Ends when all colours were seen or time is up.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

long long wall_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool near(unsigned long pixel, unsigned long color) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = static_cast<int>((pixel >> shift) & 0xff), b = static_cast<int>((color >> shift) & 0xff);
    if (std::abs(a - b) > 1) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int x = -1;
  std::vector<int> ys;
  std::vector<unsigned long> colors;
  double seconds = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--x") {
      x = std::atoi(value.c_str());
    } else if (name == "--y") {
      for (size_t start = 0; start <= value.size();) {
        size_t last = value.find(',', start);
        if (last == std::string::npos) last = value.size();
        ys.push_back(std::atoi(value.substr(start, last - start).c_str()));
        start = last + 1;
      }
    } else if (name == "--color") {
      colors.push_back(std::strtoul(value.c_str(), nullptr, 16));
    } else if (name == "--seconds") {
      seconds = std::atof(value.c_str());
    } else {
      std::fprintf(stderr, "unknown option: %s\n", name.c_str());
      return 2;
    }
  }
  if (x < 0 || ys.empty() || colors.empty()) {
    std::fprintf(stderr, "usage: %s --x X --y Y[,Y…] --color RRGGBB…\n", argv[0]);
    return 2;
  }

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  auto [lowest, max_y] = std::minmax_element(ys.begin(), ys.end());
  int top = *lowest, height = *max_y - *lowest + 1;

  std::vector<bool> seen(colors.size(), false);
  size_t remaining = colors.size();
  std::printf("ready\n");
  std::fflush(stdout);
  auto last = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (remaining > 0 && std::chrono::steady_clock::now() < last) {
    XImage* image = XGetImage(display, root, x, top, 1, static_cast<unsigned>(height), AllPlanes, ZPixmap);
    long long timestamp = wall_clock_ns();
    if (image) {
      for (size_t r = 0; r < colors.size(); ++r) {
        if (seen[r]) continue;
        bool all = std::all_of(ys.begin(), ys.end(),
                               [&](int y) { return near(XGetPixel(image, 0, y - top), colors[r]); });
        if (all) {
          seen[r] = true;
          --remaining;
          std::printf("%zu %lld\n", r, timestamp);
          std::fflush(stdout);
        }
      }
      XDestroyImage(image);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  XCloseDisplay(display);
  return remaining == 0 ? 0 : 3;
}
