// The configuration the program folders work with: plain values that start-up builds once from
// the compiled-in record (lib/config.cpp) and hands down as managed state of the App or as
// arguments. Nothing below src/lib reads the record itself.
#pragma once

#include <string>

namespace morvellan {

// The hosts the panel address policy rests on.
struct PanelHosts {
  std::string panel_host;        // host of the panel origin, as serialised
  std::string local_asset_host;  // host under which the embedded pages are served
};

struct ProgramConfig {
  std::string product_name;
  std::string version;  // "3.1.0"
  unsigned version_major = 0, version_minor = 0;
  std::string panel_origin;  // "https://" + panel host (+ ":" + port), no path
  PanelHosts hosts;
  std::string website_host;
  std::string support_email;
  std::string update_url;
  std::string update_public_key;
  std::string test_certificate;  // PEM trusted for the panel and update hosts; empty in release builds
};

}  // namespace morvellan
