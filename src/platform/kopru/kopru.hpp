// The command bridge: how pages call the program's commands. Every page and frame gets the
// page-side object; its calls arrive as requests on the bridge scheme, whose Origin the engine
// sets, so the caller is known without trusting anything the page sends. The access check runs
// before a call reaches the program.
#pragma once

#include <string>
#include <string_view>

#include "platform/kopru/cagri.hpp"
#include "platform/kopru/erisim.hpp"

namespace morvellan::platform {

class Kabuk;

inline constexpr std::string_view kopru_semasi = "morvellan-kopru";
// The shell's own command that pages may call: the running version.
inline constexpr std::string_view surum_komutu = "uygulama:surum";

struct KopruAyarlari {
  ErisimTablosu erisim;
  std::string surum;
  KomutIsleyicisi isleyici;  // the program's commands; called on the UI thread
};

// Registers the bridge scheme on the shell's web context and puts the page scripts into every
// window's pages. Called once before the shell runs.
void kopruyu_kur(Kabuk& kabuk, KopruAyarlari ayarlar);

}  // namespace morvellan::platform
