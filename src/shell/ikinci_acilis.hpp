// Second-launch hand-over: a later start of the program brings the main window to the front.
#pragma once

#include <string>
#include <vector>

#include "platform/uygulama.hpp"

namespace morvellan {

// The launch's arguments and working directory are ignored.
void ikinci_acilisi_karsila(platform::Uygulama uygulama, const std::vector<std::string>& argumanlar,
                            const std::string& calisma_klasoru);

}  // namespace morvellan
