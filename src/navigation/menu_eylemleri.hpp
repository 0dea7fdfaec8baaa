// The menu-event handler: what each item of the application menu does, and the decisions it
// rests on (which action an identifier asks for, which window it acts on, which address).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adres.hpp"
#include "platform/uygulama.hpp"

namespace morvellan {

enum class MenuEylemTuru {
  // need no window
  site,
  destek,
  guncelleme,
  yeni_pencere,
  // act on the target window
  betik,
  tarayicida_ac,
  buyut,
  kucult,
  gercek,
  git,
  hicbiri,
};

struct MenuEylemi {
  MenuEylemTuru tur = MenuEylemTuru::hicbiri;
  std::string_view metin;  // the script to run (betik) or the panel path (git)
};

// Reads an identifier, compared byte for byte.
MenuEylemi menu_eylemi_coz(std::string_view kimlik);

// The panel origin text directly followed by `yol`, parsed.
std::optional<platform::Adres> panel_adresi(std::string_view yol);

// What "tarayicida_ac" opens: the address the window shows when it is a panel page, else the
// panel origin. `gorunen` is empty when the web view can't tell its address.
std::string tarayicida_acilacak(const std::optional<std::string>& gorunen);

// The window a page action works on: the first that reports the keyboard focus (a failed answer
// counts as no), else the one labelled "main", else none.
template <class P>
std::optional<P> hedef_pencere_sec(const std::vector<P>& pencereler) {
  for (const auto& p : pencereler) {
    auto odakta = p.odakta_mi();
    if (odakta && *odakta) return p;
  }
  for (const auto& p : pencereler)
    if (p.etiket() == "main") return p;
  return std::nullopt;
}

// The application's menu-event handler; runs on the UI thread and never waits.
void menu_olayini_isle(platform::Uygulama uygulama, std::string_view kimlik);

}  // namespace morvellan
