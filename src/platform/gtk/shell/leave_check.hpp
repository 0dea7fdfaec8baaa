// The page's "leave this page?" check before its window goes (closed, quit, restart): the engine
// runs the page's beforeunload, its question is put to the user in a Turkish box on that window,
// and whoever asked hears whether the page may be left. Private to the GTK backend; UI thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace morvellan::platform {

struct WindowImpl;

// true: the page may be left (it agreed, it has no question, or its window went meanwhile while
// the program goes on); false: the user chose to stay, or the program is ending.
using LeaveAnswer = std::function<void(bool left)>;

// Connects the check on a window's view: its answers and the engine's question as our box.
void attach_leave_check(const std::shared_ptr<WindowImpl>& window);

// Asks the window's page; `answer` runs once, maybe before this returns (a view without a web
// process has nothing to ask). Asks made while one is under way share its answer.
void ask_to_leave(const std::shared_ptr<WindowImpl>& window, LeaveAnswer answer);

// Asks the windows' pages one after the other; `done` hears true when every page agreed, false
// at the first that stays (the later ones are not asked).
void ask_in_turn(std::vector<std::weak_ptr<WindowImpl>> windows, LeaveAnswer done);

// A window that goes while its page is asked: the ask is settled.
void settle_leave_on_destroy(WindowImpl& window);

}  // namespace morvellan::platform
