// Fuzz target for the window placement store: the input is the file of saved windows. No crash
// or sanitizer report; every window read has a positive, plausible size and exactly the numbers
// the file writes for it; what is read writes out and reads back the same; the store reads the
// same from the file on disk.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/shell/window_placement.hpp"

using morvellan::platform::WindowPlacement;
using morvellan::platform::WindowState;

namespace {

[[noreturn]] void fail(const char* reason, std::string_view input, std::string_view label = {}) {
  std::fprintf(stderr, "%s\n  input: %.*s\n  label: %.*s\n", reason, static_cast<int>(input.size()),
               input.data(), static_cast<int>(label.size()), label.data());
  std::abort();
}

bool same(const WindowState& a, const WindowState& b) {
  return a.width == b.width && a.height == b.height && a.position == b.position &&
         a.maximized == b.maximized && a.visible == b.visible && a.decorated == b.decorated &&
         a.fullscreen == b.fullscreen;
}

// The number the file writes under `key`, spelled as the file spells it.
bool writes(const nlohmann::json& entry, const char* key, int value) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_number_integer() && it->dump() == std::to_string(value);
}

// A folder of this process's own for the file, removed when the fuzzer ends normally.
struct ScratchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("morvellan-placement-fuzz-" + std::to_string(getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& scratch_file() {
  static const ScratchFolder folder;
  static const std::string path = (folder.path / "pencereler.json").string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto states = WindowPlacement::parse(text);
  if (!states.empty()) {
    const auto file = nlohmann::json::parse(text);  // it read windows, so it is JSON
    for (const auto& [label, state] : states) {
      if (state.width <= 0 || state.height <= 0 || state.width >= 100000 || state.height >= 100000)
        fail("an implausible size was read", text, label);
      const auto& entry = file.at(label);
      if (!writes(entry, "genislik", state.width) || !writes(entry, "yukseklik", state.height))
        fail("the size read is not the file's", text, label);
      if (state.position &&
          (!writes(entry, "x", state.position->first) || !writes(entry, "y", state.position->second)))
        fail("the position read is not the file's", text, label);
    }
  }

  const auto again = WindowPlacement::parse(WindowPlacement::serialize(states));
  if (again.size() != states.size()) fail("the saved windows read back a different set", text);
  for (const auto& [label, state] : states) {
    auto it = again.find(label);
    if (it == again.end() || !same(it->second, state))
      fail("a saved window reads back different", text, label);
  }

  // The store itself, from a real file, when there is something it should find (writing a file
  // each run would slow the fuzzer several times over).
  if (states.empty()) return 0;
  std::ofstream(scratch_file(), std::ios::binary | std::ios::trunc) << text;
  WindowPlacement store(scratch_file());
  store.load();
  for (const auto& [label, state] : states) {
    auto found = store.find(label);
    if (!found || !same(*found, state)) fail("the store reads the file differently", text, label);
  }
  return 0;
}
