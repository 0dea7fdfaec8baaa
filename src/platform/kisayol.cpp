#include "platform/kisayol.hpp"

#include <array>
#include <utility>

namespace morvellan::platform {
namespace {

constexpr std::string_view kNoktalama = "[]=-,";

bool harf_ya_da_rakam(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Keyvals of printable ASCII are their code points; folds an ASCII capital, anything else is
// returned as is. Nothing outside ASCII is folded: only ASCII keys name shortcuts.
std::uint32_t ascii_kucuk(std::uint32_t keyval) {
  return keyval >= 'A' && keyval <= 'Z' ? keyval + ('a' - 'A') : keyval;
}

std::optional<char> ascii_karakter(std::uint32_t keyval) {
  keyval = ascii_kucuk(keyval);
  if (keyval >= 0x21 && keyval < 0x7f) return static_cast<char>(keyval);
  return std::nullopt;
}

bool ascii_esit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_kucuk(static_cast<unsigned char>(a[i])) != ascii_kucuk(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// What the keys type on the US layout, by evdev keycode (+8): the fallback of rule 3.
constexpr std::array<std::pair<std::uint16_t, char>, 41> kAbdKonumlari{{
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'},
    {18, '9'}, {19, '0'}, {20, '-'}, {21, '='}, {24, 'q'}, {25, 'w'}, {26, 'e'}, {27, 'r'},
    {28, 't'}, {29, 'y'}, {30, 'u'}, {31, 'i'}, {32, 'o'}, {33, 'p'}, {34, '['}, {35, ']'},
    {38, 'a'}, {39, 's'}, {40, 'd'}, {41, 'f'}, {42, 'g'}, {43, 'h'}, {44, 'j'}, {45, 'k'},
    {46, 'l'}, {52, 'z'}, {53, 'x'}, {54, 'c'}, {55, 'v'}, {56, 'b'}, {57, 'n'}, {58, 'm'},
    {59, ','},
}};

std::optional<char> abd_konumu(std::uint16_t tus_kodu) {
  for (auto [kod, c] : kAbdKonumlari)
    if (kod == tus_kodu) return c;
  return std::nullopt;
}

std::optional<std::size_t> ara(std::span<const Kisayol> kisayollar, char tus, bool shift) {
  for (std::size_t i = 0; i < kisayollar.size(); ++i)
    if (kisayollar[i].tus == tus && kisayollar[i].shift == shift) return i;
  return std::nullopt;
}

}  // namespace

Sonuc<Kisayol> kisayol_coz(std::string_view metin) {
  Kisayol k;
  bool ctrl = false;
  std::string_view kalan = metin;
  // The key comes last and may itself be "-" or ",": split on "+" only before it.
  while (true) {
    auto arti = kalan.find('+');
    if (arti == std::string_view::npos || arti + 1 == kalan.size()) break;
    auto parca = kalan.substr(0, arti);
    if (ascii_esit(parca, "CmdOrCtrl") || ascii_esit(parca, "CommandOrControl") ||
        ascii_esit(parca, "Ctrl") || ascii_esit(parca, "Control")) {
      if (ctrl) return hata("kısayolda yinelenen değiştirici: " + std::string(metin));
      ctrl = true;
    } else if (ascii_esit(parca, "Shift")) {
      if (k.shift) return hata("kısayolda yinelenen değiştirici: " + std::string(metin));
      k.shift = true;
    } else {
      return hata("kısayolda bilinmeyen değiştirici: " + std::string(metin));
    }
    kalan.remove_prefix(arti + 1);
  }
  if (!ctrl) return hata("kısayol Ctrl ile başlamalı: " + std::string(metin));
  if (kalan.size() != 1) return hata("kısayolda tuş tek bir karakter olmalı: " + std::string(metin));
  char c = static_cast<char>(ascii_kucuk(static_cast<unsigned char>(kalan[0])));
  if (!harf_ya_da_rakam(c) && kNoktalama.find(c) == std::string_view::npos)
    return hata("kısayolda desteklenmeyen tuş: " + std::string(metin));
  k.tus = c;
  return k;
}

std::string gtk_hizlandiricisi(const Kisayol& k) {
  std::string s = "<Primary>";
  if (k.shift) s += "<Shift>";
  switch (k.tus) {
    case '[': return s + "bracketleft";
    case ']': return s + "bracketright";
    case '=': return s + "equal";
    case '-': return s + "minus";
    case ',': return s + "comma";
    default: return s + k.tus;
  }
}

std::optional<std::size_t> kisayol_bul(std::span<const Kisayol> kisayollar, const TusBasimi& b) {
  if (!b.ctrl || b.baska) return std::nullopt;
  auto temel = ascii_karakter(b.temel);
  bool temel_alfasayisal = temel && harf_ya_da_rakam(*temel);

  // 1. The key's own letter or digit.
  if (temel_alfasayisal && !b.altgr)
    if (auto i = ara(kisayollar, *temel, b.shift)) return i;

  // 2. A punctuation key by the character typed. Shift or AltGr must have gone into typing it,
  // so Ctrl+Shift+[ (typing "{" on US) is not Ctrl+[.
  if (auto yazilan = ascii_karakter(b.yazilan); yazilan && kNoktalama.find(*yazilan) != std::string_view::npos) {
    if ((b.shift || b.altgr) && ascii_kucuk(b.yazilan) == ascii_kucuk(b.temel)) return std::nullopt;
    return ara(kisayollar, *yazilan, false);
  }

  // 3. The US place of a key whose own character is no ASCII letter or digit.
  if (!temel_alfasayisal && !b.altgr)
    if (auto abd = abd_konumu(b.tus_kodu)) return ara(kisayollar, *abd, b.shift);
  return std::nullopt;
}

}  // namespace morvellan::platform
