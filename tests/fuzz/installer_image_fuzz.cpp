// Fuzz target for the reader of Windows programs' headers and version records, which checks a
// downloaded installer before it is written anywhere: no crash or sanitizer report on any bytes,
// and an installer accepted for a version is an x64 program whose every version text is that
// version, as the reader itself reads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "win32/update/pe_image.hpp"

using namespace morvellan::platform;

namespace {

[[noreturn]] void fail(const char* reason) {
  std::fprintf(stderr, "%s\n", reason);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto image = read_pe_image(bytes);
  if (!image) return 0;
  if (image->version)
    for (const auto& text : image->version->product_version_texts) {
      auto checked = check_installer_image(bytes, text, pe_machine_amd64);
      if (!checked) continue;
      if (image->machine != pe_machine_amd64 || !image->pe32_plus || !image->executable)
        fail("accepted an image that is no x64 program");
      for (const auto& other : image->version->product_version_texts)
        if (other != text) fail("accepted an image whose version texts disagree");
    }
  // Without a version record nothing is accepted, whatever version is asked for.
  if (!image->version && check_installer_image(bytes, "3.2.0", pe_machine_amd64))
    fail("accepted an image without a version record");
  return 0;
}
