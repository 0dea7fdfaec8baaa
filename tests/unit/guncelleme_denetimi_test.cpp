/*
 * Drives guncelleme_denetimi with a fake installer, update source and dialogs that share one
 * Senaryo, which holds the scripted answers and records what was asked. A table fixes, for checks
 * started by the user and by the schedule, which boxes appear, what is installed and how the
 * running flag ends. Further tests overlap checks with latches, so the order is forced and not a
 * matter of timing, and show that the flag admits one check at a time. The schedule runs on a fake
 * clock, with no real waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "update/guncelleme_denetimi.hpp"
#include "update/guncelleme_zamanlayici.hpp"

namespace {

using morvellan::DenetimBilgileri;
using morvellan::Diyaloglar;
using morvellan::GuncellemeKaynagi;
using morvellan::GuncellemeKurucusu;
using morvellan::platform::DiyalogDugmeleri;
using morvellan::platform::DiyalogIstegi;
using morvellan::platform::DiyalogTuru;
using morvellan::platform::Guncelleme;
using morvellan::platform::hata;
using morvellan::platform::Sonuc;

// What the stand-ins answer and what they saw.
struct Senaryo {
  // When set, istemci_al fails with this text and no update source is created.
  std::optional<std::string> istemci_hatasi;
  // The default is a successful check that found nothing, so an untouched Senaryo means "up to
  // date".
  Sonuc<std::optional<Guncelleme>> denetim = std::optional<Guncelleme>();
  bool onay = false;
  // Makes the confirmation box throw, as when it can't be opened.
  bool onay_firlatir = false;
  Sonuc<> kurulum = {};
  Sonuc<> yeniden = {};

  // Plain counters without the mutex: the tests read them after the check has returned, after a
  // join, or after a latch that orders the threads.
  int istemci_istendi = 0, denetlendi = 0, kuruldu = 0, yeniden_baslatildi = 0;
  std::optional<std::string> kurulan_surum;
  std::vector<DiyalogIstegi> gosterilen, sorulan;
  std::thread::id soran_is_parcacigi;
  // Guards the dialog records, which are written on whichever thread shows the box.
  std::mutex kilit;
};

// Answers with copies from the Senaryo and keeps only a reference to it, so the records outlive
// this object.
class SahteKaynak : public GuncellemeKaynagi {
 public:
  explicit SahteKaynak(Senaryo& s) : s_(s) {}
  Sonuc<std::optional<Guncelleme>> denetle() override {
    ++s_.denetlendi;
    return s_.denetim;
  }
  Sonuc<> indir_ve_kur(const Guncelleme& g) override {
    ++s_.kuruldu;
    // Kept so the test can tell that the release installed is the one that was offered.
    s_.kurulan_surum = g.surum;
    return s_.kurulum;
  }
  Sonuc<> yeniden_baslat() override {
    ++s_.yeniden_baslatildi;
    return s_.yeniden;
  }

 private:
  Senaryo& s_;
};

class SahteKurucu : public GuncellemeKurucusu {
 public:
  explicit SahteKurucu(Senaryo& s) : s_(s) {}
  Sonuc<std::unique_ptr<GuncellemeKaynagi>> istemci_al() override {
    ++s_.istemci_istendi;
    if (s_.istemci_hatasi) return hata(*s_.istemci_hatasi);
    // Each call gives the caller a new source to own; the counts stay in the shared Senaryo.
    return std::make_unique<SahteKaynak>(s_);
  }

 private:
  Senaryo& s_;
};

class SahteDiyaloglar : public Diyaloglar {
 public:
  explicit SahteDiyaloglar(Senaryo& s) : s_(s) {}
  void goster(DiyalogIstegi istek) override {
    std::lock_guard k(s_.kilit);
    s_.gosterilen.push_back(std::move(istek));
  }
  bool goster_ve_bekle(DiyalogIstegi istek) override {
    std::lock_guard k(s_.kilit);
    // Noted so the table test can check that the wait did not happen on the caller's thread.
    s_.soran_is_parcacigi = std::this_thread::get_id();
    s_.sorulan.push_back(std::move(istek));
    // Thrown after the request is recorded, so a box that fails still counts as asked.
    if (s_.onay_firlatir) throw std::runtime_error("kutu açılamadı");
    return s_.onay;
  }

 private:
  Senaryo& s_;
};

Guncelleme surum_320() { return {"3.2.0", "notlar", "2025-01-01T00:00:00Z", "https://localhost/p.tar.gz", "imza"}; }

// The release is "3.2.0" but the box says 3.2: the user sees the shortened version.
const std::string onay_metni_32 =
    "Morvellan 3.2 yayında. Şimdi güncellensin mi?\n\nGüncelleme bir dakikadan kısa sürer; uygulama kendiliğinden "
    "yeniden açılır.";

DiyalogIstegi onay_kutusu_32() {
  return {"Güncelleme var", onay_metni_32, DiyalogTuru::bilgi, DiyalogDugmeleri{"Güncelle", "Sonra"}};
}

// The "3.1" is the version text handed over in DenetimBilgileri.
DiyalogIstegi guncel() {
  return {"Morvellan güncel", "En güncel sürümü kullanıyorsunuz (3.1).", DiyalogTuru::bilgi, std::nullopt};
}

// Fixed advice first, then a blank line and the error's own text.
DiyalogIstegi denetim_hatasi(const std::string& metin) {
  return {"Güncelleme denetlenemedi", "İnternet bağlantınızı denetleyip yeniden deneyin.\n\n" + metin,
          DiyalogTuru::uyari, std::nullopt};
}

// Also used for a failed restart, with that error's text in the middle; the site named is the one
// passed in DenetimBilgileri.
DiyalogIstegi kurulum_hatasi(const std::string& metin) {
  return {"Güncelleme yapılamadı",
          "Güncelleme kurulamadı: " + metin +
              "\n\nwww.ornek.com.tr adresinden kurulum dosyasını indirip kurabilirsiniz.",
          DiyalogTuru::hata, std::nullopt};
}

void kutu_ayni(const DiyalogIstegi& gercek, const DiyalogIstegi& beklenen) {
  EXPECT_EQ(gercek.baslik, beklenen.baslik);
  EXPECT_EQ(gercek.mesaj, beklenen.mesaj);
  EXPECT_EQ(gercek.tur, beklenen.tur);
  // Stops this helper when just one side has buttons, since the lines below dereference both.
  ASSERT_EQ(gercek.dugmeler.has_value(), beklenen.dugmeler.has_value());
  if (beklenen.dugmeler) {
    EXPECT_EQ(gercek.dugmeler->onay, beklenen.dugmeler->onay);
    EXPECT_EQ(gercek.dugmeler->ret, beklenen.dugmeler->ret);
  }
}

void kutular_ayni(const std::vector<DiyalogIstegi>& gercek, const std::vector<DiyalogIstegi>& beklenen) {
  // Unequal sizes end the helper here, which keeps the index loop within both vectors.
  ASSERT_EQ(gercek.size(), beklenen.size());
  for (std::size_t i = 0; i < gercek.size(); ++i) {
    // Adds the box's position to failure messages raised inside kutu_ayni.
    SCOPED_TRACE(i);
    kutu_ayni(gercek[i], beklenen[i]);
  }
}

// One row of the failure table, in one mode.
struct Satir {
  const char* ad;
  // True for a check the user asked for, false for a scheduled one.
  bool kullanici;
  // Sets the scripted answers before the check starts.
  std::function<void(Senaryo&)> hazirla;
  // The information and error boxes expected, in order; the confirmation box is covered by soruldu
  // instead.
  std::vector<DiyalogIstegi> gosterilen;
  bool soruldu;
  int kuruldu;
  int yeniden_baslatildi;
  // The running flag's value once the check is over; it stays true only in the rows where the
  // restart succeeded.
  bool bayrak_sonra;
};

void PrintTo(const Satir& satir, std::ostream* os) { *os << satir.ad; }

class DenetimAkisi : public testing::TestWithParam<Satir> {};

TEST_P(DenetimAkisi, FollowsTheTable) {
  const Satir& satir = GetParam();
  Senaryo s;
  satir.hazirla(s);
  SahteKurucu kurucu(s);
  SahteDiyaloglar diyaloglar(s);
  std::atomic<bool> calisiyor = false;

  // The call returns once the whole check is finished, the user's answer included, so the records
  // below are read without the lock.
  morvellan::guncelleme_denetimi(kurucu, diyaloglar, DenetimBilgileri{satir.kullanici, "3.1", "www.ornek.com.tr"},
                                 calisiyor);

  EXPECT_EQ(s.istemci_istendi, 1);
  kutular_ayni(s.gosterilen, satir.gosterilen);
  if (satir.soruldu) {
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(s.sorulan.size(), 1u);
    kutu_ayni(s.sorulan[0], onay_kutusu_32());
    // The box was waited for on another thread (the blocking pool), not the caller's.
    EXPECT_NE(s.soran_is_parcacigi, std::this_thread::get_id());
  } else {
    EXPECT_TRUE(s.sorulan.empty());
  }
  EXPECT_EQ(s.kuruldu, satir.kuruldu);
  // Without an install kurulan_surum stays empty, so there is nothing to compare.
  if (s.kuruldu) {
    EXPECT_EQ(s.kurulan_surum, "3.2.0");
  }
  EXPECT_EQ(s.yeniden_baslatildi, satir.yeniden_baslatildi);
  EXPECT_EQ(calisiyor.load(), satir.bayrak_sonra);
}

auto istemci_yok = [](Senaryo& s) { s.istemci_hatasi = "güncelleme anahtarı kullanılamıyor"; };
auto bildirim_okunamaz = [](Senaryo& s) { s.denetim = hata("güncelleme bildirimi geçerli JSON değil"); };
auto guncel_durum = [](Senaryo&) {};
// Leaves onay at false, so an offer on its own is a declined one; the cases below build on it.
auto teklif = [](Senaryo& s) { s.denetim = std::optional<Guncelleme>(surum_320()); };
auto reddedilen = [](Senaryo& s) { teklif(s); };
auto kurulamayan = [](Senaryo& s) {
  teklif(s);
  s.onay = true;
  s.kurulum = hata("paket imzası doğrulanamadı");
};
auto kurulan = [](Senaryo& s) {
  teklif(s);
  s.onay = true;
};
// Starts from the successful install and changes only the restart, so both calls are still
// counted.
auto baslatilamayan = [](Senaryo& s) {
  kurulan(s);
  s.yeniden = hata("yeni sürüm başlatılamadı");
};
auto kutusu_acilamayan = [](Senaryo& s) {
  teklif(s);
  s.onay = true;  // never seen: the waiting work fails
  s.onay_firlatir = true;
};

// Before an offer, failures and "up to date" show a box to a user and nothing in a scheduled
// check. Once the user has agreed, an install error is shown in both modes. A declined or failed
// confirmation ends quietly. In the last row the install and the restart were each tried once, yet
// the flag is cleared and the error shown, because the program is still running.
INSTANTIATE_TEST_SUITE_P(
    Tablo, DenetimAkisi,
    testing::Values(
        Satir{"IstemciYok_Kullanici", true, istemci_yok, {denetim_hatasi("güncelleme anahtarı kullanılamıyor")}, false, 0, 0, false},
        Satir{"IstemciYok_Zamanli", false, istemci_yok, {}, false, 0, 0, false},
        Satir{"BildirimOkunamaz_Kullanici", true, bildirim_okunamaz, {denetim_hatasi("güncelleme bildirimi geçerli JSON değil")}, false, 0, 0, false},
        Satir{"BildirimOkunamaz_Zamanli", false, bildirim_okunamaz, {}, false, 0, 0, false},
        Satir{"Guncel_Kullanici", true, guncel_durum, {guncel()}, false, 0, 0, false},
        Satir{"Guncel_Zamanli", false, guncel_durum, {}, false, 0, 0, false},
        Satir{"Reddedildi_Kullanici", true, reddedilen, {}, true, 0, 0, false},
        Satir{"Reddedildi_Zamanli", false, reddedilen, {}, true, 0, 0, false},
        Satir{"KutuAcilamadi_Kullanici", true, kutusu_acilamayan, {}, true, 0, 0, false},
        Satir{"KurulumHatasi_Kullanici", true, kurulamayan, {kurulum_hatasi("paket imzası doğrulanamadı")}, true, 1, 0, false},
        Satir{"KurulumHatasi_Zamanli", false, kurulamayan, {kurulum_hatasi("paket imzası doğrulanamadı")}, true, 1, 0, false},
        Satir{"Kuruldu_Kullanici", true, kurulan, {}, true, 1, 1, true},
        Satir{"Kuruldu_Zamanli", false, kurulan, {}, true, 1, 1, true},
        Satir{"YenidenBaslatilamadi_Zamanli", false, baslatilamayan, {kurulum_hatasi("yeni sürüm başlatılamadı")}, true, 1, 1, false}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

// Shows that a check started during another returns without asking for a client, showing a box or
// clearing the flag, and that a declined release doesn't block later checks.
TEST(DenetimBayragi, ACheckWhileOneRunsEndsAtOnce) {
  Senaryo s;
  s.denetim = std::optional<Guncelleme>(surum_320());
  SahteKurucu kurucu(s);
  std::atomic<bool> calisiyor = false;

  // The first check holds its confirmation box open until the second one has come and gone.
  std::latch soruldu(1), birak(1);
  struct BekleyenDiyaloglar : SahteDiyaloglar {
    BekleyenDiyaloglar(Senaryo& s, std::latch& soruldu, std::latch& birak)
        : SahteDiyaloglar(s), soruldu_(soruldu), birak_(birak) {}
    bool goster_ve_bekle(DiyalogIstegi istek) override {
      // The base call records the request and releases the mutex before the wait below; holding it
      // while waiting would deadlock with the test thread, which locks it before releasing the
      // latch.
      SahteDiyaloglar::goster_ve_bekle(std::move(istek));
      soruldu_.count_down();
      birak_.wait();
      return false;
    }
    std::latch& soruldu_;
    std::latch& birak_;
  } diyaloglar(s, soruldu, birak);

  // On its own thread, because this check can't return until birak is counted down.
  std::thread ilk([&] {
    morvellan::guncelleme_denetimi(kurucu, diyaloglar, DenetimBilgileri{false, "3.1", "w"}, calisiyor);
  });
  // Past this point the first check has its box open and so holds the flag.
  soruldu.wait();
  EXPECT_TRUE(calisiyor.load());
  // Runs on the test thread. A check that got past the flag would wait on birak, which this same
  // thread releases later, and the test would hang.
  morvellan::guncelleme_denetimi(kurucu, diyaloglar, DenetimBilgileri{true, "3.1", "w"}, calisiyor);
  {
    std::lock_guard k(s.kilit);
    EXPECT_EQ(s.istemci_istendi, 1);  // the second check asked nothing of the installer
    EXPECT_TRUE(s.gosterilen.empty());
    EXPECT_EQ(s.sorulan.size(), 1u);
  }
  EXPECT_TRUE(calisiyor.load());  // and left the running check's flag alone
  birak.count_down();
  ilk.join();
  EXPECT_FALSE(calisiyor.load());

  // Declined: the same release is offered again by the next check.
  s.onay = false;
  SahteDiyaloglar sade(s);
  morvellan::guncelleme_denetimi(kurucu, sade, DenetimBilgileri{true, "3.1", "w"}, calisiyor);
  EXPECT_EQ(s.istemci_istendi, 2);
  // One box from the first check and one from this one.
  ASSERT_EQ(s.sorulan.size(), 2u);
  kutu_ayni(s.sorulan[1], onay_kutusu_32());
}

// Here the flag is taken by nobody in the test, so a check that cleared it on its early exit would
// be caught.
TEST(DenetimBayragi, ATakenFlagIsLeftAsItIs) {
  Senaryo s;
  SahteKurucu kurucu(s);
  SahteDiyaloglar diyaloglar(s);
  std::atomic<bool> calisiyor = true;
  morvellan::guncelleme_denetimi(kurucu, diyaloglar, DenetimBilgileri{true, "3.1", "w"}, calisiyor);
  EXPECT_EQ(s.istemci_istendi, 0);
  EXPECT_TRUE(s.gosterilen.empty());
  EXPECT_TRUE(calisiyor.load());
}

TEST(DenetimBayragi, ManyQuickRequestsRunOneCheck) {
  Senaryo s;
  s.denetim = std::optional<Guncelleme>(surum_320());
  SahteKurucu kurucu(s);
  // The first check to ask holds its box open until every other request has ended; a check
  // that slipped past the flag would ask too (and is counted, not held).
  std::latch soruldu(1), birak(1);
  std::atomic<int> soran = 0;
  struct BekleyenDiyaloglar : SahteDiyaloglar {
    using SahteDiyaloglar::SahteDiyaloglar;
    // Pointers filled in after construction, since the inherited constructor takes just the
    // Senaryo.
    std::latch* soruldu;
    std::latch* birak;
    std::atomic<int>* soran;
    bool goster_ve_bekle(DiyalogIstegi istek) override {
      SahteDiyaloglar::goster_ve_bekle(std::move(istek));
      // fetch_add returns the old value, so exactly one caller sees 0 and counts the latch down; a
      // latch of 1 must not be counted down twice.
      if (soran->fetch_add(1) == 0) {
        soruldu->count_down();
        birak->wait();
      }
      return false;
    }
  } diyaloglar(s);
  diyaloglar.soruldu = &soruldu;
  diyaloglar.birak = &birak;
  diyaloglar.soran = &soran;
  std::atomic<bool> calisiyor = false;

  constexpr int istek_sayisi = 8;
  std::atomic<int> biten = 0;
  std::vector<std::thread> istekler;
  for (int i = 0; i < istek_sayisi; ++i)
    istekler.emplace_back([&] {
      morvellan::guncelleme_denetimi(kurucu, diyaloglar, DenetimBilgileri{true, "3.1", "w"}, calisiyor);
      ++biten;
    });
  // With one box open, the loop below waits until 7 of the 8 requests have ended, and only then is
  // the holder released. Released earlier, a slow request could find the flag free again and
  // rightly run a second check, which would spoil the count.
  soruldu.wait();
  while (biten.load() < istek_sayisi - 1) std::this_thread::yield();
  birak.count_down();
  for (auto& t : istekler) t.join();
  EXPECT_EQ(s.istemci_istendi, 1);
  EXPECT_EQ(soran.load(), 1);
  EXPECT_FALSE(calisiyor.load());
}

// ---- The update-check thread's schedule, on a clock of the test's own ----------------------

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Time moves only when the callbacks add to simdi, so hours pass without waiting.
struct SahteSaat {
  seconds simdi{0};
  std::vector<std::string> olaylar;
};

// Feeds the scheduler a fake sleep and a fake check, then compares the order of events, the
// lengths of the sleeps and the start times.
TEST(ZamanlanmisDenetim, EightSecondsThenSixHoursAfterTheEndOfEachCheck) {
  SahteSaat saat;
  // How long each check takes: at once, a confirmation box left open for an hour, five minutes.
  const std::vector<seconds> sureler = {seconds(0), hours(1), minutes(5), seconds(0)};
  std::vector<seconds> baslangiclar, uykular;
  std::size_t denetim = 0;

  morvellan::zamanlanmis_denetimler(
      [&](seconds sure) {
        uykular.push_back(sure);
        saat.olaylar.push_back("uyku");
        // A false return ends the schedule. With four durations the fifth sleep is the one
        // refused, which also keeps sureler from being read past its end.
        if (uykular.size() > sureler.size()) return false;
        saat.simdi += sure;
        return true;
      },
      [&] {
        saat.olaylar.push_back("denetim");
        baslangiclar.push_back(saat.simdi);
        // The check's own duration moves the clock, so a pause counted from the start of a check
        // would give different start times.
        saat.simdi += sureler[denetim++];
      });

  EXPECT_EQ(saat.olaylar, (std::vector<std::string>{"uyku", "denetim", "uyku", "denetim", "uyku", "denetim", "uyku",
                                                     "denetim", "uyku"}));
  EXPECT_EQ(uykular, (std::vector<seconds>{seconds(8), hours(6), hours(6), hours(6), hours(6)}));
  // The starts add up as 8 s; then 0 + 6 h; then 1 h + 6 h, making 13 h; then 5 min + 6 h, making
  // 19 h 5 min, each on top of the first 8 s.
  EXPECT_EQ(baslangiclar, (std::vector<seconds>{seconds(8), seconds(8) + hours(6), seconds(8) + hours(13),
                                                seconds(8) + hours(19) + minutes(5)}));
}

// If the very first sleep is cut short, the schedule ends without a single check.
TEST(ZamanlanmisDenetim, NoCheckBeforeTheFirstWait) {
  int denetim = 0;
  morvellan::zamanlanmis_denetimler([](seconds) { return false; }, [&] { ++denetim; });
  EXPECT_EQ(denetim, 0);
}

}  // namespace
