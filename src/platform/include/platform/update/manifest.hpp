// The update manifest: a JSON release description, read into the release it offers (if any).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/update/version.hpp"

namespace morvellan::platform {

// A release the update server offers for this platform.
struct Update {
  std::string version;  // as the manifest writes it
  std::string notes;
  std::string date;
  std::string url;        // where the package lies
  std::string signature;  // the package's minisign signature
};

inline constexpr std::size_t max_manifest_size = 64 * 1024;

// This build's key in "platforms", e.g. "linux-x86_64".
std::string_view platform_key();

// The trusted comment a release's package is signed with: "morvellan <version> <platform key>",
// e.g. "morvellan 3.2.0 linux-x86_64" (minisign -S -t "…"). It binds the signature to the one
// release and platform it was made for, so a signed package can't be offered as another one.
std::string release_comment(std::string_view version, std::string_view platform);

// The verified trusted comment names this release (`update.version`) and `platform`; otherwise an
// error that says what the signature was made for.
Result<> check_release_comment(std::string_view trusted_comment, const Update& update,
                               std::string_view platform);

// Reads the manifest. Nothing when it offers no version greater than `running`; an error when
// it can't be read, is too large, or has no usable entry for `platform`.
Result<std::optional<Update>> parse_manifest(std::string_view text, std::string_view platform,
                                             const SemanticVersion& running);

}  // namespace morvellan::platform
