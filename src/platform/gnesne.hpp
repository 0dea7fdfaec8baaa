// RAII for GLib/GObject handles: a ref-counted GObject pointer and a move-only C handle.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace morvellan::platform {

// Owns one reference to a GObject. `sahiplen` adopts a transferred (full) reference,
// sinking a floating one once; `paylas` takes a new reference to a borrowed object.
template <class T>
class Nesne {
 public:
  Nesne() = default;
  static Nesne sahiplen(T* nesne) {
    if (nesne && g_object_is_floating(nesne)) g_object_ref_sink(nesne);
    return Nesne(nesne);
  }
  static Nesne paylas(T* nesne) {
    if (nesne) g_object_ref(nesne);
    return Nesne(nesne);
  }
  Nesne(const Nesne& o) : p_(o.p_) {
    if (p_) g_object_ref(p_);
  }
  Nesne(Nesne&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Nesne& operator=(Nesne o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Nesne() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* birak() { return std::exchange(p_, nullptr); }

 private:
  explicit Nesne(T* p) : p_(p) {}
  T* p_ = nullptr;
};

// A move-only handle with its release function, for gchar*, GError*, CURL*, curl_slist* …
template <auto Birak>
struct Birakici {
  template <class T>
  void operator()(T* p) const {
    if (p) Birak(p);
  }
};
template <class T, auto Birak>
using Tutamak = std::unique_ptr<T, Birakici<Birak>>;

using GMetin = Tutamak<char, g_free>;
using GHata = Tutamak<GError, g_error_free>;

}  // namespace morvellan::platform
