// Fuzz target for the bridge's wire form: the input is the message a page's call arrives as. No
// crash or sanitizer report; a refused call gets the bridge's own error; an accepted one holds
// its caller, a string command and object arguments no deeper than the limit, reads back the same
// when written again the way the page script writes it, and the reply that a completion sends for
// it is JSON that carries the arguments unchanged. Any error text makes a JSON reply.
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

  auto message = parse_message(input);
  if (!message) {
    if (!message.error().message.starts_with("Invalid bridge call: ")) fail("unexpected error", input);
  } else {
    const auto* call = &message->call;
    if (message->origin.empty() || message->origin.find(' ') != std::string::npos)
      fail("the caller is not one word", input, message->origin);
    if (!call->args.is_object()) fail("arguments are not an object", input);
    if (depth(call->args) + 1 > max_call_depth) fail("arguments nest deeper than the limit", input);

    nlohmann::json text = {{"komut", call->command}, {"argumanlar", call->args}};
    const std::string written = message->origin + " " + text.dump();
    auto again = parse_message(written);
    if (!again) fail("the call does not read back", input, again.error().message);
    if (again->origin != message->origin || again->call.command != call->command ||
        again->call.args != call->args)
      fail("the call reads back different", input, written);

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
