/*
 * Reads the JSON manifest into an offer for one platform and ties a signed package to that offer.
 * The parser validates the fields it needs before comparing versions, so a broken manifest is an
 * error even when it offers nothing newer. The offer's version text and the platform key later
 * form the exact comment that the package signature must carry.
 */
#include "platform/update/manifest.hpp"

#include <nlohmann/json.hpp>

namespace morvellan::platform {
namespace {

using Json = nlohmann::json;

// An optional text field: absent or a string, anything else is an error.
Result<std::string> string_field(const Json& obj, const char* name, bool required) {
  auto it = obj.find(name);
  if (it == obj.end()) {
    if (required) return error(std::string("güncelleme bildiriminde \"") + name + "\" yok");
    return std::string();
  }
  // JSON null counts as present, so "notes": null is an error while a manifest without "notes"
  // gives an empty string.
  if (!it->is_string()) return error(std::string("güncelleme bildiriminde \"") + name + "\" metin değil");
  return it->get<std::string>();
}

// The comment as the user may see it: printable ASCII only, cut short. It comes from the server.
std::string shown_comment(std::string_view comment) {
  constexpr std::size_t max_shown = 80;
  std::string shown;
  for (char c : comment.substr(0, max_shown)) shown += c >= 0x20 && c < 0x7F ? c : '?';
  if (comment.size() > max_shown) shown += "\u2026";
  return shown;
}

}  // namespace

// For version 1.2.0 on linux-x86_64 this gives "morvellan 1.2.0 linux-x86_64". The signing side
// must produce the same bytes, so changing this format makes existing signatures fail the check.
std::string release_comment(std::string_view version, std::string_view platform) {
  return "morvellan " + std::string(version) + " " + std::string(platform);
}

// The caller must pass a comment whose signature has been verified. Exact equality stops a validly
// signed package of another release or platform from passing as this one.
Result<> check_release_comment(std::string_view trusted_comment, const Update& update,
                               std::string_view platform) {
  const auto expected = release_comment(update.version, platform);
  if (trusted_comment == expected) return {};
  return error("paketin imzası bu sürüm ve platform için değil (imzada \"" + shown_comment(trusted_comment) +
               "\", beklenen \"" + expected + "\")");
}

// The text is both the key looked up under "platforms" and part of the signed comment, so the two
// must change together. 64-bit Windows is tested first because __x86_64__ alone would also match
// there.
std::string_view platform_key() {
#if defined(_WIN32) && defined(__x86_64__)
  return "windows-x86_64";
#elif defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "unknown processor: name its platform key"
#endif
}

Result<std::optional<Update>> parse_manifest(std::string_view text, std::string_view platform,
                                             const SemanticVersion& running) {
  if (text.size() > max_manifest_size) return error("güncelleme bildirimi çok büyük");
  Json root = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error arrives as a discarded value and has to be tested before
  // the root is used.
  if (root.is_discarded()) return error("güncelleme bildirimi geçerli JSON değil");
  if (!root.is_object()) return error("güncelleme bildirimi bir JSON nesnesi değil");

  auto version = string_field(root, "version", true);
  if (!version) return std::unexpected(version.error());
  auto offered = parse_version(*version);
  if (!offered) return error("güncelleme bildirimindeki sürüm okunamadı: " + *version);
  auto notes = string_field(root, "notes", false);
  if (!notes) return std::unexpected(notes.error());
  auto date = string_field(root, "pub_date", false);
  if (!date) return std::unexpected(date.error());

  auto platforms = root.find("platforms");
  if (platforms == root.end() || !platforms->is_object())
    return error("güncelleme bildiriminde \"platforms\" nesnesi yok");
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end())
    return error("güncelleme bildiriminde bu platform (" + std::string(platform) + ") için paket yok");
  if (!entry->is_object())
    return error("güncelleme bildirimindeki " + std::string(platform) + " girdisi nesne değil");
  auto url = string_field(*entry, "url", true);
  if (!url) return std::unexpected(url.error());
  auto signature = string_field(*entry, "signature", true);
  if (!signature) return std::unexpected(signature.error());

  // Equal and older versions are a success without an offer: running 1.2.0 and offered 1.2.0
  // compare as 0 and give nullopt. This also prevents downgrades.
  if (compare_versions(*offered, running) <= 0) return std::nullopt;
  // The version stays as the manifest spelled it, and that spelling is what the signed comment is
  // compared with.
  return Update{std::move(*version), std::move(*notes), std::move(*date), std::move(*url),
                std::move(*signature)};
}

}  // namespace morvellan::platform
