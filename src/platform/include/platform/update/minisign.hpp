// Minisign verification with libsodium: prehashed Ed25519 signatures and their trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace morvellan::platform {

struct PublicKey {
  std::array<std::uint8_t, 8> id;    // key id, as stored (little-endian)
  std::array<std::uint8_t, 32> key;  // Ed25519 public key
};

// The public key as the configuration holds it: base64 of the two-line public-key file.
Result<PublicKey> parse_public_key(std::string_view base64_file);
// The two-line public-key file itself ("untrusted comment: …" then the key line).
Result<PublicKey> parse_public_key_file(std::string_view file);

// Verifies `data` against a signature file (the four-line .minisig text, or base64 of it).
// Only prehashed ("ED") signatures are taken, and the global signature over the signature and
// the trusted comment must verify too. Any doubt is an error. Returns the trusted comment (the
// text after "trusted comment: "), which only a holder of the secret key can have written.
Result<std::string> verify_signature(const PublicKey& key, std::string_view signature,
                          std::span<const std::uint8_t> data);

}  // namespace morvellan::platform
