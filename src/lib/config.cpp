#include "lib/config.hpp"

#include "config_record.hpp"
#include "platform/core/fatal.hpp"
#include "platform/url/url.hpp"

namespace morvellan {

Config build_config() {
  Config y;
  y.package = PackageInfo{
      .name = std::string(record::product_name),
      .version = std::string(record::version),
      .version_major = record::version_major,
      .version_minor = record::version_minor,
      .version_patch = record::version_patch,
      .authors = std::string(record::authors),
      .description = std::string(record::description),
      .package_name = std::string(record::package_name),
  };
  y.shell.id = std::string(record::id);
  y.shell.product_name = y.package.name;
  y.shell.local_asset_host = std::string(record::local_asset_host);
  y.shell.test_certificate = std::string(record::test_certificate);
  auto update = platform::parse_url(record::update_url);
  if (!update) platform::fatal_exit("Güncelleme adresi çözülemedi");
  y.shell.trusted_hosts = {std::string(record::panel_host), std::string(update->hostname())};
  return y;
}

}  // namespace morvellan
