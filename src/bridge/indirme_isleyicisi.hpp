// The download handler of every panel window: a free name in the Downloads folder for each
// download, and a notification for each one that completes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/indirme_adi.hpp"
#include "platform/pencere.hpp"
#include "platform/uygulama.hpp"

namespace morvellan {

inline constexpr std::string_view kIndirmeBildirimBasligi = "İndirme tamamlandı";
inline constexpr std::string_view kIndirmeBildirimEki = " İndirilenler klasörüne kaydedildi.";
inline constexpr std::string_view kAdsizDosya = "Dosya";

// What the handler asks of the system. Tests stand in for any part of it.
struct IndirmeOrtami {
  std::function<std::optional<std::string>()> indirilenler_klasoru;
  YolDoluMu dolu_mu;
  // A mark no earlier name holds, for when every numbered name is taken.
  std::function<std::string()> benzersiz_ek;
  std::function<void(const std::string& baslik, const std::string& govde)> bildir;
};

// The real system: the XDG Downloads folder, the file system, the notification service.
IndirmeOrtami gercek_indirme_ortami(platform::Uygulama uygulama);

// "YYYYMMDD-HHMMSS-" and 32 random bits in hex.
std::string zaman_ve_rastgele_ek();

class IndirmeIsleyicisi {
 public:
  explicit IndirmeIsleyicisi(IndirmeOrtami ortam) : ortam_(std::move(ortam)) {}

  // The destination for a requested download; nothing keeps the proposed one (no Downloads
  // folder). The download always goes on.
  std::optional<std::string> istendi(const platform::IndirmeIstegi& istek) const;
  // Announces a download that completed; a failed or cancelled one is passed over in silence.
  void bitti(const platform::IndirmeSonucu& sonuc) const;

 private:
  IndirmeOrtami ortam_;
};

// Attaches the handler, over the real system, to a window's handlers.
void indirme_isleyicisini_bagla(platform::PencereIsleyicileri& isleyiciler, platform::Uygulama uygulama);

}  // namespace morvellan
