// The web view's context menu and spell checking: the engine's items that would open another
// window of the engine or save files where the client doesn't choose are removed; the spelling
// suggestions of the checker's language stay.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/web/context_menu.hpp"

namespace morvellan::platform {

// Gives the view the trimmed menu; `settings` is shared by every view.
void attach_context_menu(WebKitWebView* view, const std::shared_ptr<const ContextMenuSettings>& settings);

// Checks the spelling of text fields in `languages` (dictionary names such as "tr_TR"); words the
// checker doesn't know are marked, and the context menu offers its suggestions.
void enable_spell_checking(WebKitWebContext* context, const std::vector<std::string>& languages);

// Switches the checker on for `context` a little after the first web page has loaded in one of
// the views passed to watch(), or a while after start() when none has. Held by a shared_ptr: the
// views it watches hold it too.
class SpellCheckingStart : public std::enable_shared_from_this<SpellCheckingStart> {
 public:
  explicit SpellCheckingStart(std::vector<std::string> languages);
  ~SpellCheckingStart();
  SpellCheckingStart(const SpellCheckingStart&) = delete;
  SpellCheckingStart& operator=(const SpellCheckingStart&) = delete;

  void start(WebKitWebContext* context);
  void watch(WebKitWebView* view);

 private:
  static gboolean on_timer(gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  void schedule(guint seconds);

  std::vector<std::string> languages_;
  // Weak: the shell drops its context at the end of the run, while views the engine keeps a while
  // may still hold this.
  GWeakRef context_;
  guint timer_ = 0;
  bool scheduled_ = false;  // a web page has loaded: the timer is the shorter one
};

}  // namespace morvellan::platform
