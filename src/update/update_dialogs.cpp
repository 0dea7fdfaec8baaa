/*
 * Builds the update check's message boxes as plain values: each box function turns the texts it is
 * given into a request, and showing it is left to the caller. The functions share no state, so
 * they can be called in any order. Only the confirm box names its buttons and asks a question; the
 * others pass none and just inform.
 */
#include "update/update_dialogs.hpp"

namespace morvellan {

using platform::DialogKind;
using platform::DialogRequest;

std::string short_version(std::string_view version) {
  auto first_dot = version.find('.');
  if (first_dot == std::string_view::npos) return std::string(version);
  auto second_dot = version.find('.', first_dot + 1);
  // "3.2.0" has its dots at 1 and 3, so three characters remain; "3.2" has no second dot, and
  // substr with npos keeps it whole.
  return std::string(version.substr(0, second_dot));
}

DialogRequest confirm_box(std::string_view offered_version) {
  return {
      "Güncelleme var",
      "Morvellan " + short_version(offered_version) +
          " yayında. Şimdi güncellensin mi?\n\nGüncelleme bir dakikadan kısa sürer; uygulama kendiliğinden "
          "yeniden açılır.",
      DialogKind::info,
      // A scheduled check's box may appear while the user types in a panel form: it takes no
      // focus, and Enter on it means "later", never a restart that loses the typing.
      platform::DialogButtons{std::string(update_button), std::string(later_button),
                              /*decline_is_default=*/true},
      /*take_focus=*/false};
}

// The version is printed as given, so callers pass the short form; confirm_box shortens its own.
DialogRequest up_to_date_box(std::string_view running_short_version) {
  return {"Morvellan güncel",
          "En güncel sürümü kullanıyorsunuz (" + std::string(running_short_version) + ").", DialogKind::info,
          std::nullopt};
}

DialogRequest check_error_box(std::string_view error_text) {
  return {"Güncelleme denetlenemedi",
          "İnternet bağlantınızı denetleyip yeniden deneyin.\n\n" + std::string(error_text),
          DialogKind::warning, std::nullopt};
}

// The text is the whole body: an empty one leaves only the title.
DialogRequest updated_elsewhere_box(std::string_view who_updates) {
  return {"Morvellan güncellemeleri", std::string(who_updates), DialogKind::info, std::nullopt};
}

DialogRequest install_error_box(std::string_view error_text, std::string_view website_host) {
  return {"Güncelleme yapılamadı",
          "Güncelleme kurulamadı: " + std::string(error_text) + "\n\n" + std::string(website_host) +
              " adresinden kurulum dosyasını indirip kurabilirsiniz.",
          DialogKind::error, std::nullopt};
}

// The reason stands as its own paragraph, so it should read as a full sentence.
DialogRequest rolled_back_box(std::string_view reason, std::string_view website_host) {
  return {"Güncelleme başlatılamadı",
          "Güncelleme başlatılamadı; önceki sürüm geri yüklendi.\n\n" + std::string(reason) + "\n\n" +
              std::string(website_host) + " adresinden kurulum dosyasını indirip kurabilirsiniz.",
          DialogKind::warning, std::nullopt};
}

}  // namespace morvellan
