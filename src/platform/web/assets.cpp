/*
 * Decompresses Brotli data held in memory under a size cap, and translates between addresses of
 * the asset scheme and entries of an asset table. The functions share no state. The pointer
 * find_asset returns leads into the caller's table, so it is good only as long as that table.
 */
#include "platform/web/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "platform/core/ascii.hpp"
#include "platform/core/handle.hpp"

namespace morvellan::platform {
namespace {

using BrotliDecoderPtr = Handle<BrotliDecoderState, BrotliDecoderDestroyInstance>;

}  // namespace

Result<std::string> brotli_decode(std::span<const std::uint8_t> data, std::size_t max_size) {
  BrotliDecoderPtr decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return error("Brotli çözücü oluşturulamadı");
  std::string output;
  std::size_t avail_in = data.size();
  const std::uint8_t* next_in = data.data();
  std::array<std::uint8_t, 16384> chunk;
  for (;;) {
    // Output restarts at the front of the chunk each round, while next_in and avail_in carry the
    // input position over.
    std::size_t avail_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const auto result =
        BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    const auto produced = static_cast<std::size_t>(next_out - chunk.data());
    // Checked before the append, so output never passes max_size and the subtraction can't wrap.
    // With a cap of 20000, a full first chunk of 16384 bytes leaves room for 3616 more.
    if (produced > max_size - output.size()) return error("Brotli verisi izin verilenden büyük");
    output.append(reinterpret_cast<const char*>(chunk.data()), produced);
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (avail_in != 0) return error("Brotli akışından sonra fazladan veri var");
        return output;
      // The whole input was handed over at the start, so a call for more means the stream was cut
      // short.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return error("Brotli akışı eksik");
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return error(std::string("Brotli verisi bozuk: ") +
                     BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

const Asset* find_asset(std::span<const Asset> table, std::string_view host, std::string_view url) {
  // The engine hands over addresses already serialised by the URL Standard: scheme, "//", a host
  // without user or port, then the path. The path is compared as it is, percent escapes and all.
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || !ascii_iequal(url.substr(0, colon), asset_scheme)) return nullptr;
  std::string_view remaining = url.substr(colon + 1);
  if (!remaining.starts_with("//")) return nullptr;
  remaining.remove_prefix(2);
  const auto path_start = remaining.find_first_of("/?#");
  if (path_start == std::string_view::npos || remaining[path_start] != '/') return nullptr;
  if (remaining.substr(0, path_start) != host) return nullptr;  // also refuses "user@host" and "host:port"
  const std::string_view path =
      remaining.substr(path_start, remaining.find_first_of("?#", path_start) - path_start);
  auto it = std::ranges::find(table, path, &Asset::path);
  return it == table.end() ? nullptr : &*it;
}

std::string local_page_url(std::string_view host, std::string_view path) {
  std::string url(asset_scheme);
  url += "://";
  url += host;
  // "index.html" and "/index.html" give the same address.
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

bool is_local_asset_url(std::string_view url) {
  const auto colon = url.find(':');
  return colon != std::string_view::npos && ascii_iequal(url.substr(0, colon), asset_scheme);
}

}  // namespace morvellan::platform
