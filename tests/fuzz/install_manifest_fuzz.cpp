// Fuzz target for the install manifest reader: the input is the list file of an install tree.
// No crash or sanitizer report; a refused list names why; every entry of an accepted one is a
// relative path of non-empty parts, none "." or "..", in valid UTF-8 without control characters;
// the entries written out again read back the same; the file on disk reads as its text does.
#include <glib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/update/install_manifest.hpp"

namespace fs = std::filesystem;
using namespace morvellan::platform;

namespace {

[[noreturn]] void fail(const char* reason, std::string_view input, std::string_view entry = {}) {
  std::fprintf(stderr, "%s\n  input: %.*s\n  entry: %.*s\n", reason, static_cast<int>(input.size()),
               input.data(), static_cast<int>(entry.size()), entry.data());
  std::abort();
}

bool acceptable(std::string_view entry) {
  if (entry.empty() || !g_utf8_validate(entry.data(), static_cast<gssize>(entry.size()), nullptr))
    return false;
  for (unsigned char c : entry)
    if (c < 0x20 || c == 0x7f) return false;
  std::size_t start = 0;
  for (;;) {
    const auto slash = entry.find('/', start);
    const auto part = entry.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// An install tree of this process's own for the file, removed when the fuzzer ends normally.
struct ScratchTree {
  fs::path root = fs::temp_directory_path() / ("morvellan-install-manifest-fuzz-" + std::to_string(getpid()));
  ScratchTree() { fs::create_directories((root / install_manifest_path).parent_path()); }
  ~ScratchTree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto manifest = parse_install_manifest(input);
  if (!manifest) {
    if (manifest.error().message.empty()) fail("an error without a message", input);
  } else {
    std::string written(install_manifest_header);
    for (const auto& entry : manifest->entries) {
      if (!acceptable(entry)) fail("an unacceptable entry was read", input, entry);
      if (!manifest->contains(entry)) fail("an entry read is not contained", input, entry);
      written += "\n" + entry;
    }
    auto again = parse_install_manifest(written + "\n");
    if (!again || again->entries != manifest->entries)
      fail("the entries written out read back different", input);
  }

  // The file on disk, for lists that read (writing a file each run would slow the fuzzer several
  // times over).
  if (!manifest) return 0;
  static const ScratchTree tree;
  std::ofstream(tree.root / install_manifest_path, std::ios::binary | std::ios::trunc) << input;
  auto from_file = read_install_manifest(tree.root);
  if (!from_file || from_file->entries != manifest->entries)
    fail("the file reads differently from its text", input);
  return 0;
}
