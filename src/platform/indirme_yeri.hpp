// Where downloads go on disk: the Downloads folder, the existence query, and the claim of a
// download's place (an empty file that holds the name while the web view writes beside it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/hata.hpp"

namespace morvellan::platform {

// The user's Downloads folder (XDG), when the system names one and it is a folder.
std::optional<std::string> indirilenler_klasoru();

// Whether anything is at the path: a file, a folder, a link (even one that leads nowhere: writing
// there would follow it out of the folder). A failure to read the metadata counts as nothing.
bool yolda_bir_sey_var_mi(const std::string& yol);

// A claimed place for one download. The name is held by an empty file created exclusively, so
// a later download can't be given it; the web view writes into a private folder beside it
// (it fails on a destination that exists, and deletes it), and only a complete file is moved
// onto the name. Whatever was at the path before is never touched.
class IndirmeYeri {
 public:
  // Fails when anything is at `hedef` or the folder can't be written.
  static Sonuc<IndirmeYeri> ayir(const std::string& hedef);

  IndirmeYeri(IndirmeYeri&& o) noexcept;
  IndirmeYeri& operator=(IndirmeYeri&& o) noexcept;
  IndirmeYeri(const IndirmeYeri&) = delete;
  IndirmeYeri& operator=(const IndirmeYeri&) = delete;
  ~IndirmeYeri();

  const std::string& hedef() const { return hedef_; }
  // Where the web view is to write the file; nothing is there yet.
  const std::string& yazilacak_yol() const { return yazilacak_; }

  // Moves the written file onto the claimed name. Refuses, replacing nothing, when the name no
  // longer holds this claim's empty file.
  Sonuc<> tamamla();
  // Removes the private folder and, unless completed, the claim while it is still this one's.
  void birak();

 private:
  IndirmeYeri() = default;
  bool ayirma_yerinde() const;

  std::string hedef_;
  std::string klasor_;  // private, beside the target
  std::string yazilacak_;
  dev_t aygit_ = 0;
  ino_t dugum_ = 0;
  bool tamamlandi_ = false;
  bool bos_ = true;  // moved from, or already released
};

}  // namespace morvellan::platform
