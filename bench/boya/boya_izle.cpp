// Watches a few pixels of an X screen and prints when each of the given colours first covers
// them all: how the benchmarks see a window's first paint the same way for every program.
//
//   morvellan_boya_izle --x X --y Y[,Y…] --renk RRGGBB [--renk RRGGBB…] [--sure SANIYE]
//
// Prints "hazir" once it reads the screen, then "<index> <wall clock ns>" for each colour when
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

long long duvar_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool yakin(unsigned long piksel, unsigned long renk) {
  for (int kayma = 0; kayma <= 16; kayma += 8) {
    int a = static_cast<int>((piksel >> kayma) & 0xff), b = static_cast<int>((renk >> kayma) & 0xff);
    if (std::abs(a - b) > 1) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int x = -1;
  std::vector<int> ylar;
  std::vector<unsigned long> renkler;
  double sure = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string ad = argv[i], deger = argv[i + 1];
    if (ad == "--x") {
      x = std::atoi(deger.c_str());
    } else if (ad == "--y") {
      for (size_t bas = 0; bas <= deger.size();) {
        size_t son = deger.find(',', bas);
        if (son == std::string::npos) son = deger.size();
        ylar.push_back(std::atoi(deger.substr(bas, son - bas).c_str()));
        bas = son + 1;
      }
    } else if (ad == "--renk") {
      renkler.push_back(std::strtoul(deger.c_str(), nullptr, 16));
    } else if (ad == "--sure") {
      sure = std::atof(deger.c_str());
    } else {
      std::fprintf(stderr, "bilinmeyen seçenek: %s\n", ad.c_str());
      return 2;
    }
  }
  if (x < 0 || ylar.empty() || renkler.empty()) {
    std::fprintf(stderr, "kullanım: %s --x X --y Y[,Y…] --renk RRGGBB…\n", argv[0]);
    return 2;
  }

  Display* ekran = XOpenDisplay(nullptr);
  if (!ekran) {
    std::fprintf(stderr, "ekran açılamadı\n");
    return 1;
  }
  Window kok = DefaultRootWindow(ekran);
  auto [en_az, en_cok] = std::minmax_element(ylar.begin(), ylar.end());
  int ust = *en_az, yukseklik = *en_cok - *en_az + 1;

  std::vector<bool> goruldu(renkler.size(), false);
  size_t kalan = renkler.size();
  std::printf("hazir\n");
  std::fflush(stdout);
  auto son = std::chrono::steady_clock::now() + std::chrono::duration<double>(sure);
  while (kalan > 0 && std::chrono::steady_clock::now() < son) {
    XImage* resim = XGetImage(ekran, kok, x, ust, 1, static_cast<unsigned>(yukseklik), AllPlanes, ZPixmap);
    long long zaman = duvar_ns();
    if (resim) {
      for (size_t r = 0; r < renkler.size(); ++r) {
        if (goruldu[r]) continue;
        bool hepsi = std::all_of(ylar.begin(), ylar.end(),
                                 [&](int y) { return yakin(XGetPixel(resim, 0, y - ust), renkler[r]); });
        if (hepsi) {
          goruldu[r] = true;
          --kalan;
          std::printf("%zu %lld\n", r, zaman);
          std::fflush(stdout);
        }
      }
      XDestroyImage(resim);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  XCloseDisplay(ekran);
  return kalan == 0 ? 0 : 3;
}
