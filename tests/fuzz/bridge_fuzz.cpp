// Fuzz target for the bridge's wire form: the input is the request address a page's call arrives
// as. No crash or sanitizer report; a refused call gets the bridge's own error; an accepted one
// holds a string command and object arguments no deeper than the limit, reads back the same
// when encoded again the way the page script encodes it, and the reply that a completion sends
// for it is JSON that carries the arguments unchanged. Any error text makes a JSON reply.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/bridge/call.hpp"
#include "platform/bridge/wire.hpp"

using namespace morvellan::platform;

namespace {

[[noreturn]] void fail(const char* reason, std::string_view input, std::string_view detail = {}) {
  std::fprintf(stderr, "%s\n  input:  %.*s\n  detail: %.*s\n", reason, static_cast<int>(input.size()),
               input.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// As encodeURIComponent does it.
std::string percent_encode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string output;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      output.push_back(static_cast<char>(c));
    } else {
      output += '%';
      output += digits[c >> 4];
      output += digits[c & 15];
    }
  }
  return output;
}

std::size_t depth(const nlohmann::json& value) {
  std::size_t deepest = 0;
  if (value.is_structured())
    for (const auto& item : value) deepest = std::max(deepest, depth(item));
  return value.is_structured() ? deepest + 1 : 0;
}

// The reply a completion sends, read back as the page reads it.
nlohmann::json settle(const std::function<void(const Completion&)>& answer, std::string_view input) {
  std::optional<std::string> sent;
  int replies = 0;
  {
    Completion completion([&](Result<nlohmann::json> result) {
      ++replies;
      sent = reply_body(result);
    });
    answer(completion);
  }
  if (replies != 1) fail("a call was not answered exactly once", input);
  auto reply = nlohmann::json::parse(*sent, nullptr, /*allow_exceptions=*/false);
  if (!reply.is_object() || reply.size() != 1) fail("the reply is not a one-key JSON object", input, *sent);
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  auto call = parse_request(input);
  if (!call) {
    if (!call.error().message.starts_with("Invalid bridge call: ")) fail("unexpected error", input);
  } else {
    if (!call->args.is_object()) fail("arguments are not an object", input);
    if (depth(call->args) + 1 > max_call_depth) fail("arguments nest deeper than the limit", input);

    nlohmann::json text = {{"komut", call->command}, {"argumanlar", call->args}};
    const std::string encoded = "morvellan-kopru://cagri/?" + percent_encode(text.dump());
    auto again = parse_request(encoded);
    if (!again) fail("the call does not read back", input, again.error().message);
    if (again->command != call->command || again->args != call->args)
      fail("the call reads back different", input, encoded);

    // The program answers with the arguments; the page gets them unchanged, and a second answer
    // is dropped.
    auto reply = settle(
        [&](const Completion& completion) {
          completion.complete(call->args);
          completion.fail("late");
        },
        input);
    if (!reply.contains("tamam") || reply["tamam"] != call->args)
      fail("the reply does not carry the result", input, reply.dump());
  }

  // Error texts may come from anywhere (file names, system messages): the reply stays JSON.
  auto reply = settle([&](const Completion& completion) { completion.fail(std::string(input)); }, input);
  if (!reply.contains("hata") || !reply["hata"].is_string())
    fail("the reply does not carry the error", input);
  // A completion dropped without an answer fails the call instead of leaving it open.
  reply = settle([](const Completion&) {}, input);
  if (reply.value("hata", "") != no_result_error)
    fail("an unanswered call did not fail", input, reply.dump());
  return 0;
}
