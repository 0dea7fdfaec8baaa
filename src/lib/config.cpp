/*
 * Copies the compiled-in record into three owned groups: package facts, shell settings and the
 * program's own configuration. The package part is filled first because the other two take the
 * product name or version from it, which keeps those values equal.
 */
#include "lib/config.hpp"

#include "config_record.hpp"
#include "platform/core/fatal.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

Config build_config() {
  Config config;
  config.package = PackageInfo{
      .name = std::string(record::product_name),
      .version = std::string(record::version),
      .version_major = record::version_major,
      .version_minor = record::version_minor,
      .version_patch = record::version_patch,
      .authors = std::string(record::authors),
      .description = std::string(record::description),
      .package_name = std::string(record::package_name),
  };
  config.shell.id = std::string(record::id);
  config.shell.product_name = config.package.name;
  config.shell.local_asset_host = std::string(record::local_asset_host);
  config.shell.test_certificate = std::string(record::test_certificate);
  // Parsed just for its host name; config.program.update_url further down keeps the full text as
  // recorded.
  auto update = platform::parse_url(record::update_url);
  if (!update) platform::fatal_exit("Güncelleme adresi çözülemedi");
  // Two hosts: the panel's and the one in the update URL. The second is derived, so a change to
  // record::update_url carries over here by itself.
  config.shell.trusted_hosts = {std::string(record::panel_host), std::string(update->hostname())};
  config.program = ProgramConfig{
      .product_name = config.package.name,
      .version = config.package.version,
      .version_major = record::version_major,
      .version_minor = record::version_minor,
      .panel_origin = std::string(record::panel_origin),
      .hosts = {.panel_host = std::string(record::panel_host),
                .local_asset_host = std::string(record::local_asset_host)},
      .website_host = std::string(record::website_host),
      .support_email = std::string(record::support_email),
      .update_url = std::string(record::update_url),
      .update_public_key = std::string(record::update_public_key),
      .test_certificate = std::string(record::test_certificate),
  };
  return config;
}

}  // namespace morvellan
