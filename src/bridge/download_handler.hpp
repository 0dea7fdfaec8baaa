// The download handler of every panel window: a free name in the Downloads folder for each
// download, and a notification for each one that completes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/download_name.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/window.hpp"

namespace morvellan {

inline constexpr std::string_view kDownloadNotificationTitle = "İndirme tamamlandı";
inline constexpr std::string_view kDownloadNotificationSuffix = " İndirilenler klasörüne kaydedildi.";
inline constexpr std::string_view kUnnamedFile = "Dosya";

// What the handler asks of the system. Tests stand in for any part of it.
struct DownloadEnv {
  std::function<std::optional<std::string>()> downloads_dir;
  PathTaken taken;
  // A mark no earlier name holds, for when every numbered name is taken.
  std::function<std::string()> unique_suffix;
  std::function<void(const std::string& title, const std::string& body)> notify;
};

// The real system: the XDG Downloads folder, the file system, the notification service.
DownloadEnv real_download_env(platform::App app);

// "YYYYMMDD-HHMMSS-" and 32 random bits in hex.
std::string time_and_random_suffix();

class DownloadHandler {
 public:
  explicit DownloadHandler(DownloadEnv env) : env_(std::move(env)) {}

  // The destination for a requested download; nothing keeps the proposed one (no Downloads
  // folder). The download always goes on.
  std::optional<std::string> requested(const platform::DownloadRequest& request) const;
  // Announces a download that completed; a failed or cancelled one is passed over in silence.
  void finished(const platform::DownloadResult& result) const;

 private:
  DownloadEnv env_;
};

// Attaches the handler, over the real system, to a window's handlers.
void attach_download_handler(platform::WindowHandlers& handlers, platform::App app);

}  // namespace morvellan
