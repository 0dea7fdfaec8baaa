#include "bridge/download_handler.hpp"

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "platform/desktop/notifications.hpp"
#include "platform/web/download_place.hpp"

namespace morvellan {

std::string time_and_random_suffix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char time[32];
  std::strftime(time, sizeof time, "%Y%m%d-%H%M%S", &local);
  std::random_device rng;
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%s-%08x", time, static_cast<unsigned>(rng()));
  return suffix;
}

DownloadEnv real_download_env(platform::App app) {
  return DownloadEnv{
      .downloads_dir = [] { return platform::downloads_dir(); },
      .taken = [](const std::string& path) { return platform::path_is_taken(path); },
      .unique_suffix = time_and_random_suffix,
      .notify = [app = std::move(app)](
                    const std::string& title,
                    const std::string& body) { platform::show_notification(app, title, body); },
  };
}

std::optional<std::string> DownloadHandler::requested(const platform::DownloadRequest& request) const {
  auto name = download_name(request.suggested_path, request.url);
  auto dir = env_.downloads_dir();
  if (!dir) return std::nullopt;
  name = safe_name(name);
  if (auto path = find_free_path(*dir, name, env_.taken)) return path;
  // Every numbered name is taken; a marked name replaces nothing either.
  return join_path(*dir, numbered_name(split_name(name), env_.unique_suffix()));
}

void DownloadHandler::finished(const platform::DownloadResult& result) const {
  if (!result.succeeded) return;
  auto name = result.path ? file_name(*result.path) : std::string();
  if (name.empty()) name = kUnnamedFile;
  env_.notify(std::string(kDownloadNotificationTitle), name + std::string(kDownloadNotificationSuffix));
}

void attach_download_handler(platform::WindowHandlers& handlers, platform::App app) {
  auto handler = std::make_shared<const DownloadHandler>(real_download_env(std::move(app)));
  handlers.download_requested = [handler](const platform::DownloadRequest& request) {
    return handler->requested(request);
  };
  handlers.download_finished = [handler](const platform::DownloadResult& result) {
    handler->finished(result);
  };
}

}  // namespace morvellan
