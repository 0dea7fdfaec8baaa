// A page's command call as the bridge hands it to the program, and the completion that answers it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/error.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/window.hpp"

namespace morvellan::platform {

// Answers one call exactly once, from any thread: a result (JSON) or an error text. Copies share
// the call; when the last copy goes without an answer, the call fails instead of hanging.
class Completion {
 public:
  using Sender = std::function<void(Result<nlohmann::json>)>;
  explicit Completion(Sender sender);

  // Only the first answer counts; later ones are dropped.
  void complete(nlohmann::json value) const;
  void fail(std::string message) const;
  bool completed() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct CommandCall {
  std::string name;
  nlohmann::json args;  // always a JSON object
  App app;
  std::optional<Window> window;  // the window whose web view made the call
  Completion completion;
};

// The program's command handler: false declines the call (the name is not one of its commands),
// and the bridge answers it with its own error; true means the call is the handler's to answer.
using CommandHandler = std::function<bool(CommandCall)>;

// The bridge's errors for a name nobody handles and for a call that ended without an answer.
std::string command_not_found_error(std::string_view command);
inline constexpr std::string_view no_result_error = "Command ended without a result";

}  // namespace morvellan::platform
