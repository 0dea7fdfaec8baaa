// Fuzz target for the package unpacker: the input is the package (.tar.gz, or a plain tar, which
// the reader takes as well). Each run unpacks into a fresh scratch folder beside a sentinel
// folder. No crash or sanitizer report, and after every run, whatever the outcome:
// - nothing outside the scratch folder was created, removed or changed: the sentinel tree and
//   the names beside the scratch folder are as they were (type, mode, size, times, link count,
//   link target), and the absolute escape path the hostile seeds aim at does not exist;
// - after a successful unpack the scratch tree holds only folders, files and links, and every
//   link resolves inside it.
// The scratch folder is emptied before each run; the whole base folder goes when the fuzzer ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "platform/update/archive.hpp"

namespace fs = std::filesystem;
using morvellan::platform::unpack_archive;

namespace {

// Hostile seeds aim absolute paths and links here (the fuzzer can't know the scratch folder).
constexpr const char* escape_path = "/tmp/morvellan-archive-fuzz-escape";

[[noreturn]] void fail(const std::string& reason) {
  std::fprintf(stderr, "%s\n", reason.c_str());
  std::abort();
}

// What a change outside would alter; access times are left out, as reading is allowed.
struct Stat {
  unsigned mode = 0;
  unsigned long links = 0;
  long long size = 0, inode = 0, modified = 0, changed = 0;
  std::string target;
  bool operator==(const Stat&) const = default;
};

Stat stat_of(const fs::path& path) {
  struct stat s {};
  if (lstat(path.c_str(), &s) != 0) fail("lstat failed: " + path.string());
  Stat result{s.st_mode,
              static_cast<unsigned long>(s.st_nlink),
              static_cast<long long>(s.st_size),
              static_cast<long long>(s.st_ino),
              s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec,
              s.st_ctim.tv_sec * 1000000000LL + s.st_ctim.tv_nsec,
              {}};
  if (S_ISLNK(s.st_mode)) result.target = fs::read_symlink(path).string();
  return result;
}

// Everything under `root` except `skip`, by path, as lstat sees it (links are not followed).
std::map<std::string, Stat> snapshot(const fs::path& root, const fs::path& skip) {
  std::map<std::string, Stat> result;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    result[it->path().lexically_relative(root).string()] = stat_of(it->path());
  }
  return result;
}

struct Place {
  fs::path base, scratch, sentinel;
  std::map<std::string, Stat> before;

  Place() {
    std::string pattern = (fs::temp_directory_path() / "morvellan-archive-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("mkdtemp failed");
    base = pattern;
    scratch = base / "scratch";
    sentinel = base / "outside";
    fs::create_directories(sentinel / "dir");
    std::ofstream(sentinel / "file") << "sentinel\n";
    std::ofstream(sentinel / "dir" / "file") << "sentinel\n";
    fs::create_symlink("file", sentinel / "link");
    fs::create_directory_symlink("dir", sentinel / "dir-link");
    std::ofstream(base / "beside") << "sentinel\n";
    fs::create_directory(scratch);
    before = snapshot(base, scratch);
  }
  ~Place() {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
};

std::string describe(const std::map<std::string, Stat>& before, const std::map<std::string, Stat>& after) {
  std::string text;
  for (const auto& [path, stat] : after) {
    auto it = before.find(path);
    if (it == before.end())
      text += "  created: " + path + "\n";
    else if (it->second != stat)
      text += "  changed: " + path + "\n";
  }
  for (const auto& [path, stat] : before)
    if (!after.contains(path)) text += "  removed: " + path + "\n";
  return text;
}

void check_unpacked(const fs::path& scratch) {
  const auto root = fs::canonical(scratch);
  for (auto it = fs::recursive_directory_iterator(scratch); it != fs::recursive_directory_iterator(); ++it) {
    const auto status = it->symlink_status();
    const auto name = it->path().lexically_relative(scratch).string();
    if (fs::is_symlink(status)) {
      std::error_code error;
      const auto real = fs::weakly_canonical(it->path(), error);
      auto [a, b] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
      (void)b;
      if (error || a != root.end()) fail("an unpacked link points outside: " + name);
    } else if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
      fail("an unpacked entry is neither file, folder nor link: " + name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Place place;

  std::error_code error;
  fs::remove_all(place.scratch, error);
  if (error) fail("the scratch folder could not be emptied: " + error.message());
  fs::create_directory(place.scratch);

  auto result = unpack_archive({data, size}, place.scratch);

  const auto after = snapshot(place.base, place.scratch);
  if (after != place.before)
    fail(std::string("something outside the scratch folder changed (") +
         (result ? "unpacked" : result.error().message) + "):\n" + describe(place.before, after));
  struct stat s {};
  if (lstat(escape_path, &s) == 0) fail(std::string("the archive reached ") + escape_path);

  if (result)
    check_unpacked(place.scratch);
  else if (result.error().message.empty())
    fail("an error without a message");
  return 0;
}
