// The update installer: asks the update endpoint for a newer release, downloads its package,
// verifies the minisign signature and installs it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/error.hpp"
#include "platform/update/https.hpp"
#include "platform/update/install.hpp"
#include "platform/update/manifest.hpp"
#include "platform/update/minisign.hpp"
#include "platform/update/version.hpp"

namespace morvellan::platform {

inline constexpr std::size_t max_package_size = 256u * 1024 * 1024;

struct UpdateSettings {
  std::string url;         // the manifest endpoint (https)
  std::string public_key;  // base64 of the two-line minisign public-key file
  std::string running_version;
  HttpsTrust trust;
  // Where to install; nothing means the tree this process runs from.
  std::optional<InstallPlace> install_place;
  // The package's executable must be built for the machine this ELF file is built for.
  std::filesystem::path reference_executable = "/proc/self/exe";
  std::chrono::seconds manifest_timeout{60};
  std::chrono::seconds package_timeout{30 * 60};
};

class UpdateClient {
 public:
  // Fails on settings it can't use (a bad key or version): then no check can run, and
  // verification is never skipped.
  static Result<UpdateClient> create(UpdateSettings settings);

  // Nothing when this installation updates itself. Otherwise the text that tells the user who
  // updates it (the system's package manager for a system or shared prefix): not a failure, and
  // no server is asked.
  std::optional<std::string> updated_elsewhere() const;

  // Nothing when the server offers no newer release (also for HTTP 204). Refuses, before any
  // request, an install tree that isn't wholly the updater's (with updated_elsewhere()'s text).
  Result<std::optional<Update>> check() const;

  // Checks the install tree again, downloads the package, verifies exactly these bytes, then
  // installs them. Returns where they went (restart() starts the new executable from there).
  Result<InstallPlace> download_and_install(const Update& update,
                                            std::function<void(std::size_t)> on_chunk = {},
                                            std::function<void()> download_finished = {}) const;

 private:
  UpdateClient(UpdateSettings settings, PublicKey key, SemanticVersion version)
      : settings_(std::move(settings)), key_(key), version_(std::move(version)) {}
  // The install tree, when it is one the updater may replace.
  Result<InstallPlace> replaceable_place() const;
  UpdateSettings settings_;
  PublicKey key_;
  SemanticVersion version_;
};

}  // namespace morvellan::platform
