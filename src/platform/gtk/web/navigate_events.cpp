#include "gtk/web/navigate_events.hpp"

#include <string_view>

namespace morvellan::platform {

void enable_navigate_events(WebKitWebView* view) {
  // WebKitGTK 2.50 has the Navigation API but leaves it off by default (a "testable" feature).
  auto* features = webkit_settings_get_all_features();
  auto* settings = webkit_web_view_get_settings(view);
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    auto* feature = webkit_feature_list_get(features, i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "NavigationAPI")
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace morvellan::platform
