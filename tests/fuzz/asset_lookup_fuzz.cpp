// Fuzz target for the embedded assets' readers: the input is the address the engine asks the
// asset scheme for, and (after the first newline) Brotli data. No crash or sanitizer report; an
// asset is found only for an address that the URL parser reads as the asset scheme on the local
// asset host, without user or port, whose path is that asset's exactly (the query and fragment
// aside); every address the URL parser serialises that way finds its asset; each asset is found
// at its own page address; decoding never gives more than the limit, and what the encoder made
// decodes back to its input.
#include <brotli/encode.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fail.hpp"
#include "platform/url/url.hpp"
#include "platform/web/assets.hpp"

using namespace morvellan::platform;
using morvellan::fuzz::fail;

namespace {

constexpr std::string_view kHost = "uygulama.invalid";
const std::array<Asset, 4> kTable{{
    {"/index.html", "text/html", {}},
    {"/failure.html", "text/html", {}},
    {"/icons/morvellan.png", "image/png", {}},
    {"/%C3%A7.css", "text/css", {}},
}};
constexpr std::size_t kLimit = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const auto address = input.substr(0, newline);
  const auto bytes = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const Asset* found = find_asset(kTable, kHost, address);
  const auto url = parse_url(address);
  const bool served_here = url && url->scheme() == asset_scheme && url->has_host() && url->hostname() == kHost &&
                           url->username().empty() && url->password().empty() && url->port().empty();
  if (found) {
    if (!served_here || url->pathname() != found->path) fail("an asset for an address that isn't its own", input);
    if (!is_local_asset_url(address)) fail("an asset for an address of another scheme", input);
  } else if (served_here && url->href() == address) {
    for (const auto& asset : kTable)
      if (url->pathname() == asset.path) fail("an asset missed at its serialised address", input);
  }
  for (const auto& asset : kTable)
    if (find_asset(kTable, kHost, local_page_url(kHost, asset.path)) != &asset) fail("an asset missed at its page", input);

  std::span<const std::uint8_t> compressed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (auto decoded = brotli_decode(compressed, kLimit); decoded && decoded->size() > kLimit)
    fail("decoded beyond the limit", input);
  // The same bytes as content: encoded, then decoded back.
  std::vector<std::uint8_t> encoded(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
  std::size_t encoded_size = encoded.size();
  if (BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), &encoded_size, encoded.data())) {
    auto round = brotli_decode(std::span(encoded.data(), encoded_size), kLimit);
    if (!round || *round != bytes) fail("encoded content does not decode back", input);
    if (encoded_size > 1 && brotli_decode(std::span(encoded.data(), encoded_size - 1), kLimit))
      fail("a cut stream decoded", input);
  }
  return 0;
}
