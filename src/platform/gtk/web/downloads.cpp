#include "gtk/web/downloads.hpp"

#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "gtk/core/gobject.hpp"
#include "platform/web/download_place.hpp"

namespace morvellan::platform {
namespace {

constexpr char kRecordKey[] = "morvellan-download";
constexpr char kNavigationsKey[] = "morvellan-recent-navigations";
// A handler that names a place that gets taken before it can be claimed is asked again.
constexpr int kMaxAttempts = 3;
// Navigations a view remembers for the downloads they may turn into; a download starts within
// moments of its navigation, while a page makes few navigations in that time.
constexpr std::size_t kRememberedNavigations = 64;

struct DownloadRecord {
  // Copied when the download starts: the window may be closed before it ends.
  WindowHandlers handlers;
  std::string url;
  std::optional<DownloadPlace> place;
  bool failed = false;
  bool refused = false;
};

struct RecentNavigation {
  std::string uri;
  bool user_gesture = false;
};
using RecentNavigations = std::deque<RecentNavigation>;

DownloadFacts download_facts(WebKitDownload* download, WebKitWebView* view, const std::string& uri) {
  DownloadFacts facts;
  facts.url = parse_url(uri);
  auto* request = webkit_download_get_request(download);
  if (auto* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr) {
    if (const char* referrer = soup_message_headers_get_one(headers, "Referer"))
      facts.referrer = parse_url(referrer);
    if (const char* site = soup_message_headers_get_one(headers, "Sec-Fetch-Site")) facts.fetch_site = site;
    if (const char* dest = soup_message_headers_get_one(headers, "Sec-Fetch-Dest")) facts.fetch_dest = dest;
  }
  facts.user_gesture = view && take_user_gesture(view, uri);
  return facts;
}

// What the web view would choose itself: the suggested name in the Downloads folder (never the
// home folder itself); nothing without a Downloads folder.
std::string suggested_path(const char* suggested_name) {
  if (!suggested_name || !*suggested_name) return {};
  const auto dir = downloads_dir();
  if (!dir) return {};
  GCharPtr name(g_strdelimit(g_strdup(suggested_name), G_DIR_SEPARATOR_S, '_'));
  GCharPtr path(g_build_filename(dir->c_str(), name.get(), nullptr));
  return path.get();
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested_name, gpointer data) {
  auto* record = static_cast<DownloadRecord*>(data);
  if (record->refused) {
    // Never the engine's own choice of place either.
    webkit_download_cancel(download);
    return TRUE;
  }
  DownloadRequest request{record->url, suggested_path(suggested_name)};
  std::string previous;
  for (int i = 0; i < kMaxAttempts; ++i) {
    std::string target = request.suggested_path;
    if (record->handlers.download_requested)
      if (auto chosen = record->handlers.download_requested(request)) target = std::move(*chosen);
    if (target.empty() || target == previous) break;
    if (auto place = DownloadPlace::claim(target)) {
      record->place = std::move(*place);
      webkit_download_set_destination(download, record->place->write_path().c_str());
      return TRUE;
    }
    previous = std::move(target);
  }
  // No place could be claimed. Handing the web view a path that exists would make it fail and
  // delete whatever is there, so the download ends here.
  webkit_download_cancel(download);
  return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) { static_cast<DownloadRecord*>(data)->failed = true; }

// The web view reports a transfer the server broke off as finished. A body with a declared
// length that came up short is not complete; a coded body's length says nothing of the file's.
bool is_incomplete(WebKitDownload* download, const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return true;
  auto* response = webkit_download_get_response(download);
  if (!response) return false;
  guint64 expected = webkit_uri_response_get_content_length(response);
  if (expected == 0) return false;
  if (auto* headers = webkit_uri_response_get_http_headers(response)) {
    const char* encoding = soup_message_headers_get_one(headers, "Content-Encoding");
    if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0) return false;
  }
  return static_cast<guint64>(info.st_size) < expected;
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* record = static_cast<DownloadRecord*>(data);
  if (record->refused) return;
  bool succeeded = !record->failed && record->place &&
                   !is_incomplete(download, record->place->write_path()) &&
                   record->place->complete().has_value();
  std::optional<std::string> path;
  if (record->place) {
    if (succeeded) path = record->place->target();
    record->place->release();
  }
  if (record->handlers.download_finished)
    record->handlers.download_finished(DownloadResult{record->url, path, succeeded});
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  const auto& handlers_of = owner_of<const HandlersOfView>(data);
  auto owned = std::make_unique<DownloadRecord>();
  auto* view = webkit_download_get_web_view(download);
  if (view)
    if (const auto* handlers = handlers_of(view)) owned->handlers = *handlers;
  if (auto* request = webkit_download_get_request(download))
    if (const char* uri = webkit_uri_request_get_uri(request)) owned->url = uri;
  if (owned->handlers.download_started)
    owned->refused = owned->handlers.download_started(download_facts(download, view, owned->url)) ==
                     DownloadDecision::refuse;
  // The record lives as long as the download: a download dropped unfinished releases its place.
  // The handlers below go with the download before its data does.
  auto* record = owned.release();
  g_object_set_data_full(G_OBJECT(download), kRecordKey, record, delete_as<DownloadRecord>);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), record);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), record);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), record);
  // Nothing is written before a destination is decided; a refused download never gets one.
  if (record->refused) webkit_download_cancel(download);
}

}  // namespace

bool take_user_gesture(WebKitWebView* view, const std::string& uri) {
  // A download's request and the navigation it came from (or the redirect that led to it, which
  // carries the gesture on) name the same address.
  auto* list = static_cast<RecentNavigations*>(g_object_get_data(G_OBJECT(view), kNavigationsKey));
  if (!list) return false;
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    if (it->uri != uri) continue;
    const bool gesture = it->user_gesture;
    list->erase(std::next(it).base());
    return gesture;
  }
  return false;
}

void note_navigation_action(WebKitWebView* view, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri) return;
  auto* list = static_cast<RecentNavigations*>(g_object_get_data(G_OBJECT(view), kNavigationsKey));
  if (!list) {
    list = new RecentNavigations;
    g_object_set_data_full(G_OBJECT(view), kNavigationsKey, list, delete_as<RecentNavigations>);
  }
  list->push_back({uri, webkit_navigation_action_is_user_gesture(action) != FALSE});
  if (list->size() > kRememberedNavigations) list->pop_front();
}

void connect_downloads(WebKitWebContext* context, HandlersOfView handlers_of) {
  connect_owned(context, "download-started", G_CALLBACK(on_download_started),
                std::make_shared<const HandlersOfView>(std::move(handlers_of)));
}

}  // namespace morvellan::platform
