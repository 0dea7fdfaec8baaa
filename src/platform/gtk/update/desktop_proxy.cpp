/*
 * Turns the desktop resolver's answers for an address into the one proxy string curl takes. The
 * blocking lookup copies the answers out, and they are then tried in order, each translated on its
 * own, until one fits. An empty string is a success and means a direct connection, so callers must
 * tell it apart from an error.
 */
#include "gtk/update/desktop_proxy.hpp"

#include <gio/gio.h>

#include <array>
#include <utility>

#include "gtk/core/gobject.hpp"
#include "platform/core/ascii.hpp"

namespace morvellan::platform {

std::optional<std::string> curl_proxy_for(std::string_view gio_proxy) {
  const auto separator = gio_proxy.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string scheme = ascii_lowered(gio_proxy.substr(0, separator));
  const std::string_view rest = gio_proxy.substr(separator + 3);
  if (scheme == "direct") return std::string();
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kinds{{
      {"http", "http"},
      {"https", "https"},
      // GIO's "socks" tries version 5 first; both let the proxy resolve the name, as GIO does.
      {"socks", "socks5h"},
      {"socks5", "socks5h"},
      {"socks4a", "socks4a"},
      {"socks4", "socks4"},
  }};
  // Comes after the "direct" case, whose rest is normally empty; every other kind needs a host.
  if (rest.empty() || rest.front() == '/') return std::nullopt;
  for (const auto& [gio, curl] : kinds)
    if (scheme == gio) return std::string(curl) + "://" + std::string(rest);
  return std::nullopt;
}

Result<std::string> first_usable_proxy(const std::vector<std::string>& gio_proxies) {
  for (const auto& proxy : gio_proxies)
    if (auto usable = curl_proxy_for(proxy)) return *usable;
  if (gio_proxies.empty()) return error("masaüstünün vekil sunucu ayarı okunamadı");
  const auto& first = gio_proxies.front();
  return error("masaüstünün vekil sunucu ayarı kullanılamıyor (" + first.substr(0, first.find("://")) + ")");
}

Result<std::string> desktop_proxy(const std::string& url) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();  // not ours to free
  GError* raw_error = nullptr;
  GStrvPtr proxies(g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &raw_error));
  GErrorPtr failure(raw_error);
  // GLib's message is in the desktop's language, not the user's boxes': only the fact is kept.
  if (failure || !proxies) return error("masaüstünün vekil sunucu ayarı okunamadı");
  std::vector<std::string> answers;
  for (char** p = proxies.get(); *p; ++p) answers.emplace_back(*p);
  return first_usable_proxy(answers);
}

}  // namespace morvellan::platform
