// Test fixtures on the real file system: a temporary folder removed with its contents.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace morvellan::test {

// A new folder in the system's temporary folder, the trailing X's of `tmpl` made random.
inline std::filesystem::path make_temp_dir(const char* tmpl) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const std::string name(tmpl);
  const auto stem = name.substr(0, name.find_last_not_of('X') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem;
    for (auto i = stem.size(); i < name.size(); ++i) candidate += letters[random() % (sizeof letters - 1)];
    const auto path = std::filesystem::temp_directory_path() / candidate;
    // create_directory is false when something is there already: never someone else's folder.
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("no temporary folder could be made");
}

struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const char* tmpl = "morvellan-XXXXXX") : path(make_temp_dir(tmpl)) {}
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace morvellan::test
