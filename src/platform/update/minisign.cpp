/*
 * Reads minisign public keys and signatures and checks a package against them with libsodium. Text
 * is split into lines and its base64 lines are decoded to fixed-size records, whose lengths are
 * checked before any byte is picked out. Verification takes two steps: the first signature covers
 * the package's hash, the second covers the first signature together with the trusted comment. The
 * comment is returned only when both hold, so callers can base decisions on it.
 */
#include "platform/update/minisign.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace morvellan::platform {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Room for every full group of four characters plus one partial group; the real length is set
  // after decoding. A 56-character key line gets 45 bytes and shrinks to 42.
  std::vector<std::uint8_t> output(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(output.data(), output.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // libsodium stops quietly at the first character it can't read.
  if (end != text.data() + text.size()) return std::nullopt;
  output.resize(length);
  return output;
}

// Splits into lines at "\n", dropping one "\r" before it; a final line break is optional.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

std::string key_id_text(const std::uint8_t* id) {
  // Shown as minisign shows key ids: the little-endian number in upper-case hex.
  std::string text;
  // Two digits and the terminating zero that snprintf writes.
  char hex[3];
  // Starts at the last byte because the id is stored lowest byte first: bytes 01 to 08 print as
  // 0807060504030201.
  for (int i = 7; i >= 0; --i) {
    std::snprintf(hex, sizeof hex, "%02X", id[i]);
    text += hex;
  }
  return text;
}

bool sodium_ready() {
  // The static runs sodium_init once, even with several threads calling. It returns 1 when the
  // library was already initialised, so only negative values are failures.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<PublicKey> parse_public_key_file(std::string_view file) {
  auto key_lines = lines(file);
  if (key_lines.size() != 2 || !key_lines[0].starts_with(untrusted_prefix))
    return error("güncelleme anahtarı iki satırlık bir minisign açık anahtarı değil");
  auto raw = base64_decode(key_lines[1]);
  // The record is 2 algorithm bytes, 8 key id bytes and 32 key bytes, which gives the offsets 2
  // and 10 used below.
  if (!raw || raw->size() != 2 + 8 + 32) return error("güncelleme anahtarının anahtar satırı okunamadı");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return error("güncelleme anahtarı Ed25519 anahtarı değil");
  PublicKey key;
  std::memcpy(key.id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

// Takes the whole two-line key file encoded once more, so the key line is decoded twice. The outer
// text may not end in a line break, because base64_decode refuses leftover characters.
Result<PublicKey> parse_public_key(std::string_view base64_file) {
  auto file = base64_decode(base64_file);
  if (!file) return error("güncelleme anahtarı base64 olarak okunamadı");
  return parse_public_key_file(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Result<std::string> verify_signature(const PublicKey& key, std::string_view signature,
                          std::span<const std::uint8_t> data) {
  if (!sodium_ready()) return error("imza doğrulaması başlatılamadı");

  // The manifest may carry the signature file as it is or base64-encoded.
  std::string plain;
  if (!signature.starts_with(untrusted_prefix)) {
    std::string_view trimmed = signature;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.remove_suffix(1);
    auto decoded = base64_decode(trimmed);
    if (!decoded) return error("paket imzası okunamadı");
    plain.assign(decoded->begin(), decoded->end());
    signature = plain;
  }

  auto signature_lines = lines(signature);
  if (signature_lines.size() != 4 || !signature_lines[0].starts_with(untrusted_prefix) ||
      !signature_lines[2].starts_with(trusted_prefix))
    return error("paket imzası dört satırlık bir minisign imzası değil");
  auto raw = base64_decode(signature_lines[1]);
  // 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the signature itself.
  if (!raw || raw->size() != 2 + 8 + 64) return error("paket imzasının imza satırı okunamadı");
  auto global_signature = base64_decode(signature_lines[3]);
  if (!global_signature || global_signature->size() != 64)
    return error("paket imzasının son satırı okunamadı");

  // Only prehashed signatures: the algorithm bytes are not signed, so a verifier that also
  // takes the legacy form accepts the BLAKE2b hash of any signed file as a "package".
  if ((*raw)[0] != 'E' || (*raw)[1] != 'D') return error("paket imzası desteklenmeyen (eski) biçimde");
  // The id is not covered by a signature, so a match proves nothing. It only gives a clearer
  // message than a failed verification would.
  if (std::memcmp(raw->data() + 2, key.id.data(), 8) != 0)
    return error("paket başka bir anahtarla imzalanmış (" + key_id_text(raw->data() + 2) + ", beklenen " +
                 key_id_text(key.id.data()) + ")");
  const std::uint8_t* signature_bytes = raw->data() + 10;

  std::uint8_t digest[crypto_generichash_BYTES_MAX];
  crypto_generichash_state hash_state;
  // No key and the full 64-byte output: the length is an input to BLAKE2b, so a shorter setting
  // would give a different hash, not a shortened one.
  crypto_generichash_init(&hash_state, nullptr, 0, sizeof digest);
  crypto_generichash_update(&hash_state, data.data(), data.size());
  crypto_generichash_final(&hash_state, digest, sizeof digest);
  if (crypto_sign_verify_detached(signature_bytes, digest, sizeof digest, key.key.data()) != 0)
    return error("paket imzası doğrulanamadı");

  auto comment = signature_lines[2].substr(trusted_prefix.size());
  // The signed message is the 64 raw signature bytes followed by the comment without its prefix or
  // line break. A 28-byte comment makes 92 bytes. Including the signature binds the comment to
  // this package, so it can't be moved to another.
  std::vector<std::uint8_t> global_message(signature_bytes, signature_bytes + 64);
  global_message.insert(global_message.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global_signature->data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0)
    return error("paket imzasının güvenilir açıklaması doğrulanamadı");
  return std::string(comment);
}

}  // namespace morvellan::platform
