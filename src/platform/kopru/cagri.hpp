// A page's command call as the bridge hands it to the program, and the completion that answers it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/hata.hpp"
#include "platform/pencere.hpp"
#include "platform/uygulama.hpp"

namespace morvellan::platform {

// Answers one call exactly once, from any thread: a result (JSON) or an error text. Copies share
// the call; when the last copy goes without an answer, the call fails instead of hanging.
class Tamamlama {
 public:
  using Gonderici = std::function<void(Sonuc<nlohmann::json>)>;
  explicit Tamamlama(Gonderici gonderici);

  // Only the first answer counts; later ones are dropped.
  void tamamla(nlohmann::json deger) const;
  void hata_ver(std::string mesaj) const;
  bool tamamlandi() const;

 private:
  struct Durum;
  std::shared_ptr<Durum> durum_;
};

struct KomutCagrisi {
  std::string ad;
  nlohmann::json argumanlar;  // always a JSON object
  Uygulama uygulama;
  std::optional<Pencere> pencere;  // the window whose web view made the call
  Tamamlama tamamlama;
};

// The program's command handler: false declines the call (the name is not one of its commands),
// and the bridge answers it with its own error; true means the call is the handler's to answer.
using KomutIsleyicisi = std::function<bool(KomutCagrisi)>;

// The bridge's errors for a name nobody handles and for a call that ended without an answer.
std::string komut_bulunamadi_hatasi(std::string_view komut);
inline constexpr std::string_view yanitsiz_bitti_hatasi = "Command ended without a result";

}  // namespace morvellan::platform
