/*
 * Registers a GtkApplication subclass with GObject by hand, so that a launch's activation token,
 * stored on the instance by new_application, joins the platform data sent to a running instance.
 */
#include "gtk/shell/application.hpp"

namespace morvellan::platform {
namespace {

// The parent comes first so that one pointer serves as both types; GObject zero-fills the rest, so
// the token starts null.
struct Application {
  GtkApplication parent;
  char* activation_token;
};

struct ApplicationClass {
  GtkApplicationClass parent;
};

GApplicationClass* parent_class = nullptr;

Application* application_of(gpointer object) { return static_cast<Application*>(object); }

// GTK's own entries go in first; a null token adds nothing.
void add_platform_data(GApplication* app, GVariantBuilder* builder) {
  parent_class->add_platform_data(app, builder);
  if (const char* token = application_of(app)->activation_token)
    g_variant_builder_add(builder, "{sv}", "desktop-startup-id", g_variant_new_string(token));
}

// The parent's finalize goes last, as it ends the object.
void finalize(GObject* object) {
  g_free(application_of(object)->activation_token);
  G_OBJECT_CLASS(parent_class)->finalize(object);
}

void class_init(gpointer klass, gpointer) {
  parent_class = G_APPLICATION_CLASS(g_type_class_peek_parent(klass));
  G_APPLICATION_CLASS(klass)->add_platform_data = add_platform_data;
  G_OBJECT_CLASS(klass)->finalize = finalize;
}

// A type name can be registered only once per process, hence the static.
GType application_type() {
  static const GType type = g_type_register_static_simple(
      GTK_TYPE_APPLICATION, "MorvellanApplication", sizeof(ApplicationClass), class_init,
      sizeof(Application), nullptr, GTypeFlags{});
  return type;
}

}  // namespace

GtkApplication* new_application(const std::string& id, const std::string& activation_token) {
  // An id without a dot, such as "morvellan", gives null.
  if (!g_application_id_is_valid(id.c_str())) return nullptr;
  auto* app = g_object_new(application_type(), "application-id", id.c_str(), "flags",
                           G_APPLICATION_HANDLES_COMMAND_LINE, nullptr);
  // A startup notification id of the launcher's own is GTK's to send (take_activation_token
  // gives none then): the platform data holds one.
  if (!activation_token.empty()) application_of(app)->activation_token = g_strdup(activation_token.c_str());
  return GTK_APPLICATION(app);
}

}  // namespace morvellan::platform
