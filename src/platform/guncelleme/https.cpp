/*
 * Fetches an address with curl and follows redirects in its own loop instead of leaving them to
 * curl. Each round parses the current address, insists on https, sets up a fresh handle, chooses
 * the certificates by host and then either returns the answer or goes on with the new address. One
 * deadline covers all rounds, while the size limit applies to each answer by itself. adres_hostu
 * uses the same parsing, so its callers see a host spelled just as the certificate choice compares
 * it.
 */
#include "platform/guncelleme/https.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/gnesne.hpp"

namespace morvellan::platform {
namespace {

using Kolay = Tutamak<CURL, curl_easy_cleanup>;
using CurlAdresi = Tutamak<CURLU, curl_url_cleanup>;
using CurlMetni = Tutamak<char, curl_free>;

// Global setup has to come before the first easy handle; call_once keeps two threads from running
// it together.
void curl_hazirla() {
  static std::once_flag bir_kez;
  std::call_once(bir_kez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Changes ASCII letters only and ignores the locale, so "I" becomes "i" in any language setting.
std::string kucuk_harf(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct AdresParcalari {
  std::string sema, host;
};

// With no flags set, curl refuses an address that lacks a scheme instead of guessing one. The
// strings it returns belong to the caller, so each is wrapped as soon as it arrives and an early
// return still frees it.
Sonuc<AdresParcalari> adresi_ayir(const std::string& adres) {
  CurlAdresi u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, adres.c_str(), 0) != CURLUE_OK)
    return hata("adres okunamadı: " + adres);
  char* sema = nullptr;
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &sema, 0) != CURLUE_OK) return hata("adres okunamadı: " + adres);
  CurlMetni sema_(sema);
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return hata("adreste sunucu yok: " + adres);
  CurlMetni host_(host);
  return AdresParcalari{kucuk_harf(sema), kucuk_harf(host)};
}

// The system's CA bundle as curl would load it; CURLOPT_CAINFO_BLOB replaces the store, so
// the test certificate goes in beside these rather than instead of them.
const std::string& sistem_sertifikalari() {
  // Read once and kept for the life of the process. Without a known or readable bundle the text is
  // empty, and the test certificate then stands alone in the store.
  static const std::string paket = [] {
    Kolay k(curl_easy_init());
    char* yol = nullptr;
    if (!k || curl_easy_getinfo(k.get(), CURLINFO_CAINFO, &yol) != CURLE_OK || !yol) return std::string();
    std::ifstream dosya(yol, std::ios::binary);
    std::ostringstream icerik;
    icerik << dosya.rdbuf();
    return icerik.str();
  }();
  return paket;
}

// What yaz needs during a transfer. It only borrows the body and the callback, so both must
// outlive curl_easy_perform.
struct Alici {
  std::string* govde;
  std::size_t sinir;
  bool asildi = false;
  const std::function<void(std::size_t)>* parca_geldi;
};

std::size_t yaz(char* veri, std::size_t boyut, std::size_t adet, void* kullanici) {
  auto* a = static_cast<Alici*>(kullanici);
  std::size_t n = boyut * adet;
  // Checked before appending, so the body never grows past the limit: with 900 bytes held and a
  // limit of 1000, a chunk of 100 fits and one of 101 ends the transfer. A limit of 0 refuses any
  // body.
  if (a->govde->size() + n > a->sinir) {
    a->asildi = true;
    return CURL_WRITEFUNC_ERROR;
  }
  a->govde->append(veri, n);
  if (*a->parca_geldi) (*a->parca_geldi)(n);
  return n;
}

}  // namespace

Sonuc<std::string> adres_hostu(const std::string& adres) {
  auto parcalar = adresi_ayir(adres);
  if (!parcalar) return std::unexpected(parcalar.error());
  return parcalar->host;
}

Sonuc<HttpsYaniti> https_getir(const HttpsIstegi& istek, const HttpsGuveni& guven) {
  curl_hazirla();
  using Saat = std::chrono::steady_clock;
  // Fixed once before the loop: if the first round uses 12 of 60 seconds, the second gets 48.
  const auto bitis = Saat::now() + istek.sure;
  std::string adres = istek.adres;

  for (int yonlendirme = 0;; ++yonlendirme) {
    auto parcalar = adresi_ayir(adres);
    if (!parcalar) return std::unexpected(parcalar.error());
    if (parcalar->sema != "https") return hata("yalnızca https adresleri kullanılır: " + adres);

    Kolay k(curl_easy_init());
    if (!k) return hata("bağlantı hazırlanamadı");
    HttpsYaniti yanit;
    Alici alici{&yanit.govde, istek.sinir, false, &istek.parca_geldi};
    char hata_metni[CURL_ERROR_SIZE] = {};
    auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(bitis - Saat::now());
    // Must come before the timeout is set, because curl takes a timeout of 0 as no limit.
    if (kalan.count() <= 0) return hata("güncelleme sunucusu zamanında yanıt vermedi");

    CURL* h = k.get();
    curl_easy_setopt(h, CURLOPT_URL, adres.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Left to curl, a redirect would skip the host check and keep the certificates chosen for the
    // first host.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    // Gives up when fewer than 256 bytes a second arrive for 30 seconds. curl reports this as a
    // timeout as well.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 256L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(kalan.count()));
    // Catches a length the server announces; yaz catches a body that comes without one.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(istek.sinir));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, yaz);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &alici);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, hata_metni);

    std::string guven_paketi;
    // Decided anew each round, so a redirect to a host not on the list gets the system's
    // certificates only. The match is exact, which is why `hostlar` must be lower case.
    if (!guven.test_sertifikasi.empty() &&
        std::find(guven.hostlar.begin(), guven.hostlar.end(), parcalar->host) != guven.hostlar.end()) {
      guven_paketi = guven.test_sertifikasi + "\n" + sistem_sertifikalari();
      curl_blob blob{guven_paketi.data(), guven_paketi.size(), CURL_BLOB_COPY};
      curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }

    CURLcode kod = curl_easy_perform(h);
    // Asked first, since a stop by yaz reaches here as a mere write error.
    if (alici.asildi || kod == CURLE_FILESIZE_EXCEEDED) return hata("sunucunun yanıtı izin verilenden büyük: " + adres);
    if (kod != CURLE_OK) {
      std::string neden = hata_metni[0] ? hata_metni : curl_easy_strerror(kod);
      if (kod == CURLE_OPERATION_TIMEDOUT) return hata("güncelleme sunucusu zamanında yanıt vermedi: " + neden);
      return hata("güncelleme sunucusuna bağlanılamadı: " + neden);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &yanit.durum);

    if (yanit.durum == 301 || yanit.durum == 302 || yanit.durum == 303 || yanit.durum == 307 ||
        yanit.durum == 308) {
      char* yeni = nullptr;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &yeni);
      if (!yeni) return hata("sunucu yönlendirdi ama yeni adres vermedi: " + adres);
      // The count starts at 0, so five redirects are followed and a sixth is an error.
      if (yonlendirme >= yonlendirme_siniri) return hata("sunucu çok fazla yönlendirdi: " + adres);
      // The text belongs to the handle, which goes away at the end of this round, so it is copied
      // now.
      adres = yeni;
      continue;
    }
    return yanit;
  }
}

}  // namespace morvellan::platform
