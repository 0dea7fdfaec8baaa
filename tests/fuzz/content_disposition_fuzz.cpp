// Fuzz target for Content-Disposition values from servers: the client's own reading of
// "attachment", and the file name the HTTP library reads from the value on its way to the
// download's name. No crash or sanitizer report; "attachment" is found exactly when the type
// before the first ';' is that word (any case, blanks around it); a file name the library gives
// becomes, proposed as the engine proposes it, a plain visible file name that is placed safely
// under both file systems' rules.
#include <libsoup/soup.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "name_checks.hpp"
#include "platform/core/ascii.hpp"
#include "platform/web/content_disposition.hpp"

using namespace morvellan;
using fuzz::fail;

namespace {

bool reference_attachment(std::string_view value) {
  std::string type(value.substr(0, value.find(';')));
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!type.empty() && blank(type.front())) type.erase(type.begin());
  while (!type.empty() && blank(type.back())) type.pop_back();
  for (auto& c : type)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return type == "attachment";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (platform::is_attachment_disposition(input) != reference_attachment(input))
    fail("\"attachment\" read otherwise than its type says", input);

  // A header value as the HTTP parser hands it on: no line breaks, no NUL.
  if (input.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return 0;
  const std::string value(input);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Disposition", value.c_str());
  char* disposition = nullptr;
  GHashTable* params = nullptr;
  if (soup_message_headers_get_content_disposition(headers, &disposition, &params)) {
    auto* name = params ? static_cast<const char*>(g_hash_table_lookup(params, "filename")) : nullptr;
    if (name && *name) {
      // As the backend proposes it: the name in the Downloads folder, separators replaced.
      std::string proposed(name);
      for (char& c : proposed)
        if (c == '/') c = '_';
      const auto chosen = download_name("/home/k/Indir/" + proposed, "https://panel.localhost/indir/x");
      fuzz::check_download_name(chosen, input);
      fuzz::check_placed_names("/home/k/Indir", chosen, platform::kPosixFileNames, input);
      fuzz::check_placed_names("C:\\Users\\k\\D", chosen, platform::kWindowsFileNames, input);
    }
    g_free(disposition);
    if (params) g_hash_table_destroy(params);
  }
  soup_message_headers_unref(headers);
  return 0;
}
