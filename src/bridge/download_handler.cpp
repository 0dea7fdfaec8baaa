/*
 * Decides whether a download may start, where it is saved and what is announced at its end.
 * attach_download_handler puts three callbacks on a window: the first calls the pure
 * decide_download_start, the other two share one DownloadHandler. That handler reaches the system
 * only through the functions in its DownloadEnv, which real_download_env fills in. It keeps no
 * record of single downloads, so finished works from the result alone.
 */
#include "bridge/download_handler.hpp"

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include "navigation/program_state.hpp"
#include "navigation/program_config.hpp"
#include "platform/desktop/notifications.hpp"
#include "platform/web/assets.hpp"
#include "platform/web/download_place.hpp"

namespace morvellan {

// The time takes 15 characters, the hyphen 1 and the hex digits 8, so the 24 characters fit the
// buffer with room for the NUL.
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
      .notify =
          [app = std::move(app)](const std::string& title, const std::string& body, const std::string& file) {
            // Stays unset when the file is unknown, so the notification is shown without a click
            // action.
            std::optional<platform::NotificationClick> click;
            if (!file.empty())
              click = platform::NotificationClick{std::string(kDownloadNotificationAction), file};
            platform::show_notification(app, title, body, click);
          },
      .name_rules = [](const std::string& dir) { return platform::file_name_rules(dir); },
  };
}

std::optional<std::string> DownloadHandler::requested(const platform::DownloadRequest& request) const {
  auto name = download_name(request.suggested_path, request.url);
  auto dir = env_.downloads_dir();
  if (!dir) return std::nullopt;
  // The rules depend on the folder, so it must be known first; the same rules then serve
  // safe_name, find_free_path and fitted_name.
  const auto rules = env_.name_rules ? env_.name_rules(*dir) : platform::kPosixFileNames;
  name = safe_name(name, rules);
  if (auto path = find_free_path(*dir, name, env_.taken, rules)) return path;
  // Every numbered name is taken (or none fits); a marked name replaces nothing either.
  const auto parts = split_name(name);
  // Being new rests on the suffix here: this path is not passed to env_.taken. numbered_name steps
  // in when fitted_name finds no name that fits.
  const auto suffix = env_.unique_suffix();
  return join_path(*dir, fitted_name(*dir, parts, suffix, rules).value_or(numbered_name(parts, suffix)));
}

void remove_interrupted_downloads() {
  if (auto dir = platform::downloads_dir()) platform::remove_download_leftovers(*dir);
}

void DownloadHandler::finished(const platform::DownloadResult& result) const {
  if (!result.succeeded) return;
  auto name = result.path ? file_name(*result.path) : std::string();
  // With no path in the result the text reads "Dosya İndirilenler klasörüne kaydedildi." and the
  // empty file passed along means no click action.
  if (name.empty()) name = kUnnamedFile;
  env_.notify(std::string(kDownloadNotificationTitle), name + std::string(kDownloadNotificationSuffix),
              result.path.value_or(std::string()));
}

namespace {

// The order of the tests matters. A referrer settles the question alone, so a foreign document is
// refused even if fetch_site says "none" or "same-origin"; the fetch fields count only when there
// is no referrer.
bool started_by_client_or_panel(const platform::DownloadFacts& facts, std::string_view panel_origin,
                                std::string_view local_asset_host) {
  if (facts.referrer) {
    if (facts.referrer->origin() == panel_origin) return true;
    return facts.referrer->scheme() == platform::asset_scheme && facts.referrer->has_host() &&
           facts.referrer->hostname() == local_asset_host;
  }
  // The client's own loads, and the window's own page where nothing names who moved it (the
  // start page's move to the panel names nobody): only panel addresses get this far there.
  if (facts.fetch_site == "none" || facts.fetch_dest == "document") return true;
  if (!facts.url) return false;
  // Both cases compare the download's own origin with the panel's: "same-origin" alone says only
  // that starter and target match, not that they are the panel.
  if (facts.fetch_site == "same-origin" || facts.url->scheme() == "blob")
    return facts.url->origin() == panel_origin;
  // Whatever is left, such as "cross-site" or an empty fetch_site, names no known starter.
  return false;
}

}  // namespace

platform::DownloadDecision decide_download_start(const platform::DownloadFacts& facts,
                                                 std::string_view panel_origin,
                                                 std::string_view local_asset_host) {
  // A user gesture is enough by itself, whatever the referrer or address.
  if (facts.user_gesture || started_by_client_or_panel(facts, panel_origin, local_asset_host))
    return platform::DownloadDecision::allow;
  return platform::DownloadDecision::refuse;
}

void attach_download_handler(platform::WindowHandlers& handlers, platform::App app) {
  // `config` refers to the app's state, so it is read before `app` is moved away below.
  const auto& config = app.state().config;
  handlers.download_started = [panel_origin = config.panel_origin,
                               asset_host =
                                   config.hosts.local_asset_host](const platform::DownloadFacts& facts) {
    return decide_download_start(facts, panel_origin, asset_host);
  };
  // Both callbacks hold the shared pointer, so the handler lives as long as either of them does.
  auto handler = std::make_shared<const DownloadHandler>(real_download_env(std::move(app)));
  handlers.download_requested = [handler](const platform::DownloadRequest& request) {
    return handler->requested(request);
  };
  handlers.download_finished = [handler](const platform::DownloadResult& result) {
    handler->finished(result);
  };
}

}  // namespace morvellan
