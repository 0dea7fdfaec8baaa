// Window placement store: size, position, maximised, visible, decorations and full screen of each
// window, keyed by window label, kept in one JSON file in the user's config folder.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace morvellan::platform {

struct WindowState {
  int width = 0, height = 0;
  std::optional<std::pair<int, int>> position;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

class WindowPlacement {
 public:
  explicit WindowPlacement(std::string file_path) : file_(std::move(file_path)) {}

  // Reads the file once. A missing, unreadable or corrupt file (or entry) means nothing saved.
  void load();
  // Writes every known state atomically (temporary file, then rename).
  bool save() const;

  std::optional<WindowState> find(const std::string& label) const;
  void update(const std::string& label, const WindowState& state) { states_[label] = state; }
  const std::string& file_path() const { return file_; }

  // Serialisation, separate for tests.
  static std::map<std::string, WindowState> parse(const std::string& text);
  static std::string serialize(const std::map<std::string, WindowState>& states);

 private:
  std::string file_;
  std::map<std::string, WindowState> states_;
};

}  // namespace morvellan::platform
