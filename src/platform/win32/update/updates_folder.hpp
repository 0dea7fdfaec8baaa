// Where the downloaded installer is written before it runs: %LOCALAPPDATA%\<id>\updates\, a
// folder of the user's own, made anew for every update so that nothing left there before (by an
// earlier update or anything else) is ever started.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/core/handle.hpp"

namespace morvellan::platform {

using OwnedHandle = Handle<void, CloseHandle>;

// <base>\<id>\updates, emptied of whatever it held (links are removed, never followed) and made
// again. `id` is the application identifier: letters, digits, '.', '-' and '_' only.
Result<std::filesystem::path> fresh_updates_folder(const std::filesystem::path& base, std::string_view id);
// The same under the user's local application data folder.
Result<std::filesystem::path> fresh_updates_folder(std::string_view id);

// The installer written to `folder`\`name`, read back and found equal, and open for reading
// with no one allowed to write or delete it for as long as `lock` lives.
struct WrittenInstaller {
  std::filesystem::path path;
  OwnedHandle lock;
};
Result<WrittenInstaller> write_installer(const std::filesystem::path& folder, const std::wstring& name,
                                         std::span<const std::uint8_t> bytes);

}  // namespace morvellan::platform
