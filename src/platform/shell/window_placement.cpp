#include "platform/shell/window_placement.hpp"


#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/core/files.hpp"

namespace morvellan::platform {
namespace {

constexpr int kLimit = 100000;  // no real screen is this large: anything beyond is corrupt

bool plausible(int v) { return v > -kLimit && v < kLimit; }

}  // namespace

std::map<std::string, WindowState> WindowPlacement::parse(const std::string& text) {
  std::map<std::string, WindowState> result;
  auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return result;
  for (auto& [label, input] : json.items()) {
    if (!input.is_object()) continue;
    auto get_int = [&](const char* name) -> std::optional<int> {
      auto it = input.find(name);
      if (it == input.end() || !it->is_number_integer()) return std::nullopt;
      // A number above the signed range is read unsigned: as long long it would wrap round.
      const long long v =
          it->is_number_unsigned()
              ? static_cast<long long>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kLimit))
              : it->get<long long>();
      if (!plausible(static_cast<int>(std::clamp<long long>(v, -kLimit, kLimit)))) return std::nullopt;
      return static_cast<int>(v);
    };
    auto get_bool = [&](const char* name, bool fallback) {
      auto it = input.find(name);
      return it != input.end() && it->is_boolean() ? it->get<bool>() : fallback;
    };
    auto g = get_int("genislik"), y = get_int("yukseklik");
    if (!g || !y || *g <= 0 || *y <= 0) continue;
    WindowState d;
    d.width = *g;
    d.height = *y;
    auto x = get_int("x"), yy = get_int("y");
    if (x && yy) d.position = std::pair{*x, *yy};
    d.maximized = get_bool("buyutulmus", false);
    d.visible = get_bool("gorunur", true);
    d.decorated = get_bool("cerceveli", true);
    d.fullscreen = get_bool("tam_ekran", false);
    result[label] = d;
  }
  return result;
}

std::string WindowPlacement::serialize(const std::map<std::string, WindowState>& states) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, d] : states) {
    nlohmann::json input = {{"genislik", d.width},  {"yukseklik", d.height},    {"buyutulmus", d.maximized},
                            {"gorunur", d.visible}, {"cerceveli", d.decorated}, {"tam_ekran", d.fullscreen}};
    if (d.position) {
      input["x"] = d.position->first;
      input["y"] = d.position->second;
    }
    json[label] = std::move(input);
  }
  return json.dump(2) + "\n";
}

void WindowPlacement::load() {
  if (auto text = read_whole_file(file_)) states_ = parse(*text);
}

bool WindowPlacement::save() const { return replace_file(file_, serialize(states_)); }

std::optional<WindowState> WindowPlacement::find(const std::string& label) const {
  auto it = states_.find(label);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

}  // namespace morvellan::platform
