#include "gtk/web/web_extension.hpp"

#include <webkit2/webkit2.h>

#include <system_error>

namespace morvellan::platform {

namespace fs = std::filesystem;

Result<fs::path> web_extension_dir() {
  std::error_code error_code;
  const auto executable = fs::read_symlink("/proc/self/exe", error_code);
  if (error_code) return error("çalışan programın yeri okunamadı: " + error_code.message());
  return (executable.parent_path() / MORVELLAN_GUARD_DIR).lexically_normal();
}

namespace {

void on_initialize_web_extensions(WebKitWebContext* context, gpointer) {
  // Looked up for each new web process: after an update has moved the install, the running
  // executable's own tree is where /proc/self/exe points now. Without the folder no guard loads,
  // and the windows, hearing from none, check every navigation themselves.
  if (auto dir = web_extension_dir()) webkit_web_context_set_web_extensions_directory(context, dir->c_str());
}

}  // namespace

Result<> connect_web_extensions(WebKitWebContext* context) {
  auto dir = web_extension_dir();
  if (!dir) return std::unexpected(dir.error());
  std::error_code error_code;
  if (!fs::is_regular_file(*dir / MORVELLAN_GUARD_FILE, error_code))
    return error("sayfa bekçisi bulunamadı: " + (*dir / MORVELLAN_GUARD_FILE).string());
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions), nullptr);
  return {};
}

void set_web_extension_data(WebKitWebContext* context, const PageGuardData& data) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
  for (const auto& [key, value] : data) g_variant_builder_add(&builder, "{ss}", key.c_str(), value.c_str());
  // The context sinks the floating reference and keeps the value for every later web process.
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_builder_end(&builder));
}

}  // namespace morvellan::platform
