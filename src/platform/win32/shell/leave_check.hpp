// The page's "leave this page?" check before its window goes (closed, quit, restart). WebView2
// has no try-close: a script runs the page's own beforeunload in the page, and when the page
// wants the user asked, the question is put in a Turkish box on that window; whoever asked hears
// whether the page may be left. Private to the Win32 backend; UI thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

namespace morvellan::platform {

struct WindowImpl;

// true: the page may be left (it agreed, it has no question, it gave no answer in time, or its
// window went meanwhile while the program goes on); false: the user chose to stay, or the
// program is ending.
using LeaveAnswer = std::function<void(bool left)>;

// Asks the window's page; `answer` runs once, maybe before this returns (a window whose web view
// isn't ready has nothing to ask). Asks made while one is under way share its answer.
void ask_to_leave(const std::shared_ptr<WindowImpl>& window, LeaveAnswer answer);

// Asks the windows' pages one after the other; `done` hears true when every page agreed, false
// at the first that stays (the later ones are not asked).
void ask_in_turn(std::vector<std::weak_ptr<WindowImpl>> windows, LeaveAnswer done);

// The window procedure's part of the check (its time limit, its question); true when `message`
// was one of them.
bool handle_leave_message(WindowImpl& window, UINT message, WPARAM wparam);

// A window that goes while its page is asked: the ask is settled. Called once the window is out
// of the registry.
void settle_leave_on_destroy(WindowImpl& window);

}  // namespace morvellan::platform
