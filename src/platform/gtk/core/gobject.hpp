// RAII for GLib/GObject handles: a ref-counted GObject pointer, owned GLib values, signal handlers.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

#include "platform/core/handle.hpp"

namespace morvellan::platform {

// Owns one reference to a GObject. `adopt` adopts a transferred (full) reference,
// sinking a floating one once; `share` takes a new reference to a borrowed object.
template <class T>
class GRef {
 public:
  GRef() = default;
  static GRef adopt(T* obj) {
    if (obj && g_object_is_floating(obj)) g_object_ref_sink(obj);
    return GRef(obj);
  }
  static GRef share(T* obj) {
    if (obj) g_object_ref(obj);
    return GRef(obj);
  }
  GRef(const GRef& o) : p_(o.p_) {
    if (p_) g_object_ref(p_);
  }
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRef() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* release() { return std::exchange(p_, nullptr); }

 private:
  explicit GRef(T* p) : p_(p) {}
  T* p_ = nullptr;
};

using GCharPtr = Handle<char, g_free>;
using GErrorPtr = Handle<GError, g_error_free>;
using GStrvPtr = Handle<char*, g_strfreev>;
using GBytesPtr = Handle<GBytes, g_bytes_unref>;
using GVariantPtr = Handle<GVariant, g_variant_unref>;  // for full (non-floating) references

// One signal handler, disconnected when this goes. It holds its instance only weakly: an
// instance finalized first has dropped the handler itself.
class SignalConnection {
 public:
  SignalConnection() { g_weak_ref_init(&instance_, nullptr); }
  SignalConnection(gpointer instance, gulong id) : id_(id) { g_weak_ref_init(&instance_, instance); }
  SignalConnection(SignalConnection&& o) noexcept : SignalConnection() { take(o); }
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      take(o);
    }
    return *this;
  }
  ~SignalConnection() {
    disconnect();
    g_weak_ref_clear(&instance_);
  }

  void disconnect() {
    if (!id_) return;
    if (gpointer instance = g_weak_ref_get(&instance_)) {
      g_signal_handler_disconnect(instance, id_);
      g_object_unref(instance);
    }
    id_ = 0;
    g_weak_ref_set(&instance_, nullptr);
  }

 private:
  void take(SignalConnection& o) {
    id_ = std::exchange(o.id_, 0);
    gpointer instance = g_weak_ref_get(&o.instance_);
    g_weak_ref_set(&instance_, instance);
    if (instance) g_object_unref(instance);
    g_weak_ref_set(&o.instance_, nullptr);
  }
  GWeakRef instance_;
  gulong id_ = 0;
};

// A GDestroyNotify for data made with `new T`: object data, GBytes, URI schemes, sources.
template <class T>
void delete_as(gpointer data) {
  delete static_cast<T*>(data);
}

namespace detail {
template <class T>
void release_owner(gpointer data, GClosure*) {
  delete_as<std::shared_ptr<T>>(data);
}
}  // namespace detail

// Connects `callback` to `signal` of `instance` with a shared `owner` as its data: the handler
// holds its own reference, dropped when the handler is disconnected or the instance finalized, so
// a signal never reaches a freed owner. The callback reads its owner with owner_of<T>(data).
template <class T>
gulong connect_owned(gpointer instance, const char* signal, GCallback callback, std::shared_ptr<T> owner,
                     GConnectFlags flags = GConnectFlags{}) {
  return g_signal_connect_data(instance, signal, callback, new std::shared_ptr<T>(std::move(owner)),
                               detail::release_owner<T>, flags);
}

template <class T>
T& owner_of(gpointer data) {
  return **static_cast<std::shared_ptr<T>*>(data);
}

template <class T>
const std::shared_ptr<T>& owner_ptr_of(gpointer data) {
  return *static_cast<std::shared_ptr<T>*>(data);
}

}  // namespace morvellan::platform
