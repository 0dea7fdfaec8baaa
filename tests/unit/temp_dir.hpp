// Test fixtures on the real file system: a temporary folder removed with its contents.
#pragma once

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morvellan::test {

struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const char* tmpl = "morvellan-XXXXXX") {
    char* k = g_dir_make_tmp(tmpl, nullptr);
    path = k;
    g_free(k);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace morvellan::test
