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
  // `file`: the downloaded file, which a click on the notification shows (empty: none known).
  std::function<void(const std::string& title, const std::string& body, const std::string& file)> notify;
  // What names the file system of a folder takes; unset: Linux's usual limits.
  std::function<platform::FileNameRules(const std::string& dir)> name_rules;
};

// The application action a click on a download's notification runs, with the file's path.
inline constexpr std::string_view kDownloadNotificationAction = "notification-download";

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

// Whether a download may start. One that a document of another origin than the panel started
// needs a user gesture; the panel's own documents, the client's embedded pages and the client
// itself start downloads as they please. The request tells who started it: its Referer names
// the document. Without one, Sec-Fetch-Site "none" is the client itself, a download of the
// window's own page (Sec-Fetch-Dest "document") keeps the page's rule, "same-origin" is the
// download's own origin, and a blob: address names the origin that made it. A download whose
// starter none of that names counts as started by another origin. Pure; any thread.
platform::DownloadDecision decide_download_start(const platform::DownloadFacts& facts,
                                                 std::string_view panel_origin,
                                                 std::string_view local_asset_host);

// Removes what downloads interrupted by an earlier end of the client left in the Downloads
// folder: only what they marked as theirs (platform::remove_download_leftovers).
void remove_interrupted_downloads();

// Attaches the handler, over the real system, to a window's handlers.
void attach_download_handler(platform::WindowHandlers& handlers, platform::App app);

}  // namespace morvellan
