// Window placement store: size, position, maximised, visible, decorations and full screen of each
// window, keyed by window label, kept in one JSON file in the user's config folder.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace morvellan::platform {

struct PencereDurumu {
  int genislik = 0, yukseklik = 0;
  std::optional<std::pair<int, int>> konum;
  bool buyutulmus = false;
  bool gorunur = true;
  bool cerceveli = true;
  bool tam_ekran = false;
};

class PencereYerlesimi {
 public:
  explicit PencereYerlesimi(std::string dosya_yolu) : dosya_(std::move(dosya_yolu)) {}

  // Reads the file once. A missing, unreadable or corrupt file (or entry) means nothing saved.
  void yukle();
  // Writes every known state atomically (temporary file, then rename).
  bool kaydet() const;

  std::optional<PencereDurumu> bul(const std::string& etiket) const;
  void guncelle(const std::string& etiket, const PencereDurumu& durum) { durumlar_[etiket] = durum; }
  const std::string& dosya_yolu() const { return dosya_; }

  // Serialisation, separate for tests.
  static std::map<std::string, PencereDurumu> coz(const std::string& metin);
  static std::string yaz(const std::map<std::string, PencereDurumu>& durumlar);

 private:
  std::string dosya_;
  std::map<std::string, PencereDurumu> durumlar_;
};

}  // namespace morvellan::platform
