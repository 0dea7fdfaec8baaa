#include "platform/desktop/dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "gtk/core/gobject.hpp"
#include "platform/core/fatal.hpp"
#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {
namespace {

enum Response { confirmed = 1, declined = 2 };

GtkWidget* create_box(const DialogRequest& request) {
  assert_ui_thread();
  GtkMessageType kind = request.kind == DialogKind::error     ? GTK_MESSAGE_ERROR
                        : request.kind == DialogKind::warning ? GTK_MESSAGE_WARNING
                                                              : GTK_MESSAGE_INFO;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), kind,
                                          request.buttons ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s",
                                          request.message.c_str());
  if (request.buttons) {
    gtk_dialog_add_button(GTK_DIALOG(box), request.buttons->confirm.c_str(), confirmed);
    gtk_dialog_add_button(GTK_DIALOG(box), request.buttons->decline.c_str(), declined);
    gtk_dialog_set_default_response(GTK_DIALOG(box),
                                    request.buttons->decline_is_default ? declined : confirmed);
  }
  gtk_window_set_title(GTK_WINDOW(box), request.title.c_str());
  // A box of no window: without a parent to stack on, a scheduled check's box could open
  // behind the panel windows.
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  // GTK then maps it with _NET_WM_USER_TIME 0, which tells the window manager not to focus it.
  if (!request.take_focus) gtk_window_set_focus_on_map(GTK_WINDOW(box), FALSE);
  // Without this, assistive technology names the box by its kind ("Information").
  atk_object_set_name(gtk_widget_get_accessible(box), request.title.c_str());
  return box;
}

// The answer travels with the box; a box destroyed unanswered counts as declined.
struct Pending {
  std::promise<bool> promise;
  bool settled = false;
  void settle(bool value) {
    if (settled) return;
    settled = true;
    promise.set_value(value);
  }
  ~Pending() { settle(false); }
};

// gtk_window_present() asks the window manager to focus the box; a box that must not take the
// focus is only shown.
void show_box(GtkWidget* box, const DialogRequest& request) {
  if (request.take_focus)
    gtk_window_present(GTK_WINDOW(box));
  else
    gtk_widget_show(box);
}

void on_response(GtkDialog* box, gint response, gpointer data) {
  if (data) owner_of<Pending>(data).settle(response == confirmed);
  gtk_widget_destroy(GTK_WIDGET(box));
}

}  // namespace

void show_dialog(DialogRequest request) {
  post_to_ui([request = std::move(request)] {
    GtkWidget* box = create_box(request);
    g_signal_connect(box, "response", G_CALLBACK(on_response), nullptr);
    show_box(box, request);
  });
}

bool show_dialog_and_wait(DialogRequest request) {
  if (is_ui_thread()) fatal_exit("show_dialog_and_wait called on the UI thread");
  auto pending = std::make_shared<Pending>();
  auto answer = pending->promise.get_future();
  // The answer comes when the box is answered or destroyed. If the loop ends before that, GLib
  // neither runs nor frees the queued callable, nor does GTK close an open box: this wait then
  // lasts until the process exits.
  post_to_ui([request = std::move(request), pending = std::move(pending)] {
    GtkWidget* box = create_box(request);
    connect_owned(box, "response", G_CALLBACK(on_response), pending);
    show_box(box, request);
  });
  return answer.get();
}

}  // namespace morvellan::platform
