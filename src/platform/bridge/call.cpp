/*
 * Lets one call be answered exactly once, from whichever thread. Copies of a Completion share one
 * State, whose atomic flag lets the first answer through and drops later ones.
 */
#include "platform/bridge/call.hpp"

#include <atomic>

namespace morvellan::platform {

struct Completion::State {
  explicit State(Sender sender) : sender(std::move(sender)) {}
  // When the last copy goes without an answer, the caller still gets an error instead of waiting
  // forever.
  ~State() {
    if (!done.exchange(true) && sender) sender(error(std::string(no_result_error)));
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  bool is_first() { return !done.exchange(true); }

  Sender sender;
  std::atomic<bool> done{false};
};

Completion::Completion(Sender sender) : state_(std::make_shared<State>(std::move(sender))) {}

void Completion::complete(nlohmann::json value) const {
  if (state_->is_first()) state_->sender(std::move(value));
}

void Completion::fail(std::string message) const {
  if (state_->is_first()) state_->sender(error(std::move(message)));
}

// The flag is set before the sender runs, so true may come slightly before the reply is sent.
bool Completion::completed() const { return state_->done.load(); }

std::string command_not_found_error(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace morvellan::platform
