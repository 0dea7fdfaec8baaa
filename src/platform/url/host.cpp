/*
 * Turns the host text of a URL into its serialised form, or rejects it. parse_host picks the
 * route: brackets lead to the IPv6 parser, opaque hosts are checked and percent-encoded, and the
 * rest is percent-decoded, passed through domain_to_ascii and read as IPv4 if its last label looks
 * like a number. Non-ASCII domains get the newer mappings first, then ICU's conversion, then a
 * check of their "xn--" labels by converting back. The parsers append to the caller's string after
 * their last check, so a failure leaves it as it was.
 */
#include "url/host.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/url/utf8.hpp"
#include "url/percent_encoding.hpp"

namespace morvellan::platform::url_impl {
namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0a:
    case 0x0d:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// '%' is refused because the domain has already been percent-decoded: "a%2541" arrives here as
// "a%41" and must not pass as an escape.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1f || c == '%' || c == 0x7f;
}

// UTS #46 as "domain to ASCII" asks with beStrict false. CheckHyphens and VerifyDnsLength have
// no switch in ICU: it reports those errors always, and the caller ignores them.
const UIDNA* uts46() {
  // Opened on first use and shared by later calls. If opening fails, the null is kept as well, and
  // idna_convert then fails for each input.
  static const UIDNA* const idna = [] {
    UErrorCode error = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE,
                               &error);
    return U_SUCCESS(error) ? p : nullptr;
  }();
  return idna;
}

constexpr std::uint32_t ignored_idna_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                              UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct IdnaDelta {
  char32_t code;
  const char* mapping;  // nullptr: ignored
};

// UTS #46 mappings newer than ICU's own table; see scripts/make-idna-table.py.
constexpr IdnaDelta idna_deltas[] = {
#include "url/idna_changes.inc"
};
// apply_new_mappings finds entries by binary search, which needs ascending codes; the included
// table is checked while compiling.
static_assert(std::is_sorted(std::begin(idna_deltas), std::end(idna_deltas),
                             [](const IdnaDelta& a, const IdnaDelta& b) { return a.code < b.code; }));

// Applies the newer mappings to well-formed UTF-8; returns `input` itself when none applies.
std::string_view apply_new_mappings(std::string_view input, std::string& storage) {
  bool changed = false;
  for (std::size_t i = 0; i < input.size();) {
    const auto b = static_cast<unsigned char>(input[i]);
    // The lead byte gives the sequence length, and the mask keeps its payload bits. For C3 A9, n
    // is 2, 0xC3 & 0x1f is 3, and (3 << 6) | 0x29 gives U+00E9. The continuation bytes are read
    // without a bounds check, so the input must be well-formed.
    const std::size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    char32_t code = n == 1 ? b : b & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k)
      code = (code << 6) | (static_cast<unsigned char>(input[i + k]) & 0x3f);
    const auto found =
        std::lower_bound(std::begin(idna_deltas), std::end(idna_deltas), code,
                         [](const IdnaDelta& delta, char32_t value) { return delta.code < value; });
    if (found != std::end(idna_deltas) && found->code == code) {
      // Nothing is copied until the first hit; then the unchanged text before it goes over in one
      // piece. The returned view may point into `storage`, which has to outlive it.
      if (!changed) storage.assign(input.substr(0, i));
      changed = true;
      if (found->mapping != nullptr) storage += found->mapping;
    } else if (changed) {
      storage.append(input.substr(i, n));
    }
    i += n;
  }
  return changed ? std::string_view(storage) : input;
}

enum class Direction { ascii, unicode };

std::optional<std::string> idna_convert(std::string_view input, Direction direction) {
  const UIDNA* idna = uts46();
  // ICU takes lengths as int32_t. The limit keeps the input and the first buffer, twice its size
  // plus 16, within that range.
  if (idna == nullptr || input.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 8)) {
    return std::nullopt;
  }
  std::string output(input.size() * 2 + 16, '\0');
  // The second attempt is for a buffer that was too small: ICU then reports the length it needs,
  // and the retry uses exactly that size.
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode error = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto convert = direction == Direction::ascii ? uidna_nameToASCII_UTF8 : uidna_nameToUnicodeUTF8;
    const int32_t length = convert(idna, input.data(), static_cast<int32_t>(input.size()), output.data(),
                                   static_cast<int32_t>(output.size()), &info, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
      output.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    // The masked errors are tolerated; one other error bit is enough to reject the name.
    if (U_FAILURE(error) || (info.errors & ~ignored_idna_errors) != 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(length));
    return output;
  }
  return std::nullopt;
}

bool has_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// Checks that ICU 72 (UTS #46 of Unicode 15.0) does not make yet: a Punycode label must decode to
// something that is neither empty, nor all ASCII, nor itself "xn--"-prefixed.
bool ace_labels_valid(std::string_view ascii) {
  bool has_ace = false;
  // `<=` lets an empty label after a final dot have its turn; `start` then passes the size and the
  // loop ends.
  for (std::size_t start = 0; start <= ascii.size();) {
    const std::size_t end = std::min(ascii.find('.', start), ascii.size());
    has_ace = has_ace || has_ace_prefix(ascii.substr(start, end - start));
    start = end + 1;
  }
  if (!has_ace) return true;
  const auto unicode = idna_convert(ascii, Direction::unicode);
  if (!unicode) return false;
  std::size_t a = 0, u = 0;
  // Walks both forms label by label. Each needs its own offset, because a decoded label differs in
  // length from its "xn--" form.
  while (a <= ascii.size() && u <= unicode->size()) {
    const std::size_t a_end = std::min(ascii.find('.', a), ascii.size());
    const std::size_t u_end = std::min(unicode->find('.', u), unicode->size());
    if (has_ace_prefix(ascii.substr(a, a_end - a))) {
      const std::string_view decoded = std::string_view(*unicode).substr(u, u_end - u);
      // Starting from true makes an empty decoded label count as all ASCII, so it is rejected too.
      bool all_ascii = true;
      for (char c : decoded) all_ascii = all_ascii && static_cast<unsigned char>(c) < 0x80;
      if (all_ascii || has_ace_prefix(decoded)) return false;
    }
    a = a_end + 1;
    u = u_end + 1;
  }
  return true;
}

// IPv4 number parser: the value (saturated above 2^32) or nullopt.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    // A bare "0x" has no digits left and yields 0.
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // Octal from here on: "010" is 8, while "08" fails on its second digit. A lone "0" stays
    // decimal.
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_digit_value(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    // The cap of 2^33 is above any limit parse_ipv4 applies, and it keeps the next multiplication
    // by 16 well inside 64 bits.
    value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 33);
  }
  return value;
}

// Tells whether the last label, after one optional final dot, makes the host an IPv4 address.
// Digits suffice even if they are no valid number: "foo.09" returns true, and parse_ipv4 then
// rejects the host.
bool ends_in_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;
    input.remove_suffix(1);
  }
  const std::size_t dot = input.rfind('.');
  const std::string_view end = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (end.empty()) return false;
  bool all_digits = true;
  for (char c : end) all_digits = all_digits && is_ascii_digit(c);
  return all_digits || parse_ipv4_number(end).has_value();
}

// Accepts one to four parts, where the last one fills all the remaining bytes. "127.1" has two
// parts, so 127 is shifted by 24 bits, 1 is added, and the result is 127.0.0.1.
bool parse_ipv4(std::string_view input, std::string& output) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t part_count = 0;
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('.', start), input.size());
    // Checked before the write below, as the array has room for four parts.
    if (part_count == 4) return false;
    const auto number = parse_ipv4_number(input.substr(start, end - start));
    if (!number) return false;
    numbers[part_count++] = *number;
    start = end + 1;
  }
  for (std::size_t i = 0; i + 1 < part_count; ++i) {
    if (numbers[i] > 255) return false;
  }
  // The last part must fit the bytes it fills: below 256 with four parts, below 2^32 with one.
  // part_count is at least 1, since the loop above runs even for empty input.
  if (numbers[part_count - 1] >= (std::uint64_t{1} << (8 * (5 - part_count)))) return false;
  std::uint64_t address = numbers[part_count - 1];
  for (std::size_t i = 0; i + 1 < part_count; ++i) address += numbers[i] << (8 * (3 - i));
  for (int i = 3; i >= 0; --i) {
    output += std::to_string((address >> (8 * i)) & 0xff);
    if (i != 0) output.push_back('.');
  }
  return true;
}

// Fills up to eight 16-bit pieces from left to right and notes in `compress` the index just after
// the "::" gap. The pieces behind the gap are moved to the end afterwards, and the result is
// written out in brackets.
bool parse_ipv6(std::string_view s, std::string& output) {
  std::array<std::uint16_t, 8> pieces{};
  int part = 0;
  int compress = -1;
  std::size_t i = 0;
  // Reading past the end gives -1, so the lookahead below needs no bounds checks.
  auto c = [&](std::size_t k) -> int { return k < s.size() ? static_cast<unsigned char>(s[k]) : -1; };
  if (c(i) == ':') {
    if (c(i + 1) != ':') return false;
    i += 2;
    compress = ++part;
  }
  while (c(i) != -1) {
    if (part == 8) return false;
    if (c(i) == ':') {
      if (compress != -1) return false;
      ++i;
      // Advancing `part` leaves one zero piece behind, so "::" stands for at least one piece. A
      // second "::" was refused above.
      compress = ++part;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && is_ascii_hex_digit(c(i))) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(c(i)));
      ++i;
      ++length;
    }
    if (c(i) == '.') {
      if (length == 0) return false;
      // The digits just read as hex belong to a decimal number, so go back and read them again.
      // The dotted tail fills two pieces, hence the limit of 6 on `part`.
      i -= static_cast<std::size_t>(length);
      if (part > 6) return false;
      int numbers_seen = 0;
      while (c(i) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c(i) == '.' && numbers_seen < 4) {
            ++i;
          } else {
            return false;
          }
        }
        if (!is_ascii_digit(c(i))) return false;
        while (is_ascii_digit(c(i))) {
          const int digit = c(i) - '0';
          // -1 means that no digit has been read yet. A 0 followed by another digit is a leading
          // zero and fails.
          if (ipv4_piece == -1) {
            ipv4_piece = digit;
          } else if (ipv4_piece == 0) {
            return false;
          } else {
            ipv4_piece = ipv4_piece * 10 + digit;
          }
          if (ipv4_piece > 255) return false;
          ++i;
        }
        // Two decimal numbers share a piece: 192 and 168 give 192 * 0x100 + 168, which is 0xc0a8.
        pieces[part] = static_cast<std::uint16_t>(pieces[part] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++part;
      }
      if (numbers_seen != 4) return false;
      break;
    }
    if (c(i) == ':') {
      ++i;
      // A single colon at the end is an error; in "1::" the second colon is still there and is
      // handled at the top of the loop.
      if (c(i) == -1) return false;
    } else if (c(i) != -1) {
      return false;
    }
    pieces[part] = static_cast<std::uint16_t>(value);
    ++part;
  }
  // Swaps the pieces behind the gap with the zeros at the end, last one first. For "::1", compress
  // is 1 and part is 2, so one swap moves the 1 from piece 1 to piece 7.
  if (compress != -1) {
    int swaps = part - compress;
    part = 7;
    while (part != 0 && swaps > 0) {
      std::swap(pieces[part], pieces[compress + swaps - 1]);
      --part;
      --swaps;
    }
  } else if (part != 8) {
    return false;
  }

  // Serialise, compressing the first longest run of two or more zero pieces.
  int longest_start = -1, longest = 1;
  for (int k = 0; k < 8;) {
    if (pieces[k] != 0) {
      ++k;
      continue;
    }
    int end = k;
    while (end < 8 && pieces[end] == 0) ++end;
    if (end - k > longest) {
      longest_start = k;
      longest = end - k;
    }
    k = end;
  }
  static constexpr char hex_digits[] = "0123456789abcdef";
  output.push_back('[');
  for (int k = 0; k < 8; ++k) {
    if (k == longest_start) {
      // After an earlier piece its own colon is already written, so one more completes the "::".
      output += k == 0 ? "::" : ":";
      k += longest - 1;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (pieces[k] >> shift) & 0xf;
      // Skips leading zeros, but the last digit is written even when the piece is 0.
      if (nibble != 0 || started || shift == 0) {
        output.push_back(hex_digits[nibble]);
        started = true;
      }
    }
    if (k != 7) output.push_back(':');
  }
  output.push_back(']');
  return true;
}

// '%' is not among the forbidden characters, so existing escapes stay as they are. An empty host
// is accepted and adds nothing.
bool parse_opaque_host(std::string_view input, std::string& output) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return false;
  }
  percent_encode(output, input, c0_control_set);
  return true;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  bool all_ascii = true;
  for (char c : domain) all_ascii = all_ascii && static_cast<unsigned char>(c) < 0x80;

  std::string result;
  if (all_ascii) {
    // UTS #46 either returns ASCII input lower-cased or fails on it (a bad "xn--" label); failing
    // all-ASCII domains is not web-compatible, so the URL Standard keeps the lower-cased form.
    result.reserve(domain.size());
    for (char c : domain) result.push_back(ascii_lower(c));
  } else {
    if (!is_valid_utf8(domain)) return std::nullopt;  // U+FFFD, which UTS #46 disallows
    std::string mapped;
    auto ascii = idna_convert(apply_new_mappings(domain, mapped), Direction::ascii);
    if (!ascii || !ace_labels_valid(*ascii)) return std::nullopt;
    result = std::move(*ascii);
  }
  // Mapping can remove every character, as with a domain made up of soft hyphens.
  if (result.empty()) return std::nullopt;
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

// The bracket test comes first because '[' and ':' are forbidden on the other routes. A lone "["
// fails the size test.
bool parse_host(std::string_view input, bool opaque, std::string& output) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return false;
    return parse_ipv6(input.substr(1, input.size() - 2), output);
  }
  if (opaque) return parse_opaque_host(input, output);
  // Decoding can yield ill-formed UTF-8 from well-formed input, as "%ff" does; domain_to_ascii
  // checks for that again.
  const auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return false;
  // There is no way back to a domain from here: "1.2.3.4.5" fails instead of being kept as a name.
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii, output);
  output += *ascii;
  return true;
}

}  // namespace morvellan::platform::url_impl
