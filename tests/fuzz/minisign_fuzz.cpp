// Fuzz target for the signature reader: the input is a public-key file, then optionally a
// signature and the signed data, the parts apart on a line "--" of their own:
//   <key file>\n--\n<signature>\n--\n<data>
// No crash or sanitizer report; the key reads alike as a file and as base64 of it; a signature
// that verifies no longer does when the data or its trusted comment changes by one byte, and
// verifies the same in its base64 form.
#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/update/minisign.hpp"

using namespace morvellan::platform;

namespace {

[[noreturn]] void fail(const char* reason, std::string_view input) {
  std::fprintf(stderr, "%s\n  input: %.*s\n", reason, static_cast<int>(input.size()), input.data());
  std::abort();
}

std::string base64(std::string_view raw) {
  std::string output(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(output.data(), output.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_ORIGINAL);
  output.pop_back();  // the terminating zero
  return output;
}

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool same_key(const Result<PublicKey>& a, const Result<PublicKey>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->id == b->id && a->key == b->key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view separator = "\n--\n";

  const auto key_end = input.find(separator);
  const std::string_view key_file = input.substr(0, key_end);
  auto key = parse_public_key_file(key_file);
  if (!same_key(key, parse_public_key(base64(key_file)))) fail("the key reads differently in base64", input);
  // The key as the configuration holds it, read straight from the input too.
  (void)parse_public_key(key_file);
  if (!key || key_end == std::string_view::npos) return 0;

  const std::string_view rest = input.substr(key_end + separator.size());
  const auto signature_end = rest.find(separator);
  if (signature_end == std::string_view::npos) return 0;
  const std::string signature(rest.substr(0, signature_end));
  const std::string message(rest.substr(signature_end + separator.size()));

  auto verified = verify_signature(*key, signature, bytes(message));
  if (!verified) {
    if (verified.error().message.empty()) fail("an error without a message", input);
    return 0;
  }

  std::string changed = message;
  if (changed.empty())
    changed.push_back('\0');
  else
    changed.back() = static_cast<char>(changed.back() ^ 1);
  if (verify_signature(*key, signature, bytes(changed))) fail("a signature verifies changed data", input);

  if (signature.starts_with("untrusted comment: ")) {
    if (!verify_signature(*key, base64(signature), bytes(message)))
      fail("a signature does not verify in base64", input);
    // The trusted comment is the third line; one more character in it must break the signature.
    std::size_t third = signature.find('\n');
    third = third == std::string::npos ? third : signature.find('\n', third + 1);
    if (third != std::string::npos) {
      std::string tampered = signature;
      tampered.insert(third + 1 + std::string_view("trusted comment: ").size(), "x");
      if (verify_signature(*key, tampered, bytes(message))) fail("a changed trusted comment verifies", input);
    }
  }
  return 0;
}
