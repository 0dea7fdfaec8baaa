/*
 * Finds the handler for a bridge call by comparing the call's name with a fixed table, and gives
 * the call over to the first match.
 */
#include "bridge/komut_dagitici.hpp"

#include <array>
#include <utility>

#include "bridge/bildir.hpp"
#include "bridge/pencere.hpp"
#include "bridge/rozet.hpp"
#include "bridge/tarayici.hpp"

namespace morvellan {
namespace {

using KomutGovdesi = void (*)(platform::KomutCagrisi);

constexpr std::array<std::pair<std::string_view, KomutGovdesi>, 4> komutlar{{
    {"bildir", bildir_komutu},
    {"rozet", rozet_komutu},
    {"pencere", pencere_komutu},
    {"tarayici", tarayici_komutu},
}};

}  // namespace

bool komutu_dagit(platform::KomutCagrisi cagri) {
  for (const auto& [ad, govde] : komutlar) {
    if (cagri.ad == ad) {
      govde(std::move(cagri));
      return true;
    }
  }
  // No name matched: the call has not been moved on, and nothing here has answered it.
  return false;
}

}  // namespace morvellan
