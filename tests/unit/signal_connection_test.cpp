#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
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

struct Owner {
  int calls = 0;
};

void count_owned(GSimpleAction*, GVariant*, gpointer data) { ++owner_of<Owner>(data).calls; }

struct OwnedEmitter {
  GRef<GSimpleAction> action = GRef<GSimpleAction>::adopt(g_simple_action_new("a", nullptr));
  std::weak_ptr<Owner> owner;
  gulong connect() {
    auto shared = std::make_shared<Owner>();
    owner = shared;
    return connect_owned(action.get(), "activate", G_CALLBACK(count_owned), std::move(shared));
  }
  void activate() { g_action_activate(G_ACTION(action.get()), nullptr); }
  int calls() const {
    auto shared = owner.lock();
    return shared ? shared->calls : -1;
  }
};

TEST(ConnectOwned, OwnerLivesUntilTheInstanceIsFinalized) {
  OwnedEmitter e;
  e.connect();
  e.activate();
  e.activate();
  EXPECT_EQ(e.calls(), 2);
  e.action = {};
  EXPECT_TRUE(e.owner.expired());
}

TEST(ConnectOwned, OwnerGoesWithTheDisconnectedHandler) {
  OwnedEmitter e;
  SignalConnection connection(e.action.get(), e.connect());
  e.activate();
  EXPECT_EQ(e.calls(), 1);
  connection.disconnect();
  EXPECT_TRUE(e.owner.expired());
  e.activate();  // reaches no handler, and no freed owner
}

TEST(ConnectOwned, EachHandlerHoldsTheSharedOwner) {
  OwnedEmitter e;
  SignalConnection first(e.action.get(), e.connect());
  SignalConnection second(e.action.get(),
                          connect_owned(e.action.get(), "activate", G_CALLBACK(count_owned), e.owner.lock()));
  e.activate();
  EXPECT_EQ(e.calls(), 2);
  first.disconnect();
  e.activate();
  EXPECT_EQ(e.calls(), 3);
  second.disconnect();
  EXPECT_TRUE(e.owner.expired());
}

struct Tracked {
  explicit Tracked(int& deleted) : deleted(deleted) {}
  ~Tracked() { ++deleted; }
  int& deleted;
};

TEST(DeleteAs, ObjectDataGoesWhenReplacedAndWithItsObject) {
  int deleted = 0;
  auto object = GRef<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  g_object_set_data_full(object.get(), "data", new Tracked(deleted), delete_as<Tracked>);
  g_object_set_data_full(object.get(), "data", new Tracked(deleted), delete_as<Tracked>);
  EXPECT_EQ(deleted, 1);
  object = {};
  EXPECT_EQ(deleted, 2);
}

}  // namespace
}  // namespace morvellan::platform
