// Installing the Linux package: the install tree is replaced as a whole by the verified
// package, swapped in atomically, the old tree kept beside it until the new version has started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/hata.hpp"

namespace morvellan::platform {

struct KurulumYeri {
  std::filesystem::path kok;              // <prefix>
  std::filesystem::path calistirilabilir;  // <prefix>/bin/<name>
};

// <prefix>/bin/<name> gives <prefix>; anything else is not an install tree of ours.
Sonuc<KurulumYeri> kurulum_yeri(const std::filesystem::path& calistirilabilir);
// From /proc/self/exe.
Sonuc<KurulumYeri> kurulum_yeri_bul();

// Where the previous tree waits for the next start: <prefix>.eski
std::filesystem::path eski_kurulum_yolu(const KurulumYeri& yer);

// Unpacks `paket` beside the install tree, checks it, and swaps it in. The package must already
// be verified. At every moment <prefix> holds a complete tree, the old or the new one.
Sonuc<> paketi_kur(std::span<const std::uint8_t> paket, const KurulumYeri& yer);

// Removes the previous tree and unpacking folders an interrupted install left behind.
void eski_kurulumu_temizle(const KurulumYeri& yer);

}  // namespace morvellan::platform
