#include "gtk/shell/leave_check.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <utility>

#include "gtk/core/gobject.hpp"
#include "gtk/shell/app_impl.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {
namespace {

constexpr const char* kBoxTitle = "Sayfadan ayrılma";
constexpr const char* kQuestion = "Bu sayfadan ayrılmak istiyor musunuz?";
constexpr const char* kDetail = "Girdiğiniz değişiklikler kaydedilmemiş olabilir.";
constexpr const char* kLeave = "Ayrıl";
constexpr const char* kStay = "Sayfada kal";

// A page that neither answers nor asks the user in this time (a web process that hangs) can't
// hold its window: it counts as agreed. While its question is open there is no limit.
constexpr guint kNoAnswerSeconds = 10;

void settle(WindowImpl& window, bool left) {
  if (window.leave_timer) {
    g_source_remove(window.leave_timer);
    window.leave_timer = 0;
  }
  auto waiters = std::exchange(window.leave_waiters, {});
  for (auto& waiter : waiters) waiter(left);
}

gboolean on_no_answer(gpointer data) {
  if (auto window = static_cast<std::weak_ptr<WindowImpl>*>(data)->lock()) {
    window->leave_timer = 0;
    settle(*window, true);
  }
  return G_SOURCE_REMOVE;
}

void start_no_answer_timer(const std::shared_ptr<WindowImpl>& window) {
  if (window->leave_timer) g_source_remove(window->leave_timer);
  window->leave_timer =
      g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kNoAnswerSeconds, on_no_answer,
                                 new std::weak_ptr<WindowImpl>(window), delete_as<std::weak_ptr<WindowImpl>>);
}

// The engine emits "close" once the page agreed to go (webkit_web_view_try_close, or a script's
// window.close()). Only an ask of ours closes anything: a panel window isn't closed by script.
void on_close(WebKitWebView*, gpointer data) {
  auto& window = owner_of<WindowImpl>(data);
  if (!window.leave_waiters.empty()) settle(window, true);
}

// The engine's question, with its answer: a box destroyed unanswered (its window went) stays.
struct QuestionBox {
  WebKitScriptDialog* dialog;
  std::weak_ptr<WindowImpl> window;
  bool answered = false;

  void answer(bool leave) {
    if (answered) return;
    answered = true;
    webkit_script_dialog_confirm_set_confirmed(dialog, leave);
    webkit_script_dialog_close(dialog);
    auto owner = window.lock();
    if (!owner) return;
    owner->leave_box_open = false;
    if (owner->leave_waiters.empty()) return;
    // "Leave": the engine's "close" follows.
    if (leave)
      start_no_answer_timer(owner);
    else
      settle(*owner, false);
  }
  ~QuestionBox() {
    answer(false);
    webkit_script_dialog_unref(dialog);
  }
};

constexpr int kLeaveResponse = 1;
constexpr int kStayResponse = 2;
constexpr const char* kQuestionKey = "morvellan-leave-question";

void on_response(GtkDialog* box, gint response, gpointer) {
  if (auto* question = static_cast<QuestionBox*>(g_object_get_data(G_OBJECT(box), kQuestionKey)))
    question->answer(response == kLeaveResponse);
  gtk_widget_destroy(GTK_WIDGET(box));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    return FALSE;
  auto& window = owner_of<WindowImpl>(data);
  if (!window.window) {
    webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
  }
  auto* box =
      gtk_message_dialog_new(window.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", kQuestion);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", kDetail);
  gtk_window_set_title(GTK_WINDOW(box), kBoxTitle);
  gtk_dialog_add_button(GTK_DIALOG(box), kStay, kStayResponse);
  gtk_dialog_add_button(GTK_DIALOG(box), kLeave, kLeaveResponse);
  // Enter, Escape and closing the box keep the page.
  gtk_dialog_set_default_response(GTK_DIALOG(box), kStayResponse);
  // Without this, assistive technology names the box by its kind ("Question").
  atk_object_set_name(gtk_widget_get_accessible(box), kBoxTitle);
  auto* question = new QuestionBox{webkit_script_dialog_ref(dialog), window.shared_from_this()};
  g_object_set_data_full(G_OBJECT(box), kQuestionKey, question, delete_as<QuestionBox>);
  g_signal_connect(box, "response", G_CALLBACK(on_response), nullptr);
  window.leave_box_open = true;
  if (window.leave_timer) {
    g_source_remove(window.leave_timer);
    window.leave_timer = 0;
  }
  // Quitting asks one window after another: the one whose page asks comes to the front.
  gtk_window_present(window.window);
  gtk_window_present(GTK_WINDOW(box));
  return TRUE;
}

void ask_next(std::shared_ptr<std::vector<std::weak_ptr<WindowImpl>>> windows, std::size_t next,
              LeaveAnswer done) {
  for (; next < windows->size(); ++next) {
    auto window = (*windows)[next].lock();
    if (!window || !window->window) continue;
    ask_to_leave(window, [windows, next, done = std::move(done)](bool left) mutable {
      if (!left) return done(false);
      ask_next(std::move(windows), next + 1, std::move(done));
    });
    return;
  }
  done(true);
}

}  // namespace

void attach_leave_check(const std::shared_ptr<WindowImpl>& window) {
  connect_owned(window->view, "close", G_CALLBACK(on_close), window);
  connect_owned(window->view, "script-dialog", G_CALLBACK(on_script_dialog), window);
}

void ask_to_leave(const std::shared_ptr<WindowImpl>& window, LeaveAnswer answer) {
  assert_ui_thread();
  if (!window->view || !window->window) return answer(!ui_queue_closed());
  window->leave_waiters.push_back(std::move(answer));
  if (window->leave_waiters.size() > 1) return;  // already asked
  if (!window->leave_box_open) start_no_answer_timer(window);
  // Keeps the view while the engine answers at once (no web process: "close" right away).
  auto view = GRef<WebKitWebView>::share(window->view);
  webkit_web_view_try_close(view.get());
}

void ask_in_turn(std::vector<std::weak_ptr<WindowImpl>> windows, LeaveAnswer done) {
  ask_next(std::make_shared<std::vector<std::weak_ptr<WindowImpl>>>(std::move(windows)), 0, std::move(done));
}

void settle_leave_on_destroy(WindowImpl& window) {
  // The user closed it meanwhile: the program goes on without it. At the end of the program
  // nothing was agreed to.
  settle(window, !ui_queue_closed());
}

}  // namespace morvellan::platform
