// Download names: which name a download gets and the first free path for it in a folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvellan {

// The name when nothing better is found, and the stem of a name that has none.
inline constexpr std::string_view kIndirmeAdi = "indirme";
inline constexpr unsigned kEnBuyukNumara = 999;

// The name before it is made safe: the file name of the proposed destination (ill-formed UTF-8
// becomes U+FFFD); else the last segment of the address's path as written, when it holds a dot;
// else "indirme". "", "." and ".." name no file and count as no name.
std::string indirme_adi(std::string_view onerilen_hedef, std::string_view adres);

// Each "/", "\" and ":" becomes "_", one for one; nothing else changes.
std::string guvenli_ad(std::string_view ad);

// Stem and extension: the extension is what follows the last dot, unless there is no dot or the
// only dot is the first character. An extension may be empty ("rapor." has one).
struct AdParcalari {
  std::string govde;
  std::optional<std::string> uzanti;  // without its dot
};
AdParcalari ad_parcalari(std::string_view ad);

// "stem (ek).ext": the numbered name when `ek` is a number.
std::string numarali_ad(const AdParcalari& parcalar, std::string_view ek);

// The file name (last component) of a path, as text; empty when the path names no file.
std::string dosya_adi(std::string_view yol);

// `klasor` + "/" + `ad`.
std::string yol_birlestir(std::string_view klasor, std::string_view ad);

// Whether anything is at a path; asked once per candidate.
using YolDoluMu = std::function<bool(const std::string& yol)>;

// The folder joined with `ad` when nothing is there, else the first free numbered name from 1 to
// 999; nothing when all of them are taken. `ad` must already be safe. Asks `dolu_mu` one path at
// a time, in that order, at most 1000 times.
std::optional<std::string> bos_yol_bul(std::string_view klasor, std::string_view ad, const YolDoluMu& dolu_mu);

}  // namespace morvellan
