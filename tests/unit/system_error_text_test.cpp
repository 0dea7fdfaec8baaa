// The system's failures as the user reads them: Turkish whatever the process locale says.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/core/system_error_text.hpp"

namespace {

using morvellan::platform::system_error_text;

TEST(SystemErrorText, CommonFailuresReadInTurkish) {
  const struct {
    int value;
    const char* text;
  } rows[] = {
      {EACCES, "izin yok"},
      {EPERM, "izin yok"},
      {ENOENT, "böyle bir dosya ya da klasör yok"},
      {ENOSPC, "diskte yer kalmadı"},
      {EROFS, "dosya sistemi salt okunur"},
      {ENOTEMPTY, "klasör boş değil"},
      {EXDEV, "başka bir dosya sisteminde"},
      {EIO, "diskten okunamadı ya da diske yazılamadı"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(system_error_text(row.value), row.text);
    // The same from a std::error_code, as the file system library reports it.
    EXPECT_EQ(system_error_text(std::make_error_code(static_cast<std::errc>(row.value))), row.text);
  }
}

TEST(SystemErrorText, AnUnlistedFailureGivesItsNumberNotTheLibrarysEnglish) {
  EXPECT_EQ(system_error_text(4093), "sistem hatası 4093");
  EXPECT_EQ(system_error_text(std::error_code(4093, std::generic_category())), "sistem hatası 4093");
}

}  // namespace
