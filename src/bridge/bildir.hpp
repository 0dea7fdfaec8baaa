// The command "bildir": a desktop notification with a title and an optional body.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/kopru/cagri.hpp"

namespace morvellan {

inline constexpr std::size_t baslik_uzunlugu = 120;
inline constexpr std::size_t metin_uzunlugu = 300;

struct BildirimIcerigi {
  std::string baslik;
  std::optional<std::string> govde;  // nullopt: a notification with a title alone
};

// The title cut to 120 characters, the body to 300; an empty body is no body.
BildirimIcerigi bildirim_icerigi(std::string_view baslik, std::string_view metin);

// Reads "baslik" and "metin", hands the notification to the service without waiting, answers null.
void bildir_komutu(platform::KomutCagrisi cagri);

}  // namespace morvellan
