/*
 * Parses URL text by running a state machine over its bytes. adres_coz() builds one
 * AdresCozumleyici, whose constructor tidies the text; coz() feeds the bytes to adim(), and
 * bitir() turns the collected offsets into an Adres. The states share the output o_, a run of the
 * input given by tb_ and tl_, and offsets into o_, so text in front of a stored offset can't
 * change without moving that offset. A relative address takes its missing front parts from the
 * base's text. The Adres getters cut their views out of the finished serialisation.
 */
#include "platform/adres.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/adres/host.hpp"
#include "platform/adres/utf8.hpp"
#include "platform/adres/yuzde_kodlama.hpp"

namespace morvellan::platform {

using namespace adres_ic;

namespace {

// Lies outside 0 to 255, so no input byte can be taken for the end of the text.
constexpr int son_isareti = -1;  // the Standard's EOF code point
// Marks an offset that hasn't been set; bitir() maps it to the 32-bit Adres::yok.
constexpr std::size_t yok = std::string::npos;

// The states adim() moves between, with the current one in durum_.
enum class Durum : unsigned char {
  sema_basi,
  sema,
  semasiz,
  ozel_goreli_veya_yetki,
  yol_veya_yetki,
  goreli,
  goreli_egik,
  ozel_yetki_egikleri,
  ozel_yetki_egiklerini_atla,
  yetki,
  host,
  port,
  dosya,
  dosya_egik,
  dosya_host,
  yol_basi,
  yol,
  opak_yol,
  sorgu,
  parca,
};

// Expects the scheme in lower case, as the sema state writes it. -1 means there is no default
// port.
int varsayilan_port(std::string_view sema) {
  if (sema == "http" || sema == "ws") return 80;
  if (sema == "https" || sema == "wss") return 443;
  if (sema == "ftp") return 21;
  return -1;
}

// A file URL is special without having a default port, so it has to be named here.
bool ozel_sema(std::string_view sema) { return sema == "file" || varsayilan_port(sema) != -1; }

bool buyuk_kucuk_esit(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_kucuk(x) == ascii_kucuk(y); });
}

// An encoded dot counts as a dot, so "/a/%2E/b" becomes "/a/b" just as "/a/./b" does.
bool tek_nokta(std::string_view s) { return s == "." || buyuk_kucuk_esit(s, "%2e"); }

bool cift_nokta(std::string_view s) {
  return s == ".." || buyuk_kucuk_esit(s, ".%2e") || buyuk_kucuk_esit(s, "%2e.") || buyuk_kucuk_esit(s, "%2e%2e");
}

// Accepts "C:" and "C|"; segmenti_kapat() rewrites the second form with a colon.
bool surucu_harfi(std::string_view s) { return s.size() == 2 && ascii_harf(s[0]) && (s[1] == ':' || s[1] == '|'); }
bool normal_surucu_harfi(std::string_view s) { return surucu_harfi(s) && s[1] == ':'; }

// The pair must fill a whole segment: "C:/x" and "C|" pass, "C:x" does not.
bool surucu_harfiyle_basliyor(std::string_view s) {
  return s.size() >= 2 && surucu_harfi(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// The parser reads a scalar value string: ill-formed UTF-8 becomes U+FFFD first, then leading and
// trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
std::string_view girdiyi_hazirla(std::string_view girdi, std::string& depo) {
  if (!utf8_gecerli(girdi)) {
    depo = utf8_onar(girdi);
    girdi = depo;
  }
  while (!girdi.empty() && static_cast<unsigned char>(girdi.front()) <= 0x20) girdi.remove_prefix(1);
  while (!girdi.empty() && static_cast<unsigned char>(girdi.back()) <= 0x20) girdi.remove_suffix(1);
  if (girdi.find_first_of("\t\n\r") == std::string_view::npos) return girdi;
  // girdi may point into depo, so the stripped text is built apart and moved in after the loop has
  // finished reading.
  std::string temiz;
  temiz.reserve(girdi.size());
  for (char c : girdi) {
    if (c != '\t' && c != '\n' && c != '\r') temiz.push_back(c);
  }
  depo = std::move(temiz);
  return depo;
}

}  // namespace

// The basic URL parser, writing the serialisation as it goes: components arrive in the order
// they are serialised, so one buffer and a few offsets hold the whole record.
class AdresCozumleyici {
 public:
  // g_ views either the caller's text or depo_, so that text must outlive the parser, and the
  // parser must not be copied or moved.
  AdresCozumleyici(std::string_view girdi, const Adres* taban) : taban_(taban) {
    g_ = girdiyi_hazirla(girdi, depo_);
    o_.reserve(g_.size() + (taban != nullptr ? taban->href().size() : 0) + 8);
  }

  // Good for one run: the state and offsets aren't reset, and bitir() moves o_ away.
  std::optional<Adres> coz() {
    const auto n = static_cast<std::ptrdiff_t>(g_.size());
    // p is signed because a state may set it to -1, which the loop then raises to 0.
    for (std::ptrdiff_t p = 0;; ++p) {
      const int c = p < n ? static_cast<unsigned char>(g_[static_cast<std::size_t>(p)]) : son_isareti;
      if (!adim(c, p)) return std::nullopt;
      if (p >= n) break;
    }
    return bitir();
  }

 private:
  // One run of the state machine for the code point `c` at `p`; false means failure.
  bool adim(int c, std::ptrdiff_t& p) {
    // A state that leaves p alone has used up the byte, --p lets the next state read it again, and
    // ++p skips the one after it.
    switch (durum_) {
      case Durum::sema_basi:
        if (ascii_harf(c)) {
          o_.push_back(ascii_kucuk(static_cast<char>(c)));
          durum_ = Durum::sema;
        } else {
          durum_ = Durum::semasiz;
          --p;
        }
        return true;

      case Durum::sema:
        if (ascii_harf(c) || ascii_rakam(c) || c == '+' || c == '-' || c == '.') {
          o_.push_back(ascii_kucuk(static_cast<char>(c)));
        } else if (c == ':') {
          // Must be set before semayi_tani(), which reads the scheme up to this offset.
          sema_sonu_ = o_.size();
          o_.push_back(':');
          semayi_tani();
          // Tested first because file is special too and would otherwise be caught by the branches
          // below.
          if (dosya_) {
            durum_ = Durum::dosya;
          } else if (ozel_ && taban_ != nullptr && taban_->scheme() == sema()) {
            durum_ = Durum::ozel_goreli_veya_yetki;
          } else if (ozel_) {
            durum_ = Durum::ozel_yetki_egikleri;
          } else if (kalan(p, 0) == '/') {
            durum_ = Durum::yol_veya_yetki;
            // The slash is skipped unwritten; yetkiye_gir() or segment_ac() writes it later.
            ++p;
          } else {
            yol_baslat();
            opak_yol_ = true;
            durum_ = Durum::opak_yol;
          }
        } else {
          // No scheme after all, as in "a/b": the collected text is dropped and the input is read
          // again from its start.
          o_.clear();
          durum_ = Durum::semasiz;
          p = -1;
        }
        return true;

      case Durum::semasiz:
        // Without a base there is nothing to resolve against, and a base with an opaque path
        // accepts just a fragment.
        if (taban_ == nullptr || (taban_->opak_yol_ && c != '#')) return false;
        if (taban_->opak_yol_) {
          tabani_parcasiz_kopyala();
          parca_baslat();
          durum_ = Durum::parca;
        } else if (taban_->scheme() != "file") {
          durum_ = Durum::goreli;
          --p;
        } else {
          durum_ = Durum::dosya;
          --p;
        }
        return true;

      case Durum::ozel_goreli_veya_yetki:
        if (c == '/' && kalan(p, 0) == '/') {
          durum_ = Durum::ozel_yetki_egiklerini_atla;
          ++p;
        } else {
          durum_ = Durum::goreli;
          --p;
        }
        return true;

      case Durum::yol_veya_yetki:
        if (c == '/') {
          yetkiye_gir();
        } else {
          durum_ = Durum::yol;
          --p;
        }
        return true;

      case Durum::goreli:
        // o_ already holds the scheme when the input spelled it out, as in "http:x" against an
        // http base.
        if (o_.empty()) semayi_tabandan_al();
        if (c == '/' || (ozel_ && c == '\\')) {
          durum_ = Durum::goreli_egik;
        } else {
          tabandan_yetki();
          tabandan_yol();
          if (c == '?') {
            sorgu_baslat();
            durum_ = Durum::sorgu;
          } else if (c == '#') {
            tabandan_sorgu();
            parca_baslat();
            durum_ = Durum::parca;
          } else if (c != son_isareti) {
            yolu_kisalt();
            durum_ = Durum::yol;
            --p;
          } else {
            tabandan_sorgu();
          }
        }
        return true;

      case Durum::goreli_egik:
        if (ozel_ && (c == '/' || c == '\\')) {
          durum_ = Durum::ozel_yetki_egiklerini_atla;
        } else if (c == '/') {
          yetkiye_gir();
        } else {
          tabandan_yetki();
          durum_ = Durum::yol;
          --p;
        }
        return true;

      case Durum::ozel_yetki_egikleri:
        durum_ = Durum::ozel_yetki_egiklerini_atla;
        if (c == '/' && kalan(p, 0) == '/') {
          ++p;
        } else {
          --p;
        }
        return true;

      case Durum::ozel_yetki_egiklerini_atla:
        if (c != '/' && c != '\\') {
          yetkiye_gir();
          --p;
        }
        return true;

      case Durum::yetki:
        if (c == '@') {
          // An earlier '@' turned out to belong to the credentials: "a@b@h" gives the user name
          // "a%40b" and the host h.
          if (at_goruldu_) kullanici_bilgisi_ekle("%40");
          at_goruldu_ = true;
          kullanici_bilgisi_ekle(tampon());
          tb_ = tl_ = 0;
        } else if (yetki_sonu(c)) {
          if (at_goruldu_ && tl_ == 0) return false;
          p -= static_cast<std::ptrdiff_t>(tl_) + 1;
          tb_ = tl_ = 0;
          kullanici_bilgisini_bitir();
          durum_ = Durum::host;
        } else {
          tampona_ekle(p);
        }
        return true;

      case Durum::host:
        // Colons inside brackets belong to an IPv6 address and don't start a port.
        if (c == ':' && !koseli_) {
          if (tl_ == 0) return false;
          if (!host_coz(tampon(), !ozel_, o_)) return false;
          host_sonu_ = o_.size();
          tb_ = tl_ = 0;
          durum_ = Durum::port;
        } else if (yetki_sonu(c)) {
          --p;
          // A special scheme needs a host; for others the empty buffer goes on to host_coz().
          if (ozel_ && tl_ == 0) return false;
          if (!host_coz(tampon(), !ozel_, o_)) return false;
          host_sonu_ = port_basi_ = port_sonu_ = o_.size();
          tb_ = tl_ = 0;
          durum_ = Durum::yol_basi;
        } else {
          if (c == '[') koseli_ = true;
          if (c == ']') koseli_ = false;
          tampona_ekle(p);
        }
        return true;

      case Durum::port:
        if (ascii_rakam(c)) {
          tampona_ekle(p);
        } else if (yetki_sonu(c)) {
          long deger = 0;
          for (char r : tampon()) {
            deger = deger * 10 + (r - '0');
            // Checked after each digit, so a long run of digits can't overflow deger.
            if (deger > 65535) return false;
          }
          if (tl_ > 0 && deger != varsayilan_port_) {
            o_.push_back(':');
            port_basi_ = o_.size();
            o_ += std::to_string(deger);
            port_ = static_cast<int>(deger);
          } else {
            port_basi_ = o_.size();
          }
          port_sonu_ = o_.size();
          tb_ = tl_ = 0;
          durum_ = Durum::yol_basi;
          --p;
        } else {
          return false;
        }
        return true;

      case Durum::dosya:
        // Nothing is written yet when semasiz leads here, with a file URL as the base.
        if (o_.empty()) {
          o_ = "file:";
          sema_sonu_ = 4;
          semayi_tani();
        }
        if (c == '/' || c == '\\') {
          durum_ = Durum::dosya_egik;
        } else if (taban_ != nullptr && taban_->scheme() == "file") {
          tabandan_yetki();
          tabandan_yol();
          if (c == '?') {
            sorgu_baslat();
            durum_ = Durum::sorgu;
          } else if (c == '#') {
            tabandan_sorgu();
            parca_baslat();
            durum_ = Durum::parca;
          } else if (c != son_isareti) {
            // A drive letter in the input replaces the base's whole path; otherwise just its last
            // segment goes.
            if (!surucu_harfiyle_basliyor(g_.substr(static_cast<std::size_t>(p)))) {
              yolu_kisalt();
            } else {
              o_.resize(yol_basi_);
            }
            durum_ = Durum::yol;
            --p;
          } else {
            tabandan_sorgu();
          }
        } else {
          host_yaz("");
          durum_ = Durum::yol;
          --p;
        }
        return true;

      case Durum::dosya_egik:
        if (c == '/' || c == '\\') {
          durum_ = Durum::dosya_host;
        } else {
          if (taban_ != nullptr && taban_->scheme() == "file") {
            tabandan_yetki();
            // A file URL's path always starts with '/'; its first segment may be a drive letter.
            const std::string_view taban_yolu = taban_->pathname();
            // When find() returns npos, npos - 1 is still longer than the path, so substr() stops
            // at the end of the text.
            const std::string_view ilk =
                taban_yolu.empty() ? std::string_view{} : taban_yolu.substr(1, taban_yolu.find('/', 1) - 1);
            if (!surucu_harfiyle_basliyor(g_.substr(static_cast<std::size_t>(p))) && normal_surucu_harfi(ilk)) {
              yol_baslat();
              o_.push_back('/');
              o_ += ilk;
            }
          } else {
            host_yaz("");
          }
          durum_ = Durum::yol;
          --p;
        }
        return true;

      case Durum::dosya_host:
        if (c == son_isareti || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (surucu_harfi(tampon())) {
            // "file://C|/x" is a drive letter, not a host: it opens the path.
            host_yaz("");
            segment_ac();
            o_ += tampon();
            durum_ = Durum::yol;
          } else if (tl_ == 0) {
            host_yaz("");
            durum_ = Durum::yol_basi;
          } else {
            // Writes "//" and sets the start offsets; host_coz() then appends the host itself.
            host_yaz("");
            if (!host_coz(tampon(), !ozel_, o_)) return false;
            if (std::string_view(o_).substr(host_basi_) == "localhost") o_.resize(host_basi_);
            host_sonu_ = port_basi_ = port_sonu_ = o_.size();
            durum_ = Durum::yol_basi;
          }
          tb_ = tl_ = 0;
        } else {
          tampona_ekle(p);
        }
        return true;

      case Durum::yol_basi:
        if (ozel_) {
          durum_ = Durum::yol;
          // A leading slash is used up here because segment_ac() writes its own.
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          sorgu_baslat();
          durum_ = Durum::sorgu;
        } else if (c == '#') {
          parca_baslat();
          durum_ = Durum::parca;
        } else if (c != son_isareti) {
          durum_ = Durum::yol;
          if (c != '/') --p;
        }
        return true;

      case Durum::yol:
        if (c == son_isareti || c == '/' || (ozel_ && c == '\\') || c == '?' || c == '#') {
          // Also closes a segment that was not opened, which is how "/a//b" keeps both slashes.
          segmenti_kapat(c == '/' || (ozel_ && c == '\\'));
          if (c == '?') {
            sorgu_baslat();
            durum_ = Durum::sorgu;
          } else if (c == '#') {
            parca_baslat();
            durum_ = Durum::parca;
          }
        } else {
          if (!segment_acik_) segment_ac();
          // Working by bytes splits no character: the delimiters are ASCII, while the bytes of a
          // longer UTF-8 sequence are 0x80 or above.
          yuzde_kodla(o_, static_cast<unsigned char>(c), yol_kumesi);
        }
        return true;

      case Durum::opak_yol:
        if (c == '?') {
          sorgu_baslat();
          durum_ = Durum::sorgu;
        } else if (c == '#') {
          parca_baslat();
          durum_ = Durum::parca;
        } else if (c == ' ') {
          // A space right before the query or fragment is kept visible, so that it survives
          // when those are taken off.
          const int sonraki = kalan(p, 0);
          o_ += (sonraki == '?' || sonraki == '#') ? "%20" : " ";
        } else if (c != son_isareti) {
          yuzde_kodla(o_, static_cast<unsigned char>(c), c0_kumesi);
        }
        return true;

      case Durum::sorgu:
        if (c == '#') {
          parca_baslat();
          durum_ = Durum::parca;
        } else if (c != son_isareti) {
          yuzde_kodla(o_, static_cast<unsigned char>(c), ozel_ ? ozel_sorgu_kumesi : sorgu_kumesi);
        }
        return true;

      case Durum::parca:
        if (c != son_isareti) yuzde_kodla(o_, static_cast<unsigned char>(c), parca_kumesi);
        return true;
    }
    return false;
  }

  // Looks k + 1 places past p, so k = 0 means the next byte; beyond the text it gives the end
  // marker.
  int kalan(std::ptrdiff_t p, std::size_t k) const {
    const std::size_t i = static_cast<std::size_t>(p) + 1 + k;
    return i < g_.size() ? static_cast<unsigned char>(g_[i]) : son_isareti;
  }

  bool yetki_sonu(int c) const {
    return c == son_isareti || c == '/' || c == '?' || c == '#' || (ozel_ && c == '\\');
  }

  std::string_view sema() const { return std::string_view(o_).substr(0, sema_sonu_); }

  // Has to run again whenever the scheme is set, since these three fields are derived from it.
  void semayi_tani() {
    ozel_ = ozel_sema(sema());
    dosya_ = sema() == "file";
    varsayilan_port_ = varsayilan_port(sema());
  }

  void semayi_tabandan_al() {
    o_.assign(taban_->protocol());
    // protocol() ends with the colon, so the scheme ends one place before the size.
    sema_sonu_ = o_.size() - 1;
    semayi_tani();
  }

  // The buffer of the authority, host and port states is always a run of the input.
  std::string_view tampon() const { return g_.substr(tb_, tl_); }
  // Stores just a start and a length, which relies on the bytes being added in a row, without a
  // gap.
  void tampona_ekle(std::ptrdiff_t p) {
    if (tl_ == 0) tb_ = static_cast<std::size_t>(p);
    ++tl_;
  }

  void yetkiye_gir() {
    o_ += "//";
    kullanici_basi_ = o_.size();
    durum_ = Durum::yetki;
  }

  // The first ':' divides name from password, and later ones are part of the password. The flag is
  // a field because several '@' signs lead to several calls.
  void kullanici_bilgisi_ekle(std::string_view parca) {
    for (char b : parca) {
      if (b == ':' && !sifre_goruldu_) {
        sifre_goruldu_ = true;
        kullanici_sonu_ = o_.size();
        o_.push_back(':');
        sifre_basi_ = o_.size();
        continue;
      }
      yuzde_kodla(o_, static_cast<unsigned char>(b), kullanici_kumesi);
    }
  }

  // Drops the ':' of an empty password and writes '@' when credentials remain: "u:@h" becomes
  // "u@h", and ":@h" becomes "h".
  void kullanici_bilgisini_bitir() {
    if (!sifre_goruldu_) {
      kullanici_sonu_ = sifre_basi_ = sifre_sonu_ = o_.size();
    } else {
      sifre_sonu_ = o_.size();
      if (sifre_sonu_ == sifre_basi_) {
        o_.pop_back();
        sifre_basi_ = sifre_sonu_ = o_.size();
      }
    }
    if (kullanici_sonu_ > kullanici_basi_ || sifre_sonu_ > sifre_basi_) o_.push_back('@');
    host_basi_ = o_.size();
    host_var_ = true;
  }

  // Starts the authority of a file URL, which never has credentials or a port.
  void host_yaz(std::string_view host) {
    o_ += "//";
    kullanici_basi_ = kullanici_sonu_ = sifre_basi_ = sifre_sonu_ = host_basi_ = o_.size();
    o_ += host;
    host_sonu_ = port_basi_ = port_sonu_ = o_.size();
    host_var_ = true;
  }

  // Copies the base's credentials, host and port; the scheme is the same, so are the offsets.
  void tabandan_yetki() {
    const Adres& t = *taban_;
    host_var_ = t.host_var_;
    // With no host in the base nothing is copied, and bitir() places the empty ranges.
    if (!host_var_) return;
    o_.append(t.metin_, t.sema_sonu_ + 1, t.port_sonu_ - (t.sema_sonu_ + 1));
    kullanici_basi_ = t.kullanici_basi_;
    kullanici_sonu_ = t.kullanici_sonu_;
    sifre_basi_ = t.sifre_basi_;
    sifre_sonu_ = t.sifre_sonu_;
    host_basi_ = t.host_basi_;
    host_sonu_ = t.host_sonu_;
    port_basi_ = t.port_basi_;
    port_sonu_ = t.port_sonu_;
    port_ = t.port_;
  }

  void tabandan_yol() {
    yol_baslat();
    o_ += taban_->pathname();
  }

  void tabandan_sorgu() {
    if (!taban_->has_query()) return;
    const std::string_view t = taban_->metin_;
    const std::size_t son = taban_->has_fragment() ? taban_->parca_basi_ : t.size();
    // The copied text begins with its '?', so the path must be complete before this point.
    sorgu_basi_ = o_.size();
    o_ += t.substr(taban_->sorgu_basi_, son - taban_->sorgu_basi_);
  }

  // "#frag" against a base with an opaque path: the base without its fragment.
  void tabani_parcasiz_kopyala() {
    const Adres& t = *taban_;
    o_.assign(t.metin_, 0, t.has_fragment() ? t.parca_basi_ : t.metin_.size());
    sema_sonu_ = t.sema_sonu_;
    semayi_tani();
    opak_yol_ = true;
    yol_basi_ = t.yol_basi_;
    if (t.has_query()) sorgu_basi_ = t.sorgu_basi_;
  }

  // Sets the path's start once, so the states can call it without asking whether a path has begun.
  void yol_baslat() {
    if (yol_basi_ == yok) yol_basi_ = o_.size();
  }

  void sorgu_baslat() {
    // Gives an empty path its offset before the '?' goes in.
    yol_baslat();
    sorgu_basi_ = o_.size();
    o_.push_back('?');
  }

  void parca_baslat() {
    yol_baslat();
    parca_basi_ = o_.size();
    o_.push_back('#');
  }

  void segment_ac() {
    yol_baslat();
    // Marks the segment's slash; its text starts one place further on.
    segment_basi_ = o_.size();
    o_.push_back('/');
    segment_acik_ = true;
  }

  // The path state's buffer is the open segment at the end of the output.
  void segmenti_kapat(bool egik_cizgiyle) {
    if (!segment_acik_) segment_ac();
    segment_acik_ = false;
    const std::string_view segment = std::string_view(o_).substr(segment_basi_ + 1);
    if (cift_nokta(segment)) {
      // "/a/b/../c" shrinks to "/a" and then gains "/c". At the end of the path the slash is put
      // back, so "/a/b/.." gives "/a/".
      o_.resize(segment_basi_);
      yolu_kisalt();
      if (!egik_cizgiyle) o_.push_back('/');
    } else if (tek_nokta(segment)) {
      o_.resize(segment_basi_);
      if (!egik_cizgiyle) o_.push_back('/');
    } else if (dosya_ && segment_basi_ == yol_basi_ && surucu_harfi(segment)) {
      // Just the first segment can be a drive; the offset skips the slash and the letter, turning
      // "/C|" into "/C:".
      o_[segment_basi_ + 2] = ':';
    }
  }

  // Removes the path's last segment; the path is always at the end of the output here.
  void yolu_kisalt() {
    yol_baslat();
    const std::string_view yol = std::string_view(o_).substr(yol_basi_);
    if (yol.empty()) return;
    // A path that is a drive alone, "/C:", stays, so ".." can't climb above the drive.
    if (dosya_ && yol.size() == 3 && normal_surucu_harfi(yol.substr(1))) return;
    // A path that isn't opaque starts with '/' when it isn't empty, so the slash found lies within
    // it.
    o_.resize(o_.rfind('/'));
  }

  std::optional<Adres> bitir() {
    yol_baslat();
    if (!host_var_) {
      // Without a host these ranges are empty and sit right after the scheme's colon.
      kullanici_basi_ = kullanici_sonu_ = sifre_basi_ = sifre_sonu_ = host_basi_ = host_sonu_ = port_basi_ =
          port_sonu_ = sema_sonu_ + 1;
    }
    if (!host_var_ && !opak_yol_ && std::string_view(o_).substr(yol_basi_).starts_with("//")) {
      // Without it "/.//x" would serialise as "//x" and read back as a host.
      o_.insert(yol_basi_, "/.");
      // Offsets behind the inserted text move with it. pathname() therefore leaves "/." out, while
      // href() shows it.
      yol_basi_ += 2;
      if (sorgu_basi_ != yok) sorgu_basi_ += 2;
      if (parca_basi_ != yok) parca_basi_ += 2;
    }
    // Offsets are stored in 32 bits with the largest value kept for "absent", so the text must be
    // shorter than that.
    if (o_.size() >= Adres::yok) return std::nullopt;

    Adres a;
    auto u32 = [](std::size_t x) { return x == yok ? Adres::yok : static_cast<std::uint32_t>(x); };
    a.sema_sonu_ = u32(sema_sonu_);
    a.kullanici_basi_ = u32(kullanici_basi_);
    a.kullanici_sonu_ = u32(kullanici_sonu_);
    a.sifre_basi_ = u32(sifre_basi_);
    a.sifre_sonu_ = u32(sifre_sonu_);
    a.host_basi_ = u32(host_basi_);
    a.host_sonu_ = u32(host_sonu_);
    a.port_basi_ = u32(port_basi_);
    a.port_sonu_ = u32(port_sonu_);
    a.yol_basi_ = u32(yol_basi_);
    a.sorgu_basi_ = u32(sorgu_basi_);
    a.parca_basi_ = u32(parca_basi_);
    a.port_ = port_;
    a.host_var_ = host_var_;
    a.opak_yol_ = opak_yol_;
    // Offsets, unlike views, stay right when the text moves to another object.
    a.metin_ = std::move(o_);
    return a;
  }

  std::string depo_;
  std::string_view g_;
  const Adres* taban_;
  Durum durum_ = Durum::sema_basi;
  std::string o_;
  std::size_t tb_ = 0, tl_ = 0;
  bool at_goruldu_ = false, sifre_goruldu_ = false, koseli_ = false;
  bool ozel_ = false, dosya_ = false;
  int varsayilan_port_ = -1;
  std::size_t segment_basi_ = 0;
  bool segment_acik_ = false;

  std::size_t sema_sonu_ = 0;
  std::size_t kullanici_basi_ = 0, kullanici_sonu_ = 0, sifre_basi_ = 0, sifre_sonu_ = 0;
  std::size_t host_basi_ = 0, host_sonu_ = 0, port_basi_ = 0, port_sonu_ = 0;
  std::size_t yol_basi_ = yok, sorgu_basi_ = yok, parca_basi_ = yok;
  // Stays -1 for an absent or default port; a base's port is copied along with its host.
  int port_ = -1;
  bool host_var_ = false, opak_yol_ = false;
};

std::optional<Adres> adres_coz(std::string_view girdi, const Adres* taban) {
  // The base is read during this call only; the result owns its text and keeps no pointer to
  // either argument.
  return AdresCozumleyici(girdi, taban).coz();
}

std::string Adres::origin() const {
  const std::string_view s = scheme();
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string koken;
    koken.reserve(s.size() + 3 + host().size());
    koken.append(s).append("://").append(host());
    return koken;
  }
  if (s == "blob") {
    const auto ic = adres_coz(pathname());
    if (ic && (ic->scheme() == "http" || ic->scheme() == "https")) return ic->origin();
  }
  return "null";
}

std::string_view Adres::search() const {
  if (sorgu_basi_ == yok) return {};
  const std::uint32_t son = parca_basi_ != yok ? parca_basi_ : static_cast<std::uint32_t>(metin_.size());
  // A lone "?" counts as empty here; has_query() still tells it from an absent query.
  return son - sorgu_basi_ <= 1 ? std::string_view{} : parca(sorgu_basi_, son);
}

std::string_view Adres::hash() const {
  if (parca_basi_ == yok || parca_basi_ + 1 == metin_.size()) return {};
  return parca(parca_basi_, static_cast<std::uint32_t>(metin_.size()));
}

std::optional<std::uint16_t> Adres::port_number() const {
  // Compared with 0 rather than tested for truth, as 0 is a port a URL can name.
  if (port_ < 0) return std::nullopt;
  // The port state rejects values above 65535, so the cast loses nothing.
  return static_cast<std::uint16_t>(port_);
}

}  // namespace morvellan::platform
