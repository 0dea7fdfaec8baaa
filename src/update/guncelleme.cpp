/*
 * Runs update checks against the real platform services. Scheduled checks come from a detached
 * thread that posts each one to the task pool and waits for it; user checks are posted without
 * waiting. Both end up in the two-argument guncelleme_denetimi, which wires the adapters below
 * into the four-argument one and hands it the one flag they share. A client must install before it
 * restarts, since the restart uses the path that the install stored.
 */
#include "update/guncelleme.hpp"

#include <atomic>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>

#include "platform/diyalog.hpp"
#include "platform/gorev_havuzu.hpp"
#include "platform/guncelleme/istemci.hpp"
#include "platform/guncelleme/kurulum.hpp"
#include "platform/guncelleme/yeniden_baslat.hpp"
#include "platform/olumcul.hpp"
#include "update/guncelleme_denetimi.hpp"
#include "update/guncelleme_zamanlayici.hpp"
#include "yapilandirma_kaydi.hpp"

namespace morvellan {
namespace {

using platform::Sonuc;

// The check-running flag: at most one update check at a time, of either mode.
std::atomic<bool> denetim_calisiyor{false};

class GercekKaynak final : public GuncellemeKaynagi {
 public:
  GercekKaynak(platform::Uygulama uygulama, platform::GuncellemeIstemcisi istemci)
      : uygulama_(std::move(uygulama)), istemci_(std::move(istemci)) {}

  Sonuc<std::optional<platform::Guncelleme>> denetle() override { return istemci_.denetle(); }

  Sonuc<> indir_ve_kur(const platform::Guncelleme& guncelleme) override {
    auto yol = istemci_.indir_ve_kur(guncelleme, [](std::size_t) {}, [] {});
    if (!yol) return std::unexpected(yol.error());
    // Kept for yeniden_baslat; a failed install returns above and leaves the earlier value, empty
    // at first, in place.
    yeni_ = *yol;
    return {};
  }

  Sonuc<> yeniden_baslat() override { return platform::yeniden_baslat(uygulama_, yeni_); }

 private:
  platform::Uygulama uygulama_;
  platform::GuncellemeIstemcisi istemci_;
  std::filesystem::path yeni_;
};

class GercekKurucu final : public GuncellemeKurucusu {
 public:
  explicit GercekKurucu(platform::Uygulama uygulama) : uygulama_(std::move(uygulama)) {}

  Sonuc<std::unique_ptr<GuncellemeKaynagi>> istemci_al() override {
    platform::GuncellemeAyarlari ayarlar;
    ayarlar.adres = kayit::guncelleme_adresi;
    ayarlar.acik_anahtar = kayit::guncelleme_acik_anahtari;
    ayarlar.calisan_surum = kayit::surum;
    ayarlar.guven.test_sertifikasi = kayit::test_sertifikasi;
    ayarlar.guven.hostlar.emplace_back(kayit::panel_host);
    // The host of the update address joins the panel host if one can be extracted; it has to be
    // read before ayarlar is moved below.
    if (auto host = platform::adres_hostu(ayarlar.adres)) ayarlar.guven.hostlar.push_back(*host);
    auto istemci = platform::GuncellemeIstemcisi::olustur(std::move(ayarlar));
    if (!istemci) return std::unexpected(istemci.error());
    return std::make_unique<GercekKaynak>(uygulama_, std::move(*istemci));
  }

 private:
  platform::Uygulama uygulama_;
};

class GercekDiyaloglar final : public Diyaloglar {
 public:
  void goster(platform::DiyalogIstegi istek) override { platform::diyalog_goster(std::move(istek)); }
  bool goster_ve_bekle(platform::DiyalogIstegi istek) override {
    return platform::diyalog_goster_ve_bekle(std::move(istek));
  }
};

}  // namespace

void guncelleme_denetimi(platform::Uygulama uygulama, bool kullanici_istedi) {
  GercekKurucu kurucu(std::move(uygulama));
  GercekDiyaloglar diyaloglar;
  // With surum_ana 3 and surum_ara 1 the short version is "3.1".
  DenetimBilgileri bilgiler{kullanici_istedi,
                            std::to_string(kayit::surum_ana) + "." + std::to_string(kayit::surum_ara),
                            std::string(kayit::web_sitesi_host)};
  guncelleme_denetimi(kurucu, diyaloglar, bilgiler, denetim_calisiyor);
}

void kullanici_guncelleme_denetimi_baslat(platform::Uygulama uygulama) {
  // The task holds its own uygulama because it can run after this function has returned.
  platform::GorevHavuzu::ortak().gonder([uygulama = std::move(uygulama)] { guncelleme_denetimi(uygulama, true); });
}

void guncelleme_is_parcacigini_baslat(platform::Uygulama uygulama) {
  try {
    std::thread([uygulama = std::move(uygulama)] {
      // The previous version is kept until this one has started; it has.
      if (auto yer = platform::kurulum_yeri_bul()) platform::eski_kurulumu_temizle(*yer);
      zamanlanmis_denetimler(
          [](std::chrono::seconds sure) {
            // This sleep always reports true, so the loop in zamanlanmis_denetimler is never told
            // to stop, and the thread is detached rather than joined.
            std::this_thread::sleep_for(sure);
            return true;
          },
          [&uygulama] {
            // One scheduled check to its end, run on the async runtime.
            std::promise<void> bitti;
            auto bekle = bitti.get_future();
            platform::GorevHavuzu::ortak().gonder([&] {
              guncelleme_denetimi(uygulama, false);
              bitti.set_value();
            });
            // Holds the thread until the check has ended, so the next pause counts from there. The
            // task also borrows bitti by reference, which an earlier return would leave dangling.
            bekle.wait();
          });
    }).detach();
  } catch (const std::system_error& e) {
    // Reached when the thread can't be created; what the lambda does runs on the new thread,
    // outside this try.
    platform::olumcul_cikis(std::string("Güncelleme denetimi iş parçacığı başlatılamadı: ") + e.what());
  }
}

}  // namespace morvellan
