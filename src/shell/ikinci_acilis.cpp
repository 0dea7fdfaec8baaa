#include "shell/ikinci_acilis.hpp"

namespace morvellan {

void ikinci_acilisi_karsila(platform::Uygulama uygulama, const std::vector<std::string>&, const std::string&) {
  auto ana = uygulama.pencere_bul("main");
  if (!ana) return;
  // Each step is tried even when the one before failed; nothing is reported.
  (void)ana->goster();
  (void)ana->simge_durumundan_cikar();
  (void)ana->one_getir_ve_odakla();
}

}  // namespace morvellan
