/*
 * Turns a menu identifier into an action and carries it out. menu_olayini_isle has menu_eylemi_coz
 * read the identifier, finishes the actions that need no window, and only then picks a target
 * window for the rest. Hosts and the support address come from the compiled-in record, while zoom
 * levels go through the Yakinlik state held by the application.
 */
#include "navigation/menu_eylemleri.hpp"

#include <array>
#include <utility>

#include "navigation/panel_adresi.hpp"
#include "navigation/yakinlik.hpp"
#include "shell/panel_penceresi.hpp"
#include "update/guncelleme.hpp"
#include "yapilandirma_kaydi.hpp"

namespace morvellan {
namespace {

constexpr std::string_view kGitOneki = "git:";
constexpr double kYakinlikAdimi = 0.1;

// The search-focus script is a contract with the panel: it marks its search field "data-search".
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kBetikler{{
    {"ara", "(function(){var s=document.querySelector('[data-search]');if(s){s.focus();s.select();}})()"},
    {"yenile", "location.reload()"},
    {"geri", "history.back()"},
    {"ileri", "history.forward()"},
}};

}  // namespace

// Whole names are tried first, then the "git:" prefix: "git:/policeler" gives git with
// "/policeler", and a bare "git:" gives git with an empty path, which means the panel origin
// itself. Anything else, empty text included, gives hicbiri. A path is a view into `kimlik`, so
// the result must not outlive that text.
MenuEylemi menu_eylemi_coz(std::string_view kimlik) {
  using enum MenuEylemTuru;
  if (kimlik == "site") return {site, {}};
  if (kimlik == "destek") return {destek, {}};
  if (kimlik == "guncelleme") return {guncelleme, {}};
  if (kimlik == "yeni_pencere") return {yeni_pencere, {}};
  for (auto [ad, metin] : kBetikler)
    if (kimlik == ad) return {betik, metin};
  if (kimlik == "tarayicida_ac") return {tarayicida_ac, {}};
  if (kimlik == "buyut") return {buyut, {}};
  if (kimlik == "kucult") return {kucult, {}};
  if (kimlik == "gercek") return {gercek, {}};
  if (kimlik.starts_with(kGitOneki)) return {git, kimlik.substr(kGitOneki.size())};
  return {hicbiri, {}};
}

// The path has to bring its own leading "/", or it would be read as part of the host or port.
std::optional<platform::Adres> panel_adresi(std::string_view yol) {
  std::string metin(kayit::panel_kokeni);
  metin += yol;
  return platform::adres_coz(metin);
}

// A panel page is returned as the parser serialises it, not as the web view wrote it. An absent,
// unparsable or foreign address falls back to the origin.
std::string tarayicida_acilacak(const std::optional<std::string>& gorunen) {
  if (gorunen)
    if (auto adres = platform::adres_coz(*gorunen); adres && panel_sayfasi_mi(*adres))
      return std::string(adres->href());
  return std::string(kayit::panel_kokeni);
}

void menu_olayini_isle(platform::Uygulama uygulama, std::string_view kimlik) {
  using enum MenuEylemTuru;
  auto eylem = menu_eylemi_coz(kimlik);

  // These cases return before a window is looked for, so they work with no window open. The rest,
  // hicbiri among them, go on to the second switch, where hicbiri matches no case and does
  // nothing.
  switch (eylem.tur) {
    case site:
      disarida_ac("https://" + std::string(kayit::web_sitesi_host));
      return;
    case destek:
      disarida_ac("mailto:" + std::string(kayit::destek_eposta));
      return;
    case guncelleme:
      kullanici_guncelleme_denetimi_baslat(uygulama);
      return;
    case yeni_pencere:
      if (auto adres = panel_adresi("/")) (void)yeni_pencere_ac(uygulama, *adres);
      return;
    default:
      break;
  }

  auto hedef = hedef_pencere_sec(uygulama.pencereler());
  if (!hedef) return;
  // Every failure below (closed window, web view that refuses) is dropped, as for any cosmetic
  // action.
  switch (eylem.tur) {
    case betik:
      (void)hedef->betik_calistir(std::string(eylem.metin));
      break;
    case tarayicida_ac: {
      auto gorunen = hedef->adres();
      disarida_ac(tarayicida_acilacak(gorunen ? std::optional(*gorunen) : std::nullopt));
      break;
    }
    // Both directions share one step and differ in sign: +0.1 for buyut, -0.1 for kucult.
    case buyut:
    case kucult:
      uygulama.durum<Yakinlik>().adim(hedef->etiket(), eylem.tur == buyut ? kYakinlikAdimi : -kYakinlikAdimi,
                                      [&](double oran) { (void)hedef->yakinlik_ayarla(oran); });
      break;
    case gercek:
      uygulama.durum<Yakinlik>().sifirla(hedef->etiket(), [&](double oran) { (void)hedef->yakinlik_ayarla(oran); });
      break;
    case git:
      // The serialised address is what the window gets; if parsing fails, it isn't brought forward
      // either.
      if (auto adres = panel_adresi(eylem.metin)) {
        (void)hedef->git(std::string(adres->href()));
        (void)hedef->goster();
        (void)hedef->odakla();
      }
      break;
    default:
      break;
  }
}

}  // namespace morvellan
