// Micro benchmarks of the client's own decisions: the download name with every numbered name
// taken, the navigation filter's verdict, and URL parsing over the URL Standard's test inputs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/indirme_isleyicisi.hpp"
#include "navigation/panel_adresi.hpp"
#include "platform/adres.hpp"
#include "platform/indirme_yeri.hpp"

namespace {

using namespace morvellan;
namespace fs = std::filesystem;

// ---- Download name -------------------------------------------------------------------------

// A Downloads folder that holds rapor.pdf and rapor (1).pdf … rapor (999).pdf.
struct DoluKlasor {
  fs::path yol;
  DoluKlasor() {
    char sablon[] = "/tmp/morvellan-mikro-XXXXXX";
    if (!mkdtemp(sablon)) std::abort();
    yol = sablon;
    std::ofstream(yol / "rapor.pdf");
    for (unsigned n = 1; n <= kEnBuyukNumara; ++n)
      std::ofstream(yol / ("rapor (" + std::to_string(n) + ").pdf"));
  }
  ~DoluKlasor() { fs::remove_all(yol); }
};

IndirmeOrtami ortam(const std::string& klasor, YolDoluMu dolu_mu) {
  return IndirmeOrtami{
      .indirilenler_klasoru = [klasor] { return std::optional<std::string>(klasor); },
      .dolu_mu = std::move(dolu_mu),
      .benzersiz_ek = zaman_ve_rastgele_ek,
      .bildir = [](const std::string&, const std::string&) {},
  };
}

const platform::IndirmeIstegi kIstek{.adres = "https://panel.localhost:47443/indir/rapor.pdf",
                                     .onerilen_hedef = "/tmp/rapor.pdf"};

// The whole decision on a real folder: 1000 existence checks on the file system, then the
// marked name.
void BM_indirme_adi_999_dolu_dosya_sistemi(benchmark::State& durum) {
  DoluKlasor klasor;
  IndirmeIsleyicisi isleyici(ortam(klasor.yol.string(), platform::yolda_bir_sey_var_mi));
  for (auto _ : durum) benchmark::DoNotOptimize(isleyici.istendi(kIstek));
}
BENCHMARK(BM_indirme_adi_999_dolu_dosya_sistemi)->Unit(benchmark::kMicrosecond);

// The same decision with the file system answered from memory: our own share of the cost.
void BM_indirme_adi_999_dolu_bellekte(benchmark::State& durum) {
  IndirmeIsleyicisi isleyici(ortam("/tmp/indirilenler", [](const std::string&) { return true; }));
  for (auto _ : durum) benchmark::DoNotOptimize(isleyici.istendi(kIstek));
}
BENCHMARK(BM_indirme_adi_999_dolu_bellekte)->Unit(benchmark::kMicrosecond);

// ---- Navigation filter -----------------------------------------------------------------------

// What panel windows navigate to: panel pages (most of it), the start page, and the addresses
// that leave for the desktop.
const char* const kGezinmeHedefleri[] = {
    "https://panel.localhost:47443/",
    "https://panel.localhost:47443/musteriler?ara=Ay%C5%9Fe",
    "https://panel.localhost:47443/policeler?durum=yaklasan",
    "morvellan://uygulama.invalid/index.html",
    "https://www.morvellan.com.tr/",
    "http://panel.localhost:47443/",
    "mailto:destek@morvellan.com.tr",
    "tel:+905324112018",
    "about:blank",
    "javascript:void(0)",
};

// The verdict alone, on addresses already parsed.
void BM_gezinme_karari(benchmark::State& durum) {
  std::vector<platform::Adres> hedefler;
  for (const char* h : kGezinmeHedefleri) hedefler.push_back(*platform::adres_coz(h));
  for (auto _ : durum)
    for (const auto& h : hedefler) benchmark::DoNotOptimize(gezinme_karari(h));
  durum.SetItemsProcessed(static_cast<int64_t>(durum.iterations() * hedefler.size()));
}
BENCHMARK(BM_gezinme_karari);

// What each navigation costs the window: parsing the engine's URI, then the verdict.
void BM_gezinme_cozumle_ve_karar(benchmark::State& durum) {
  for (auto _ : durum)
    for (const char* h : kGezinmeHedefleri) {
      auto adres = platform::adres_coz(h);
      benchmark::DoNotOptimize(adres ? gezinme_karari(*adres) : GezinmeSonucu::iptal_ve_disarida_ac);
    }
  durum.SetItemsProcessed(static_cast<int64_t>(durum.iterations() * std::size(kGezinmeHedefleri)));
}
BENCHMARK(BM_gezinme_cozumle_ve_karar);

// ---- URL parsing ---------------------------------------------------------------------------

struct UrlGirdisi {
  std::string girdi;
  std::optional<platform::Adres> taban;
  bool tabanli = false;
};

const std::vector<UrlGirdisi>& url_girdileri() {
  static const std::vector<UrlGirdisi> girdiler = [] {
    std::vector<UrlGirdisi> g;
    std::ifstream dosya(MORVELLAN_TESTDATA_DIR "/wpt-url/urltestdata.json");
    auto veri = nlohmann::json::parse(dosya);
    for (const auto& ornek : veri) {
      if (!ornek.is_object()) continue;  // comments
      UrlGirdisi u;
      u.girdi = ornek.at("input").get<std::string>();
      if (ornek.contains("base") && ornek["base"].is_string()) {
        u.tabanli = true;
        u.taban = platform::adres_coz(ornek["base"].get<std::string>());
        if (!u.taban) continue;  // an invalid base is a failure before parsing the input
      }
      g.push_back(std::move(u));
    }
    return g;
  }();
  return girdiler;
}

void BM_adres_coz_urltestdata(benchmark::State& durum) {
  const auto& girdiler = url_girdileri();
  for (auto _ : durum)
    for (const auto& u : girdiler) benchmark::DoNotOptimize(platform::adres_coz(u.girdi, u.taban ? &*u.taban : nullptr));
  durum.SetItemsProcessed(static_cast<int64_t>(durum.iterations() * girdiler.size()));
  durum.counters["girdi"] = static_cast<double>(girdiler.size());
}
BENCHMARK(BM_adres_coz_urltestdata)->Unit(benchmark::kMicrosecond);

void BM_adres_coz_panel_adresi(benchmark::State& durum) {
  for (auto _ : durum)
    benchmark::DoNotOptimize(platform::adres_coz("https://panel.localhost:47443/policeler?durum=yaklasan"));
}
BENCHMARK(BM_adres_coz_panel_adresi);

}  // namespace

BENCHMARK_MAIN();
