// The calls of pages not yet answered, for a backend's transport: each call's reply (the
// engine's objects that answer it, a type with `send(body)`) waits here under a number, and the
// call's completion carries only that number. The engine's objects must be released on the UI
// thread; the last copy of a completion may go on any thread, and its answer is taken there.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/bridge/call.hpp"
#include "platform/bridge/wire.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {

template <class Reply>
struct PendingReplies {
  std::uint64_t last = 0;
  std::unordered_map<std::uint64_t, Reply> replies;

  // UI thread only. Never destroyed: it lives as long as the process.
  static PendingReplies& get() {
    assert_ui_thread();
    static auto* pending = new PendingReplies;
    return *pending;
  }
};

// The completion of one call: answers it on the UI thread, whichever thread answers. UI thread.
template <class Reply>
Completion completion_for(Reply reply) {
  auto& pending = PendingReplies<Reply>::get();
  const auto number = ++pending.last;
  pending.replies.emplace(number, std::move(reply));
  return Completion([number](Result<nlohmann::json> result) {
    auto work = [number, body = reply_body(result)] {
      auto& replies = PendingReplies<Reply>::get().replies;
      auto found = replies.find(number);
      if (found == replies.end()) return;
      auto waiting = std::move(found->second);
      replies.erase(found);
      waiting.send(body);
    };
    if (is_ui_thread())
      work();
    else
      post_to_ui(std::move(work));
  });
}

}  // namespace morvellan::platform
