#include "platform/kopru/istek.hpp"

#include <algorithm>

namespace morvellan::platform {
namespace {

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Sonuc<std::string> yuzde_coz(std::string_view metin) {
  std::string cikti;
  cikti.reserve(metin.size());
  for (std::size_t i = 0; i < metin.size(); ++i) {
    if (metin[i] != '%') {
      cikti.push_back(metin[i]);
      continue;
    }
    int yuksek = i + 2 < metin.size() ? onaltilik(metin[i + 1]) : -1;
    int alcak = i + 2 < metin.size() ? onaltilik(metin[i + 2]) : -1;
    if (yuksek < 0 || alcak < 0) return hata("Invalid bridge call: bad percent-encoding");
    cikti.push_back(static_cast<char>(yuksek * 16 + alcak));
    i += 2;
  }
  return cikti;
}

// How deeply arrays and objects nest in JSON text (strings skipped). Copying a value is recursive,
// so a call may not nest deeper than any command could need.
std::size_t ic_ice_derinlik(std::string_view metin) {
  std::size_t derinlik = 0, en_derin = 0;
  bool dizgide = false, kacis = false;
  for (char c : metin) {
    if (dizgide) {
      if (kacis)
        kacis = false;
      else if (c == '\\')
        kacis = true;
      else if (c == '"')
        dizgide = false;
    } else if (c == '"') {
      dizgide = true;
    } else if (c == '[' || c == '{') {
      en_derin = std::max(en_derin, ++derinlik);
    } else if ((c == ']' || c == '}') && derinlik > 0) {
      --derinlik;
    }
  }
  return en_derin;
}

}  // namespace

Sonuc<KopruIstegi> istegi_coz(std::string_view uri) {
  auto soru = uri.find('?');
  if (soru == std::string_view::npos) return hata("Invalid bridge call: no call in the request");
  auto sorgu = uri.substr(soru + 1);
  if (auto diyez = sorgu.find('#'); diyez != std::string_view::npos) sorgu = sorgu.substr(0, diyez);
  // Percent-encoding at most triples the text: no need to decode what can only be too large.
  if (sorgu.size() > 3 * en_buyuk_cagri) return hata("Invalid bridge call: too large");
  auto metin = yuzde_coz(sorgu);
  if (!metin) return std::unexpected(metin.error());
  if (metin->size() > en_buyuk_cagri) return hata("Invalid bridge call: too large");

  if (ic_ice_derinlik(*metin) > en_derin_cagri) return hata("Invalid bridge call: nested too deeply");

  auto cagri = nlohmann::json::parse(*metin, nullptr, /*allow_exceptions=*/false);
  if (cagri.is_discarded()) return hata("Invalid bridge call: not JSON");
  if (!cagri.is_object()) return hata("Invalid bridge call: not an object");
  auto komut = cagri.find("komut");
  auto argumanlar = cagri.find("argumanlar");
  if (komut == cagri.end() || !komut->is_string()) return hata("Invalid bridge call: \"komut\" must be a string");
  if (argumanlar == cagri.end() || !argumanlar->is_object())
    return hata("Invalid bridge call: \"argumanlar\" must be an object");
  return KopruIstegi{komut->get<std::string>(), std::move(*argumanlar)};
}

std::string yanit_govdesi(const Sonuc<nlohmann::json>& sonuc) {
  nlohmann::json govde = nlohmann::json::object();
  if (sonuc)
    govde["tamam"] = *sonuc;
  else
    govde["hata"] = sonuc.error().mesaj;
  // Texts from the program are UTF-8; a stray byte must not turn the answer into an exception.
  return govde.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace morvellan::platform
