#include "platform/web/content_disposition.hpp"

#include "platform/core/ascii.hpp"

namespace morvellan::platform {

bool is_attachment_disposition(std::string_view value) {
  constexpr std::string_view blanks = " \t\n\r\f";
  value = value.substr(0, value.find(';'));
  const auto first = value.find_first_not_of(blanks);
  if (first == std::string_view::npos) return false;
  value = value.substr(first, value.find_last_not_of(blanks) - first + 1);
  return ascii_iequal(value, "attachment");
}

}  // namespace morvellan::platform
