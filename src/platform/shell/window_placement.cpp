/*
 * Keeps one window state per label in states_ and converts the whole set to and from JSON text.
 * Loading parses the file into that map, lookups answer from it, and saving writes all of it back
 * in place of the file. Parsing drops an entry it can't use and keeps the others, so one damaged
 * window doesn't cost the rest their places.
 */
#include "platform/shell/window_placement.hpp"


#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/core/files.hpp"

namespace morvellan::platform {
namespace {

constexpr int kLimit = 100000;  // no real screen is this large: anything beyond is corrupt

// Both bounds are exclusive, so a value clamped to kLimit or -kLimit still counts as out of range;
// get_int depends on that.
bool plausible(int value) { return value > -kLimit && value < kLimit; }

}  // namespace

std::map<std::string, WindowState> WindowPlacement::parse(const std::string& text) {
  std::map<std::string, WindowState> result;
  // With exceptions off, malformed text gives a discarded value. That isn't an object, so the
  // result is an empty map.
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return result;
  for (auto& [label, entry] : json.items()) {
    if (!entry.is_object()) continue;
    auto get_int = [&](const char* name) -> std::optional<int> {
      auto it = entry.find(name);
      if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
      // A number above the signed range is read unsigned: as long long it would wrap round.
      const long long value =
          it->is_number_unsigned()
              ? static_cast<long long>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kLimit))
              : it->get<long long>();
      // Clamping comes before the cast so that a large number can't wrap into a plausible int:
      // -5000000000 becomes -100000 and is refused, while 1920 passes unchanged.
      if (!plausible(static_cast<int>(std::clamp<long long>(value, -kLimit, kLimit)))) return std::nullopt;
      return static_cast<int>(value);
    };
    auto get_bool = [&](const char* name, bool fallback) {
      auto it = entry.find(name);
      return it != entry.end() && it->is_boolean() ? it->get<bool>() : fallback;
    };
    auto width = get_int("genislik"), height = get_int("yukseklik");
    if (!width || !height || *width <= 0 || *height <= 0) continue;
    WindowState state;
    state.width = *width;
    state.height = *height;
    auto x = get_int("x"), y = get_int("y");
    // A position needs both coordinates; with only one usable, the state keeps its size and has no
    // position.
    if (x && y) state.position = std::pair{*x, *y};
    state.maximized = get_bool("buyutulmus", false);
    state.visible = get_bool("gorunur", true);
    state.decorated = get_bool("cerceveli", true);
    state.fullscreen = get_bool("tam_ekran", false);
    result[label] = state;
  }
  return result;
}

std::string WindowPlacement::serialize(const std::map<std::string, WindowState>& states) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, state] : states) {
    nlohmann::json entry = {{"genislik", state.width},       {"yukseklik", state.height},
                            {"buyutulmus", state.maximized}, {"gorunur", state.visible},
                            {"cerceveli", state.decorated},  {"tam_ekran", state.fullscreen}};
    if (state.position) {
      entry["x"] = state.position->first;
      entry["y"] = state.position->second;
    }
    json[label] = std::move(entry);
  }
  return json.dump(2) + "\n";
}

void WindowPlacement::load() {
  // When no text can be read, states_ stays as it was; malformed text replaces it with an empty
  // map.
  if (auto text = read_whole_file(file_)) states_ = parse(*text);
}

bool WindowPlacement::save() const { return replace_file(file_, serialize(states_)); }

std::optional<WindowState> WindowPlacement::find(const std::string& label) const {
  auto it = states_.find(label);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

}  // namespace morvellan::platform
