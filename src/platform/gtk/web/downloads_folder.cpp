// The user's Downloads folder as the desktop names it (XDG user directories).
#include <glib.h>

#include "platform/web/download_place.hpp"

namespace morvellan::platform {

std::optional<std::string> downloads_dir() {
  // xdg-user-dirs points the folder at the home folder once the user deleted it.
  return downloads_dir_for(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
}

}  // namespace morvellan::platform
