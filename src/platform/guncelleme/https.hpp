// HTTPS GET for the updater: https only (redirects too), bounded in size and time, and the
// test certificate trusted for its named hosts only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/hata.hpp"

namespace morvellan::platform {

struct HttpsGuveni {
  std::string test_sertifikasi;         // PEM; empty in release builds
  std::vector<std::string> hostlar;     // the only hosts it is trusted for (lower case)
};

struct HttpsIstegi {
  std::string adres;
  std::size_t sinir = 0;                // largest body taken, in bytes
  std::chrono::seconds sure{60};        // deadline for the whole exchange, redirects included
  std::function<void(std::size_t)> parca_geldi;  // optional, bytes of each chunk
};

struct HttpsYaniti {
  long durum = 0;
  std::string govde;
};

inline constexpr int yonlendirme_siniri = 5;

// The host of an address, lower case ("localhost", "[::1]"), as the trust decision sees it.
Sonuc<std::string> adres_hostu(const std::string& adres);

// Follows redirects itself so that each hop is checked (https, trust by host). Any status is
// a result; transport failures, oversize bodies and redirect loops are errors.
Sonuc<HttpsYaniti> https_getir(const HttpsIstegi& istek, const HttpsGuveni& guven);

}  // namespace morvellan::platform
