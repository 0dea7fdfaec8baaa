/*
 * Drives a self-update from the server's manifest to the replaced installation. The settings are
 * first turned into a parsed key and running version, so later steps work with usable ones. A
 * check yields an offer; installing that offer downloads the package into memory, verifies its
 * signature, matches the signed comment to the offered version and platform, and only then unpacks
 * it. Both paths begin by confirming that the installation can be replaced.
 */
#include "platform/update/installer.hpp"

#include <span>

#include "platform/update/install_tree.hpp"

namespace morvellan::platform {

Result<UpdateClient> UpdateClient::create(UpdateSettings settings) {
  auto key = parse_public_key(settings.public_key);
  if (!key) return std::unexpected(key.error());
  auto version = parse_version(settings.running_version);
  if (!version) return error("çalışan sürüm okunamadı: " + settings.running_version);
  if (!settings.url.starts_with("https://")) return error("güncelleme adresi https değil: " + settings.url);
  // The settings are moved last because the checks above still read them.
  return UpdateClient(std::move(settings), *key, std::move(*version));
}

// A place given in the settings skips the search but not the tree check. Nothing is cached, so
// each caller sees the tree as it is now.
Result<InstallPlace> UpdateClient::replaceable_place() const {
  auto location =
      settings_.install_place ? Result<InstallPlace>(*settings_.install_place) : find_install_place();
  if (!location) return std::unexpected(not_self_updating(location.error().message));
  if (auto r = check_tree_is_ours(location->root); !r) return std::unexpected(r.error());
  return location;
}

// Turns replaceable_place around: success gives nullopt, and a failure of either of its steps
// gives the message.
std::optional<std::string> UpdateClient::updated_elsewhere() const {
  auto location = replaceable_place();
  if (location) return std::nullopt;
  return location.error().message;
}

Result<std::optional<Update>> UpdateClient::check() const {
  // Before any request: an installation the updater can't replace is never offered anything.
  if (auto location = replaceable_place(); !location) return std::unexpected(location.error());
  auto response =
      https_get({settings_.url, max_manifest_size, settings_.manifest_timeout, {}}, settings_.trust);
  if (!response) return std::unexpected(response.error());
  // Must come before the range test: 204 lies within 200 to 299, and its empty body would fail as
  // invalid JSON instead of meaning "no update".
  if (response->status == 204) return std::nullopt;
  if (response->status < 200 || response->status > 299)
    return error("güncelleme sunucusu HTTP " + std::to_string(response->status) + " ile yanıt verdi");
  return parse_manifest(response->body, platform_key(), version_);
}

Result<InstallPlace> UpdateClient::download_and_install(const Update& update,
                                                        std::function<void(std::size_t)> on_chunk,
                                                        std::function<void()> download_finished) const {
  // A tree we can't replace is known before anything is downloaded.
  auto location = replaceable_place();
  if (!location) return std::unexpected(location.error());

  auto response = https_get({update.url, max_package_size, settings_.package_timeout, std::move(on_chunk)},
                            settings_.trust);
  if (!response) return std::unexpected(response.error());
  if (response->status < 200 || response->status > 299)
    return error("paket indirilemedi: sunucu HTTP " + std::to_string(response->status) + " ile yanıt verdi");
  // Runs after a 2xx answer but before verification, so it marks the end of the transfer, not a
  // successful update.
  if (download_finished) download_finished();

  // The bytes verified are the bytes unpacked: nothing is read again from anywhere.
  std::span<const std::uint8_t> package(reinterpret_cast<const std::uint8_t*>(response->body.data()),
                                        response->body.size());
  auto comment = verify_signature(key_, update.signature, package);
  if (!comment) return std::unexpected(comment.error());
  // The signature holds for some release of ours; it must be this one, for this platform.
  if (auto r = check_release_comment(*comment, update, platform_key()); !r) return std::unexpected(r.error());
  if (auto r = install_package(package, *location, {update.version, settings_.reference_executable}); !r)
    return std::unexpected(r.error());
  return *location;
}

}  // namespace morvellan::platform
