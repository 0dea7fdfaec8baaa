/*
 * Parses a URL, on its own or against a base, into one serialised string and offsets that mark its
 * components. UrlParser cleans the input and feeds it to step, a state machine that appends
 * finished text to out_ and records where each component starts and ends. Authority, host and port
 * text is first collected as a window on the input, while path segments are written at once and
 * corrected when they close. finish fills in the offsets of absent parts and moves everything into
 * a Url, whose accessors cut their answers out of that string.
 */
#include "platform/url/url.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/url/utf8.hpp"
#include "url/host.hpp"
#include "url/percent_encoding.hpp"

namespace morvellan::platform {

using namespace url_impl;

namespace {

constexpr int eof = -1;  // the Standard's EOF code point
constexpr std::size_t npos = std::string::npos;

// A state handles the byte at p and may set another state for the next one. To have the new state
// look at the same byte, it lowers p first, as the loop in parse raises p after each step.
enum class State : unsigned char {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// "file" is special but has no default port, so it needs its own test.
bool is_special_scheme(std::string_view scheme) { return scheme == "file" || default_port(scheme) != -1; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Escaped dots count as dots. '%' is not encoded in paths, so "%2e" is still recognisable in the
// output.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The letter pair must be the whole segment: "C:/x" and "C|" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// The parser reads a scalar value string: ill-formed UTF-8 becomes U+FFFD first, then leading and
// trailing C0 controls and spaces go, and so do tabs and newlines anywhere.
std::string_view prepare_input(std::string_view input, std::string& storage) {
  if (!is_valid_utf8(input)) {
    storage = repair_utf8(input);
    input = storage;
  }
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  // Without tabs or newlines nothing more is copied, and the view may still point into the
  // caller's text, which must outlive the parse.
  if (input.find_first_of("\t\n\r") == std::string_view::npos) return input;
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  // The clean text is built in a separate string because `input` may be a view of `storage`
  // itself.
  storage = std::move(cleaned);
  return storage;
}

}  // namespace

// The basic URL parser, writing the serialisation as it goes: components arrive in the order
// they are serialised, so one buffer and a few offsets hold the whole record.
class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : base_(base) {
    // input_ may point into storage_, so a copied or moved parser would go on reading the old
    // object's text.
    input_ = prepare_input(input, storage_);
    out_.reserve(input_.size() + (base != nullptr ? base->href().size() : 0) + 8);
  }

  std::optional<Url> parse() {
    const auto n = static_cast<std::ptrdiff_t>(input_.size());
    // p is signed since a step may set it to -1. The loop also runs once past the last byte, with
    // eof, and goes on if that step lowered p so that the next state sees eof as well.
    for (std::ptrdiff_t p = 0;; ++p) {
      const int c = p < n ? static_cast<unsigned char>(input_[static_cast<std::size_t>(p)]) : eof;
      if (!step(c, p)) return std::nullopt;
      if (p >= n) break;
    }
    return finish();
  }

 private:
  // One run of the state machine for the code point `c` at `p`; false means failure.
  bool step(int c, std::ptrdiff_t& p) {
    switch (state_) {
      case State::scheme_start:
        if (is_ascii_alpha(c)) {
          out_.push_back(ascii_lower(static_cast<char>(c)));
          state_ = State::scheme;
        } else {
          state_ = State::no_scheme;
          --p;
        }
        return true;

      case State::scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          out_.push_back(ascii_lower(static_cast<char>(c)));
        } else if (c == ':') {
          // scheme_end_ is the offset of the ':', and it must be set before classify_scheme, which
          // reads the scheme through it.
          scheme_end_ = out_.size();
          out_.push_back(':');
          classify_scheme();
          // "file" is tested first: it is special too, but it has its own states for drive letters
          // and hosts.
          if (file_) {
            state_ = State::file;
          } else if (special_ && base_ != nullptr && base_->scheme() == scheme()) {
            // With the base's own special scheme the reference can still be relative: "https:page"
            // against an https base resolves like "page".
            state_ = State::special_relative_or_authority;
          } else if (special_) {
            state_ = State::special_authority_slashes;
          } else if (remaining(p, 0) == '/') {
            state_ = State::path_or_authority;
            // Skips the '/' that was just looked at; path_or_authority then decides by the byte
            // after it.
            ++p;
          } else {
            start_path();
            opaque_path_ = true;
            state_ = State::opaque_path;
          }
        } else {
          // No ':' followed, so the text was not a scheme. Drop what was written and start over at
          // the first byte: p becomes 0 in the loop.
          out_.clear();
          state_ = State::no_scheme;
          p = -1;
        }
        return true;

      case State::no_scheme:
        // A reference without a scheme needs a base, and a base with an opaque path accepts
        // nothing but a fragment.
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return false;
        if (base_->opaque_path_) {
          copy_base_without_fragment();
          start_fragment();
          state_ = State::fragment;
        } else if (base_->scheme() != "file") {
          state_ = State::relative;
          --p;
        } else {
          state_ = State::file;
          --p;
        }
        return true;

      case State::special_relative_or_authority:
        // Two slashes start a new authority even though the scheme equals that of the base;
        // otherwise the rest is relative.
        if (c == '/' && remaining(p, 0) == '/') {
          state_ = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state_ = State::relative;
          --p;
        }
        return true;

      case State::path_or_authority:
        if (c == '/') {
          enter_authority();
        } else {
          // The '/' that was skipped is not lost, because open_segment writes one in front of each
          // segment.
          state_ = State::path;
          --p;
        }
        return true;

      case State::relative:
        // Coming from no_scheme nothing is written yet; coming from special_relative_or_authority
        // the scheme is already there.
        if (out_.empty()) scheme_from_base();
        if (c == '/' || (special_ && c == '\\')) {
          state_ = State::relative_slash;
        } else {
          // What is kept of the base depends on the first byte: '?' replaces the query, '#' keeps
          // it, an empty reference keeps all but the fragment, and other text replaces the last
          // path segment. "b" against "/x/a" cuts the path to "/x" and then adds "/b".
          authority_from_base();
          path_from_base();
          if (c == '?') {
            start_query();
            state_ = State::query;
          } else if (c == '#') {
            query_from_base();
            start_fragment();
            state_ = State::fragment;
          } else if (c != eof) {
            shorten_path();
            state_ = State::path;
            --p;
          } else {
            query_from_base();
          }
        }
        return true;

      case State::relative_slash:
        if (special_ && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          enter_authority();
        } else {
          // One slash keeps the base's credentials, host and port but none of its path.
          authority_from_base();
          state_ = State::path;
          --p;
        }
        return true;

      case State::special_authority_slashes:
        state_ = State::special_authority_ignore_slashes;
        if (c == '/' && remaining(p, 0) == '/') {
          ++p;
        } else {
          --p;
        }
        return true;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          enter_authority();
          --p;
        }
        return true;

      case State::authority:
        if (c == '@') {
          // A second '@' shows that the first one was part of the credentials, so it is written as
          // "%40": "a@b@c" becomes "a%40b@c".
          if (at_sign_seen_) append_userinfo("%40");
          at_sign_seen_ = true;
          append_userinfo(buffer());
          buffer_start_ = buffer_length_ = 0;
        } else if (ends_authority(c)) {
          if (at_sign_seen_ && buffer_length_ == 0) return false;
          // The buffered text turned out to be the host and port, so go back and read it again.
          // With four bytes buffered from 7 and the end at 11, p becomes 6 and the loop raises it
          // to 7.
          p -= static_cast<std::ptrdiff_t>(buffer_length_) + 1;
          buffer_start_ = buffer_length_ = 0;
          // Must run before the host is written, since it closes the credentials and sets
          // host_start_.
          finish_userinfo();
          state_ = State::host;
        } else {
          add_to_buffer(p);
        }
        return true;

      case State::host:
        // Colons inside brackets belong to an IPv6 address and do not start the port.
        if (c == ':' && !inside_brackets_) {
          if (buffer_length_ == 0) return false;
          if (!parse_host(buffer(), !special_, out_)) return false;
          host_end_ = out_.size();
          buffer_start_ = buffer_length_ = 0;
          state_ = State::port;
        } else if (ends_authority(c)) {
          --p;
          if (special_ && buffer_length_ == 0) return false;
          if (!parse_host(buffer(), !special_, out_)) return false;
          // Without a port its two offsets meet at the end of the host, so the range is empty.
          host_end_ = port_start_ = port_end_ = out_.size();
          buffer_start_ = buffer_length_ = 0;
          state_ = State::path_start;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          add_to_buffer(p);
        }
        return true;

      case State::port:
        if (is_ascii_digit(c)) {
          add_to_buffer(p);
        } else if (ends_authority(c)) {
          long value = 0;
          for (char digit : buffer()) {
            value = value * 10 + (digit - '0');
            // Checked after each digit, so a long run of digits cannot overflow `value`. Leading
            // zeros do no harm: "0080" is 80.
            if (value > 65535) return false;
          }
          if (buffer_length_ > 0 && value != default_port_) {
            out_.push_back(':');
            port_start_ = out_.size();
            out_ += std::to_string(value);
            port_ = static_cast<int>(value);
          } else {
            port_start_ = out_.size();
          }
          port_end_ = out_.size();
          buffer_start_ = buffer_length_ = 0;
          state_ = State::path_start;
          --p;
        } else {
          return false;
        }
        return true;

      case State::file:
        // Arriving from no_scheme with a file base, the scheme still has to be written.
        if (out_.empty()) {
          out_ = "file:";
          scheme_end_ = 4;
          classify_scheme();
        }
        if (c == '/' || c == '\\') {
          state_ = State::file_slash;
        } else if (base_ != nullptr && base_->scheme() == "file") {
          authority_from_base();
          path_from_base();
          if (c == '?') {
            start_query();
            state_ = State::query;
          } else if (c == '#') {
            query_from_base();
            start_fragment();
            state_ = State::fragment;
          } else if (c != eof) {
            // A drive letter in the input replaces the base's whole path, while other text
            // replaces its last segment.
            if (!starts_with_windows_drive_letter(input_.substr(static_cast<std::size_t>(p)))) {
              shorten_path();
            } else {
              out_.resize(path_start_);
            }
            state_ = State::path;
            --p;
          } else {
            query_from_base();
          }
        } else {
          write_host("");
          state_ = State::path;
          --p;
        }
        return true;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state_ = State::file_host;
        } else {
          if (base_ != nullptr && base_->scheme() == "file") {
            authority_from_base();
            // A file URL's path always starts with '/'; its first segment may be a drive letter.
            const std::string_view base_path = base_->pathname();
            const std::string_view first =
                base_path.empty() ? std::string_view{} : base_path.substr(1, base_path.find('/', 1) - 1);
            if (!starts_with_windows_drive_letter(input_.substr(static_cast<std::size_t>(p))) &&
                is_normalized_windows_drive_letter(first)) {
              start_path();
              out_.push_back('/');
              out_ += first;
            }
          } else {
            write_host("");
          }
          state_ = State::path;
          --p;
        }
        return true;

      case State::file_host:
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer())) {
            // "file://C|/x" is a drive letter, not a host: it opens the path.
            write_host("");
            // The segment is left open with the drive letter in it, so that the path state closes
            // it and turns '|' into ':'.
            open_segment();
            out_ += buffer();
            state_ = State::path;
          } else if (buffer_length_ == 0) {
            write_host("");
            state_ = State::path_start;
          } else {
            // Writes "//" and sets the offsets as for an empty host; the real host is appended
            // after it and the end offsets are corrected below.
            write_host("");
            if (!parse_host(buffer(), !special_, out_)) return false;
            if (std::string_view(out_).substr(host_start_) == "localhost") out_.resize(host_start_);
            host_end_ = port_start_ = port_end_ = out_.size();
            state_ = State::path_start;
          }
          buffer_start_ = buffer_length_ = 0;
        } else {
          add_to_buffer(p);
        }
        return true;

      case State::path_start:
        if (special_) {
          state_ = State::path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          start_query();
          state_ = State::query;
        } else if (c == '#') {
          start_fragment();
          state_ = State::fragment;
        } else if (c != eof) {
          state_ = State::path;
          if (c != '/') --p;
        }
        return true;

      case State::path:
        if (c == eof || c == '/' || (special_ && c == '\\') || c == '?' || c == '#') {
          // The segment is closed before a query or fragment starts, because resolving dots cuts
          // the end of the output.
          close_segment(c == '/' || (special_ && c == '\\'));
          if (c == '?') {
            start_query();
            state_ = State::query;
          } else if (c == '#') {
            start_fragment();
            state_ = State::fragment;
          }
        } else {
          // The segment's '/' is written with its first byte, not when the slash is read, so one
          // place writes it for all the ways into this state.
          if (!segment_open_) open_segment();
          percent_encode(out_, static_cast<unsigned char>(c), path_set);
        }
        return true;

      case State::opaque_path:
        if (c == '?') {
          start_query();
          state_ = State::query;
        } else if (c == '#') {
          start_fragment();
          state_ = State::fragment;
        } else if (c == ' ') {
          // A space right before the query or fragment is kept visible, so that it survives
          // when those are taken off.
          const int next_char = remaining(p, 0);
          out_ += (next_char == '?' || next_char == '#') ? "%20" : " ";
        } else if (c != eof) {
          percent_encode(out_, static_cast<unsigned char>(c), c0_control_set);
        }
        return true;

      case State::query:
        if (c == '#') {
          start_fragment();
          state_ = State::fragment;
        } else if (c != eof) {
          // In special URLs the query set also covers the apostrophe.
          percent_encode(out_, static_cast<unsigned char>(c), special_ ? special_query_set : query_set);
        }
        return true;

      case State::fragment:
        if (c != eof) percent_encode(out_, static_cast<unsigned char>(c), fragment_set);
        return true;
    }
    return false;
  }

  // Gives the byte k places after the one that follows p, or eof past the end. p itself does not
  // move.
  int remaining(std::ptrdiff_t p, std::size_t k) const {
    const std::size_t i = static_cast<std::size_t>(p) + 1 + k;
    return i < input_.size() ? static_cast<unsigned char>(input_[i]) : eof;
  }

  bool ends_authority(int c) const {
    return c == eof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }

  std::string_view scheme() const { return std::string_view(out_).substr(0, scheme_end_); }

  void classify_scheme() {
    special_ = is_special_scheme(scheme());
    file_ = scheme() == "file";
    default_port_ = default_port(scheme());
  }

  void scheme_from_base() {
    // protocol() brings the ':' along, so the scheme ends one byte before the end of the output.
    out_.assign(base_->protocol());
    scheme_end_ = out_.size() - 1;
    classify_scheme();
  }

  // The buffer of the authority, host and port states is always a run of the input.
  std::string_view buffer() const { return input_.substr(buffer_start_, buffer_length_); }
  // Keeps a start and a length, no copy. This works because the states add consecutive bytes and
  // reset both fields when they are done.
  void add_to_buffer(std::ptrdiff_t p) {
    if (buffer_length_ == 0) buffer_start_ = static_cast<std::size_t>(p);
    ++buffer_length_;
  }

  void enter_authority() {
    out_ += "//";
    // Recorded before any credentials are known; if there are none, the host starts at this same
    // offset.
    username_start_ = out_.size();
    state_ = State::authority;
  }

  void append_userinfo(std::string_view part) {
    for (char c : part) {
      // The first ':' in all the credentials splits off the password, also across several calls,
      // since the flag is a member. Later ones are encoded: "a:b:c" becomes "a:b%3Ac".
      if (c == ':' && !password_seen_) {
        password_seen_ = true;
        username_end_ = out_.size();
        out_.push_back(':');
        password_start_ = out_.size();
        continue;
      }
      percent_encode(out_, static_cast<unsigned char>(c), userinfo_set);
    }
  }

  void finish_userinfo() {
    if (!password_seen_) {
      username_end_ = password_start_ = password_end_ = out_.size();
    } else {
      password_end_ = out_.size();
      // An empty password loses its ':' again, so "user:@h" is written as "user@h".
      if (password_end_ == password_start_) {
        out_.pop_back();
        password_start_ = password_end_ = out_.size();
      }
    }
    // The '@' belongs to neither credentials nor host; it is written if at least one of name and
    // password has text.
    if (username_end_ > username_start_ || password_end_ > password_start_) out_.push_back('@');
    host_start_ = out_.size();
    has_host_ = true;
  }

  // Starts the authority of a file URL, which never has credentials or a port.
  void write_host(std::string_view host) {
    out_ += "//";
    username_start_ = username_end_ = password_start_ = password_end_ = host_start_ = out_.size();
    out_ += host;
    host_end_ = port_start_ = port_end_ = out_.size();
    has_host_ = true;
  }

  // Copies the base's credentials, host and port; the scheme is the same, so are the offsets.
  void authority_from_base() {
    const Url& base = *base_;
    has_host_ = base.has_host_;
    // A base without a host has nothing to copy, and finish sets the offsets later.
    if (!has_host_) return;
    // Takes everything from just after the ':' to the end of the port, with the leading "//"
    // included.
    out_.append(base.href_, base.scheme_end_ + 1, base.port_end_ - (base.scheme_end_ + 1));
    username_start_ = base.username_start_;
    username_end_ = base.username_end_;
    password_start_ = base.password_start_;
    password_end_ = base.password_end_;
    host_start_ = base.host_start_;
    host_end_ = base.host_end_;
    port_start_ = base.port_start_;
    port_end_ = base.port_end_;
    port_ = base.port_;
  }

  void path_from_base() {
    // The start must be noted before the text is added, or path_start_ would point past it.
    start_path();
    out_ += base_->pathname();
  }

  void query_from_base() {
    if (!base_->has_query()) return;
    const std::string_view href = base_->href_;
    const std::size_t end = base_->has_fragment() ? base_->fragment_start_ : href.size();
    query_start_ = out_.size();
    // The copied range includes the '?', which query_start_ points at.
    out_ += href.substr(base_->query_start_, end - base_->query_start_);
  }

  // "#frag" against a base with an opaque path: the base without its fragment.
  void copy_base_without_fragment() {
    const Url& base = *base_;
    out_.assign(base.href_, 0, base.has_fragment() ? base.fragment_start_ : base.href_.size());
    scheme_end_ = base.scheme_end_;
    classify_scheme();
    opaque_path_ = true;
    path_start_ = base.path_start_;
    if (base.has_query()) query_start_ = base.query_start_;
  }

  void start_path() {
    // The first call decides and later ones change nothing, so each helper that needs a path start
    // can call this. An empty path thus gets its offset from start_query, start_fragment or
    // finish.
    if (path_start_ == npos) path_start_ = out_.size();
  }

  void start_query() {
    start_path();
    query_start_ = out_.size();
    out_.push_back('?');
  }

  void start_fragment() {
    start_path();
    fragment_start_ = out_.size();
    out_.push_back('#');
  }

  void open_segment() {
    start_path();
    // Points at the '/', so the segment's text begins one byte later.
    segment_start_ = out_.size();
    out_.push_back('/');
    segment_open_ = true;
  }

  // The path state's buffer is the open segment at the end of the output.
  void close_segment(bool at_slash) {
    // No byte arrived since the last slash, so the segment is empty. It is still written, which
    // keeps "/a//b" as it is.
    if (!segment_open_) open_segment();
    segment_open_ = false;
    const std::string_view segment = std::string_view(out_).substr(segment_start_ + 1);
    if (is_double_dot(segment)) {
      out_.resize(segment_start_);
      shorten_path();
      // At the end of the path the '/' must stay: "/a/.." becomes "/". Before another segment it
      // is left out, because that segment brings its own, and "/a/../b" becomes "/b".
      if (!at_slash) out_.push_back('/');
    } else if (is_single_dot(segment)) {
      out_.resize(segment_start_);
      if (!at_slash) out_.push_back('/');
    } else if (file_ && segment_start_ == path_start_ && is_windows_drive_letter(segment)) {
      // The segment is '/', a letter and then ':' or '|', so the character to normalise is two
      // bytes after its start.
      out_[segment_start_ + 2] = ':';
    }
  }

  // Removes the path's last segment; the path is always at the end of the output here.
  void shorten_path() {
    start_path();
    const std::string_view path = std::string_view(out_).substr(path_start_);
    if (path.empty()) return;
    if (file_ && path.size() == 3 && is_normalized_windows_drive_letter(path.substr(1))) return;
    // A path that is not empty starts with '/' here, so the search does not reach back into the
    // authority.
    out_.resize(out_.rfind('/'));
  }

  std::optional<Url> finish() {
    start_path();
    if (!has_host_) {
      // Without a host these offsets all collapse to the byte after the ':', which makes the
      // ranges between them empty.
      username_start_ = username_end_ = password_start_ = password_end_ = host_start_ = host_end_ =
          port_start_ = port_end_ = scheme_end_ + 1;
    }
    if (!has_host_ && !opaque_path_ && std::string_view(out_).substr(path_start_).starts_with("//")) {
      // Without it "/.//x" would serialise as "//x" and read back as a host.
      out_.insert(path_start_, "/.");
      // The path begins after the inserted "/.", which is part of the serialisation but not of the
      // path. The later offsets move by the same two bytes.
      path_start_ += 2;
      if (query_start_ != npos) query_start_ += 2;
      if (fragment_start_ != npos) fragment_start_ += 2;
    }
    // Offsets are stored in 32 bits and Url::npos marks an absent part, so each real offset has to
    // stay below it.
    if (out_.size() >= Url::npos) return std::nullopt;

    Url url;
    auto u32 = [](std::size_t x) { return x == npos ? Url::npos : static_cast<std::uint32_t>(x); };
    url.scheme_end_ = u32(scheme_end_);
    url.username_start_ = u32(username_start_);
    url.username_end_ = u32(username_end_);
    url.password_start_ = u32(password_start_);
    url.password_end_ = u32(password_end_);
    url.host_start_ = u32(host_start_);
    url.host_end_ = u32(host_end_);
    url.port_start_ = u32(port_start_);
    url.port_end_ = u32(port_end_);
    url.path_start_ = u32(path_start_);
    url.query_start_ = u32(query_start_);
    url.fragment_start_ = u32(fragment_start_);
    url.port_ = port_;
    url.has_host_ = has_host_;
    url.opaque_path_ = opaque_path_;
    // The text is moved out last, and the parser is used up after that: parse can run once per
    // object.
    url.href_ = std::move(out_);
    return url;
  }

  std::string storage_;
  std::string_view input_;
  const Url* base_;
  State state_ = State::scheme_start;
  std::string out_;
  std::size_t buffer_start_ = 0, buffer_length_ = 0;
  bool at_sign_seen_ = false, password_seen_ = false, inside_brackets_ = false;
  bool special_ = false, file_ = false;
  // -1 means that the scheme has no default port, which no parsed port can equal.
  int default_port_ = -1;
  std::size_t segment_start_ = 0;
  bool segment_open_ = false;

  std::size_t scheme_end_ = 0;
  std::size_t username_start_ = 0, username_end_ = 0, password_start_ = 0, password_end_ = 0;
  std::size_t host_start_ = 0, host_end_ = 0, port_start_ = 0, port_end_ = 0;
  // npos means not started yet. If it is still there at the end, the URL has no query or no
  // fragment; finish makes sure that the path has a start.
  std::size_t path_start_ = npos, query_start_ = npos, fragment_start_ = npos;
  int port_ = -1;
  bool has_host_ = false, opaque_path_ = false;
};

std::optional<Url> parse_url(std::string_view input, const Url* base) {
  return UrlParser(input, base).parse();
}

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string serialized;
    serialized.reserve(s.size() + 3 + host().size());
    serialized.append(s).append("://").append(host());
    return serialized;
  }
  if (s == "blob") {
    const auto inner = parse_url(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
  }
  return "null";
}

std::string_view Url::search() const {
  if (query_start_ == npos) return {};
  const std::uint32_t end =
      fragment_start_ != npos ? fragment_start_ : static_cast<std::uint32_t>(href_.size());
  // A bare "?" counts as no search text, although it stays in the serialised URL.
  return end - query_start_ <= 1 ? std::string_view{} : part(query_start_, end);
}

std::string_view Url::hash() const {
  // A lone "#" gives an empty result in the same way.
  if (fragment_start_ == npos || fragment_start_ + 1 == href_.size()) return {};
  return part(fragment_start_, static_cast<std::uint32_t>(href_.size()));
}

std::optional<std::uint16_t> Url::port_number() const {
  // Also empty when the URL named its scheme's default port, which the parser drops. The cast
  // below fits, as the port state refuses values above 65535.
  if (port_ < 0) return std::nullopt;
  return static_cast<std::uint16_t>(port_);
}

}  // namespace morvellan::platform
