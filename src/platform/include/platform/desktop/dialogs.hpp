// The dialog service: native message boxes with a title, a kind and buttons, belonging to no
// window; shown without waiting, or waited for.
#pragma once

#include <optional>
#include <string>

namespace morvellan::platform {

enum class DialogKind { info, warning, error };

// Two buttons of the program's own: confirm, then decline.
struct DialogButtons {
  std::string confirm;
  std::string decline;
  bool decline_is_default = false;  // the button Enter presses
};

struct DialogRequest {
  std::string title;
  std::string message;
  DialogKind kind = DialogKind::info;
  std::optional<DialogButtons> buttons;  // nothing: the single standard OK button
  // False for a box that may appear while the user types elsewhere: it opens without taking the
  // keyboard focus, and keys go where they went.
  bool take_focus = true;
};

// Queues the box on the UI thread and returns at once; callable from any thread.
void show_dialog(DialogRequest request);

// Shows the box and blocks until it is closed: true only when the confirm button was pressed.
// Never on the UI thread (it would wait on itself): call it from the blocking-work pool.
bool show_dialog_and_wait(DialogRequest request);

}  // namespace morvellan::platform
