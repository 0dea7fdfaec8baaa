// The dialog service: native message boxes with a title, a kind and buttons, belonging to no
// window; shown without waiting, or waited for.
#pragma once

#include <optional>
#include <string>

namespace morvellan::platform {

enum class DiyalogTuru { bilgi, uyari, hata };

// Two buttons of the program's own: confirm, then decline.
struct DiyalogDugmeleri {
  std::string onay;
  std::string ret;
};

struct DiyalogIstegi {
  std::string baslik;
  std::string mesaj;
  DiyalogTuru tur = DiyalogTuru::bilgi;
  std::optional<DiyalogDugmeleri> dugmeler;  // nothing: the single standard OK button
};

// Queues the box on the UI thread and returns at once; callable from any thread.
void diyalog_goster(DiyalogIstegi istek);

// Shows the box and blocks until it is closed: true only when the confirm button was pressed.
// Never on the UI thread (it would wait on itself): call it from the blocking-work pool.
bool diyalog_goster_ve_bekle(DiyalogIstegi istek);

}  // namespace morvellan::platform
