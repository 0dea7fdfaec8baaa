// The embedded configuration: built once at start from the record compiled into the program.
#pragma once

#include <string>

#include "platform/uygulama.hpp"

namespace morvellan {

struct PaketBilgisi {
  std::string ad;
  std::string surum;
  unsigned surum_ana = 0, surum_ara = 0, surum_yama = 0;
  std::string yazarlar;
  std::string aciklama;
  std::string paket_adi;
};

struct Yapilandirma {
  platform::KabukAyarlari kabuk;
  PaketBilgisi paket;
};

// Assembles the record from the compiled-in constants. A constant that doesn't hold is a broken
// assumption and ends the program.
Yapilandirma yapilandirmayi_kur();

}  // namespace morvellan
