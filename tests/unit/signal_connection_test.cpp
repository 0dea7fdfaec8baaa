#include <gio/gio.h>
#include <gtest/gtest.h>

#include <utility>

#include "gtk/core/gobject.hpp"

namespace morvellan::platform {
namespace {

void count(GSimpleAction*, GVariant*, gpointer data) { ++*static_cast<int*>(data); }

struct Emitter {
  GRef<GSimpleAction> action = GRef<GSimpleAction>::adopt(g_simple_action_new("a", nullptr));
  int calls = 0;
  SignalConnection connect() {
    return SignalConnection(action.get(),
                            g_signal_connect(action.get(), "activate", G_CALLBACK(count), &calls));
  }
  int activate() {
    g_action_activate(G_ACTION(action.get()), nullptr);
    return calls;
  }
};

TEST(SignalConnection, HandlerRunsUntilTheConnectionGoes) {
  Emitter e;
  {
    auto connection = e.connect();
    EXPECT_EQ(e.activate(), 1);
  }
  EXPECT_EQ(e.activate(), 1);
}

TEST(SignalConnection, MovedConnectionDisconnectsOnce) {
  Emitter e;
  auto first = e.connect();
  SignalConnection second(std::move(first));
  first = SignalConnection();  // the moved-from one owns nothing
  EXPECT_EQ(e.activate(), 1);
  SignalConnection third;
  third = std::move(second);
  EXPECT_EQ(e.activate(), 2);
  third.disconnect();
  EXPECT_EQ(e.activate(), 2);
}

TEST(SignalConnection, AssigningDisconnectsThePreviousHandler) {
  Emitter e;
  auto connection = e.connect();
  connection = e.connect();
  EXPECT_EQ(e.activate(), 1);
}

TEST(SignalConnection, InstanceFinalizedFirst) {
  // A handler id of a finalized instance is never passed on: GLib would warn about it.
  const GLogLevelFlags before =
      g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
  int calls = 0;
  auto action = GRef<GSimpleAction>::adopt(g_simple_action_new("a", nullptr));
  SignalConnection connection(action.get(),
                              g_signal_connect(action.get(), "activate", G_CALLBACK(count), &calls));
  action = {};
  connection.disconnect();
  g_log_set_always_fatal(before);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace morvellan::platform
