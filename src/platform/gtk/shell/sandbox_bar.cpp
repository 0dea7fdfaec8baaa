/*
 * Builds a warning bar from a fixed notice and the given cause, packs it into the caller's box and
 * hides it on the bar's "response" signal.
 */
#include "gtk/shell/sandbox_bar.hpp"

namespace morvellan::platform {
namespace {

constexpr const char* kNotice =
    "Web içeriği korumalı alanda çalıştırılamıyor: yabancı çerçeveler korumasız gösteriliyor.";

// Closing hides the bar of this window only; the next window shows it again.
void on_response(GtkInfoBar* bar, int, gpointer) { gtk_widget_hide(GTK_WIDGET(bar)); }

}  // namespace

void add_sandbox_bar(GtkBox* content, const std::string& cause) {
  auto* bar = GTK_INFO_BAR(gtk_info_bar_new());
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(bar, TRUE);
  const std::string text = std::string(kNotice) + "\nNedeni: " + cause;
  // Plain text, not markup: a `<` or `&` in the cause shows as it stands.
  auto* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), label);
  g_signal_connect(bar, "response", G_CALLBACK(on_response), nullptr);
  gtk_box_pack_start(content, GTK_WIDGET(bar), FALSE, FALSE, 0);
  // build_window shows the box itself but not its children, so the bar and its label are shown
  // here.
  gtk_widget_show_all(GTK_WIDGET(bar));
}

}  // namespace morvellan::platform
