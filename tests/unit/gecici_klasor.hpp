// Test fixtures on the real file system: a temporary folder removed with its contents.
#pragma once

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morvellan::test {

struct GeciciKlasor {
  std::filesystem::path yol;
  explicit GeciciKlasor(const char* sablon = "morvellan-XXXXXX") {
    char* k = g_dir_make_tmp(sablon, nullptr);
    yol = k;
    g_free(k);
  }
  ~GeciciKlasor() { std::filesystem::remove_all(yol); }
  GeciciKlasor(const GeciciKlasor&) = delete;
  GeciciKlasor& operator=(const GeciciKlasor&) = delete;
};

inline void dosya_yaz(const std::filesystem::path& yol, const std::string& icerik) {
  std::ofstream(yol, std::ios::binary) << icerik;
}

}  // namespace morvellan::test
