/*
 * Keeps window placements in a map keyed by label and converts that map to and from JSON text.
 * yukle reads the file through coz, bul and guncelle work on the map in memory, and kaydet writes
 * it out through yaz. Reading is tolerant: a bad entry is skipped without losing the others.
 */
#include "platform/pencere_yerlesimi.hpp"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "platform/gnesne.hpp"

namespace morvellan::platform {
namespace {

constexpr int kSinir = 100000;  // no real screen is this large: anything beyond is corrupt

bool makul(int v) { return v > -kSinir && v < kSinir; }

}  // namespace

std::map<std::string, PencereDurumu> PencereYerlesimi::coz(const std::string& metin) {
  std::map<std::string, PencereDurumu> sonuc;
  auto json = nlohmann::json::parse(metin, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return sonuc;
  for (auto& [etiket, girdi] : json.items()) {
    if (!girdi.is_object()) continue;
    auto tamsayi = [&](const char* ad) -> std::optional<int> {
      auto it = girdi.find(ad);
      if (it == girdi.end() || !it->is_number_integer()) return std::nullopt;
      auto v = it->get<long long>();
      // Clamping comes before the narrowing, so 5000000000 becomes 100000, which makul rejects,
      // and doesn't wrap into a plausible int. The limits themselves are excluded: 99999 passes.
      if (!makul(static_cast<int>(std::clamp<long long>(v, -kSinir, kSinir)))) return std::nullopt;
      return static_cast<int>(v);
    };
    auto mantiksal = [&](const char* ad, bool varsayilan) {
      auto it = girdi.find(ad);
      return it != girdi.end() && it->is_boolean() ? it->get<bool>() : varsayilan;
    };
    auto g = tamsayi("genislik"), y = tamsayi("yukseklik");
    // Size is the one required part. Other missing or mistyped fields fall back to their defaults.
    if (!g || !y || *g <= 0 || *y <= 0) continue;
    PencereDurumu d;
    d.genislik = *g;
    d.yukseklik = *y;
    auto x = tamsayi("x"), yy = tamsayi("y");
    // A position counts only with both coordinates. Negative ones are valid, as on a monitor left
    // of the primary.
    if (x && yy) d.konum = std::pair{*x, *yy};
    d.buyutulmus = mantiksal("buyutulmus", false);
    d.gorunur = mantiksal("gorunur", true);
    d.cerceveli = mantiksal("cerceveli", true);
    d.tam_ekran = mantiksal("tam_ekran", false);
    sonuc[etiket] = d;
  }
  return sonuc;
}

std::string PencereYerlesimi::yaz(const std::map<std::string, PencereDurumu>& durumlar) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [etiket, d] : durumlar) {
    nlohmann::json girdi = {{"genislik", d.genislik},     {"yukseklik", d.yukseklik},
                            {"buyutulmus", d.buyutulmus}, {"gorunur", d.gorunur},
                            {"cerceveli", d.cerceveli},   {"tam_ekran", d.tam_ekran}};
    // Without a position the keys are left out, which coz reads back as none.
    if (d.konum) {
      girdi["x"] = d.konum->first;
      girdi["y"] = d.konum->second;
    }
    json[etiket] = std::move(girdi);
  }
  return json.dump(2) + "\n";
}

// Replaces the whole map, so it belongs before the first guncelle. If the file can't be read, the
// map stays as it is.
void PencereYerlesimi::yukle() {
  gchar* icerik = nullptr;
  gsize uzunluk = 0;
  if (!g_file_get_contents(dosya_.c_str(), &icerik, &uzunluk, nullptr)) return;
  GMetin sahip(icerik);
  durumlar_ = coz(std::string(icerik, uzunluk));
}

bool PencereYerlesimi::kaydet() const {
  // The folder may not exist on a first start. An existing one counts as success and keeps its
  // permissions.
  GMetin klasor(g_path_get_dirname(dosya_.c_str()));
  if (g_mkdir_with_parents(klasor.get(), 0700) != 0) return false;
  auto metin = yaz(durumlar_);
  // g_file_set_contents writes a temporary file, syncs it and renames it over the old one.
  return g_file_set_contents(dosya_.c_str(), metin.data(), static_cast<gssize>(metin.size()), nullptr);
}

std::optional<PencereDurumu> PencereYerlesimi::bul(const std::string& etiket) const {
  auto it = durumlar_.find(etiket);
  if (it == durumlar_.end()) return std::nullopt;
  return it->second;
}

}  // namespace morvellan::platform
