// Percent-encode sets of the URL Standard and the byte helpers the parser shares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvellan::platform::adres_ic {

// Each set includes the ones before it; the bits say which sets an ASCII byte belongs to.
enum KodlamaKumesi : std::uint8_t {
  c0_kumesi = 1 << 0,
  parca_kumesi = 1 << 1,
  sorgu_kumesi = 1 << 2,
  ozel_sorgu_kumesi = 1 << 3,
  yol_kumesi = 1 << 4,
  kullanici_kumesi = 1 << 5,
};

// Holds one byte of set bits per ASCII value, built at compile time. The sets do not form a plain
// chain: parca_kumesi has '`' but not '#', sorgu_kumesi has '#' but not '`', and the apostrophe is
// in ozel_sorgu_kumesi alone.
inline constexpr std::array<std::uint8_t, 128> kume_tablosu = [] {
  std::array<std::uint8_t, 128> t{};
  auto ekle = [&](std::uint8_t kume, std::string_view baytlar) {
    for (char b : baytlar) t[static_cast<unsigned char>(b)] |= kume;
  };
  for (int i = 0; i < 0x20; ++i) t[i] |= c0_kumesi;
  t[0x7f] |= c0_kumesi;
  // Each set is the previous one plus these bytes.
  constexpr std::string_view parca = " \"<>`";
  constexpr std::string_view sorgu = " \"#<>";
  constexpr std::string_view yol_ek = "?^`{}";
  constexpr std::string_view kullanici_ek = "/:;=@[\\]|";
  for (int i = 0; i < 128; ++i) {
    if (t[i] & c0_kumesi) t[i] |= parca_kumesi | sorgu_kumesi | ozel_sorgu_kumesi | yol_kumesi | kullanici_kumesi;
  }
  ekle(parca_kumesi, parca);
  ekle(sorgu_kumesi | ozel_sorgu_kumesi | yol_kumesi | kullanici_kumesi, sorgu);
  ekle(ozel_sorgu_kumesi, "'");
  ekle(yol_kumesi | kullanici_kumesi, yol_ek);
  ekle(kullanici_kumesi, kullanici_ek);
  return t;
}();

// Bytes from 0x80 up belong to every set; testing that first also keeps the index inside the 128
// entries.
inline bool kumede_mi(unsigned char bayt, KodlamaKumesi kume) {
  return bayt >= 0x80 || (kume_tablosu[bayt] & kume) != 0;
}

inline constexpr char onaltilik_buyuk[] = "0123456789ABCDEF";

// With c0_kumesi, 0x1f becomes "%1F" and a space is copied. '%' is in no set, so existing escapes
// are not encoded twice.
inline void yuzde_kodla(std::string& cikti, unsigned char bayt, KodlamaKumesi kume) {
  if (kumede_mi(bayt, kume)) {
    const char uc[3] = {'%', onaltilik_buyuk[bayt >> 4], onaltilik_buyuk[bayt & 0xf]};
    cikti.append(uc, 3);
  } else {
    cikti.push_back(static_cast<char>(bayt));
  }
}

inline void yuzde_kodla(std::string& cikti, std::string_view girdi, KodlamaKumesi kume) {
  for (char b : girdi) yuzde_kodla(cikti, static_cast<unsigned char>(b), kume);
}

// Setting bit 0x20 folds upper case to lower. A negative argument, such as the end mark of
// ipv6_coz, stays negative and fails these range tests.
inline bool ascii_harf(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool ascii_rakam(int c) { return c >= '0' && c <= '9'; }
inline bool ascii_onaltilik(int c) { return ascii_rakam(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Expects a character that ascii_onaltilik accepts; 'F' gives 0x66 - 0x61 + 10 = 15.
inline int onaltilik_deger(int c) { return ascii_rakam(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
inline char ascii_kucuk(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

// Percent-decoding of bytes: "%" and two hex digits become one byte, everything else stays.
inline std::string yuzde_coz(std::string_view girdi) {
  std::string cikti;
  cikti.reserve(girdi.size());
  for (std::size_t i = 0; i < girdi.size(); ++i) {
    // A '%' without two hex digits after it is copied. Decoded bytes are not looked at again, so
    // "%2541" gives "%41", not "A".
    if (girdi[i] == '%' && i + 2 < girdi.size() && ascii_onaltilik(girdi[i + 1]) &&
        ascii_onaltilik(girdi[i + 2])) {
      cikti.push_back(static_cast<char>(onaltilik_deger(girdi[i + 1]) * 16 + onaltilik_deger(girdi[i + 2])));
      i += 2;
    } else {
      cikti.push_back(girdi[i]);
    }
  }
  return cikti;
}

}  // namespace morvellan::platform::adres_ic
