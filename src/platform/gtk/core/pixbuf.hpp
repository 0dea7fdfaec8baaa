// The platform's images as GdkPixbuf and back.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "gtk/core/gobject.hpp"
#include "platform/core/image.hpp"

namespace morvellan::platform {

// A pixbuf with its own copy of the pixels; null for an empty or malformed image.
GRef<GdkPixbuf> pixbuf_from_image(const Image& image);

// The pixbuf's pixels as straight RGBA (an opaque pixbuf gets alpha 255).
Image image_from_pixbuf(GdkPixbuf* pixbuf);

}  // namespace morvellan::platform
