/*
 * Turns each compiled-in grant record into a platform::Grant and files it under its command's
 * name, among the denied or the allowed.
 */
#include "lib/access_table.hpp"

#include "access_record.hpp"
#include "platform/core/fatal.hpp"

namespace morvellan {

platform::AccessTable build_access_table() {
  platform::AccessTable table;
  for (const auto& record : record::access::grants) {
    platform::Grant grant;
    // A local record leaves grant.remote as default-constructed, and its remote_pattern is not
    // read.
    if (!record.local) {
      auto pattern = platform::compile_remote_pattern(record.remote_pattern);
      if (!pattern) platform::fatal_exit("Erişim kuralları derlenemedi: " + pattern.error().message);
      grant.remote = std::move(*pattern);
    }
    grant.windows.assign(record.windows.begin(), record.windows.end());
    grant.views.assign(record.views.begin(), record.views.end());
    auto& list = record.deny ? table.denied : table.allowed;
    list[std::string(record.command)].push_back(std::move(grant));
  }
  return table;
}

}  // namespace morvellan
