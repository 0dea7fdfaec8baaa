// The command line the downloaded installer is started with: its own path and the passive
// mode, quoted so that Windows' own splitting (CommandLineToArgvW, the C runtime) gives back
// exactly these arguments.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morvellan::platform {

// The installer's passive mode: it shows its progress, asks nothing, waits for the client to have
// ended, and starts it again when it is done. The Windows installer takes this one switch.
inline constexpr std::wstring_view installer_passive_argument = L"/passive";

// One argument as the C runtime's parser reads it back: quoted when it holds a space, a tab or
// a quote (or is empty), backslashes doubled only where they precede a quote.
std::wstring quote_argument(std::wstring_view argument);

// "<installer>" /passive
std::wstring installer_command_line(const std::filesystem::path& installer);

}  // namespace morvellan::platform
