// Installing on Windows: the update package is the installer program. It is checked here, before
// anything is written, and kept for restart(), which writes it to the user's updates folder and
// starts it in its passive mode; the installer then replaces the client's files itself.
#include "platform/update/install.hpp"

#include <windows.h>

#include <vector>

#include "platform/update/install_tree.hpp"
#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"
#include "win32/update/pe_image.hpp"
#include "win32/update/verified_installer.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

// The machine this build's code is for: the installer must be for the same one.
#if defined(__x86_64__) || defined(_M_X64)
constexpr std::uint16_t own_machine = pe_machine_amd64;
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::uint16_t own_machine = pe_machine_arm64;
#else
#error "unknown processor: name its machine"
#endif

}  // namespace

Result<InstallPlace> install_place(const fs::path& executable) {
  const auto root = executable.parent_path();
  if (!executable.is_absolute() || !executable.has_filename() || root.empty() || root == root.root_path())
    return error("kurulum yeri bulunamadı: " + narrow(executable.wstring()) + " bir kurulum klasöründe değil");
  return InstallPlace{root, executable};
}

Result<InstallPlace> find_install_place() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::unexpected(from_last_error("çalışan programın yeri okunamadı"));
    if (n < buffer.size()) return install_place(fs::path(std::wstring(buffer.data(), n)));
    if (buffer.size() >= 32768) return error("çalışan programın yeri okunamadı");
    buffer.resize(buffer.size() * 2);
  }
}

fs::path old_install_path(const InstallPlace& location) {
  // Nothing is kept there on Windows; the name only keeps the interface's shape.
  return location.root.parent_path() / (location.root.filename().wstring() + L".eski");
}

Result<> install_package(std::span<const std::uint8_t> package, const InstallPlace& location,
                         const PackageExpectation& expected) {
  // The machine is this build's own: `expected.reference` names an ELF file on Linux only.
  if (auto r = check_tree_is_ours(location.root); !r) return r;
  if (auto r = check_installer_image(package, expected.version, own_machine); !r) return r;
  keep_verified_installer({std::vector<std::uint8_t>(package.begin(), package.end()), expected.version});
  return {};
}

Result<> roll_back_install(const InstallPlace&) {
  // The installer replaces the files itself, and only once this client has ended: until then
  // the running version is untouched and there is nothing to put back.
  return error("geri konacak önceki sürüm yok: kurulum programı çalışmadı");
}

void remove_old_install(const InstallPlace&) {
  // No previous tree is kept beside the install on Windows; the updates folder is emptied
  // by the next update.
}

}  // namespace morvellan::platform
