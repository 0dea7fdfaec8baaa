// RAII for GLib/GObject handles: a ref-counted GObject pointer and a move-only C handle.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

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

// A move-only handle with its release function, for gchar*, GError*, CURL*, curl_slist* …
template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* p) const {
    if (p) Release(p);
  }
};
template <class T, auto Release>
using Handle = std::unique_ptr<T, Releaser<Release>>;

using GCharPtr = Handle<char, g_free>;
using GErrorPtr = Handle<GError, g_error_free>;

}  // namespace morvellan::platform
