// The install tree rules on Windows: the client's folder is the updater's to have replaced when
// its install manifest lists everything in it and the user may write there. The installer, not
// the updater, replaces the files; nothing of the Linux swap (marks, the folder beside) exists.
#include "platform/update/install_tree.hpp"

#include <windows.h>

#include <functional>

#include "platform/update/install_manifest.hpp"
#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"
#include "win32/update/updates_folder.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

// Relative to the install folder, as the installer writes it.
constexpr std::string_view managed_mark_path = "share/morvellan/managed";

// What the user's check says: on Windows a folder that isn't the client's own is the IT
// department's (a machine-wide install, or files put there by hand), and its administrator
// updates it.
Error not_ours(const fs::path& root, const std::string& detail) {
  return not_self_updating(narrow(root.wstring()) + ": " + detail);
}

// A machine-wide install: the installer leaves this mark and no install manifest.
bool is_machine_wide(const fs::path& root) {
  const fs::path mark = root / fs::path(widen(managed_mark_path)).make_preferred();
  const DWORD attributes = GetFileAttributesW(mark.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Calls `visit(relative path, attributes)` for every entry under `root`, parents first; links
// (reparse points) are entries, never followed.
Result<> walk(const fs::path& root, const std::string& relative,
              const std::function<Result<>(const std::string&, DWORD)>& visit) {
  const fs::path folder = relative.empty() ? root : root / fs::path(widen(relative)).make_preferred();
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return std::unexpected(from_last_error(narrow(folder.wstring()) + " okunamadı"));
  Result<> result;
  do {
    std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::string path = relative.empty() ? narrow(name) : relative + "/" + narrow(name);
    const DWORD attributes = entry.dwFileAttributes;
    result = visit(path, attributes);
    if (result && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      result = walk(root, path, visit);
  } while (result && FindNextFileW(find, &entry));
  FindClose(find);
  return result;
}

// Whether the user may make files in `folder`: tried for real, as only the system knows every
// rule that applies (ACLs, virtualisation, a read-only medium). The file goes when it is closed.
bool can_write_in(const fs::path& folder) {
  const fs::path probe = folder / widen(updater_mark_name);
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileW(probe.c_str());
  return true;
}

}  // namespace

Result<InstallManifest> read_install_manifest(const fs::path& root) {
  const fs::path path = root / fs::path(widen(install_manifest_path)).make_preferred();
  const std::string shown = narrow(path.wstring());
  // The list is a file of the tree, never a link out of it.
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return error("kurulum listesi yok (" + shown + ")");
    SetLastError(code);
    return std::unexpected(from_last_error("kurulum listesi okunamadı (" + shown + ")"));
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return error("kurulum listesi bir dosya değil (" + shown + ")");
  std::string text;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
      return std::unexpected(from_last_error("kurulum listesi okunamadı (" + shown + ")"));
    if (n == 0) break;
    text.append(buffer, n);
    if (text.size() > max_install_manifest_size) break;
  }
  return parse_install_manifest(text);
}

Error not_self_updating(const std::string& detail) {
  return Error{
      "Bu kurulumu sistem yöneticisi günceller; uygulama yalnızca kullanıcı için kurulduğunda kendini "
      "güncelleyebilir (" +
      detail + ")"};
}

Result<> check_tree_is_ours(const fs::path& root) {
  const DWORD attributes = GetFileAttributesW(root.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return std::unexpected(not_ours(root, "kurulum klasörü bulunamadı"));
  if (is_machine_wide(root)) return std::unexpected(not_ours(root, "bilgisayarın tüm kullanıcıları için kurulmuş"));
  auto manifest = read_install_manifest(root);
  if (!manifest) return std::unexpected(not_ours(root, manifest.error().message));
  if (!can_write_in(root)) return std::unexpected(not_ours(root, "klasöre yazma izni yok"));
  auto r = walk(root, "", [&](const std::string& path, DWORD entry) -> Result<> {
    if (path == updater_mark_name) return {};
    if (!manifest->contains(path)) return std::unexpected(not_ours(root, "uygulamaya ait olmayan " + path + " var"));
    if (entry & FILE_ATTRIBUTE_READONLY) return std::unexpected(not_ours(root, path + " yazılamıyor"));
    return {};
  });
  if (!r && !r.error().message.starts_with("Bu kurulumu")) return std::unexpected(not_ours(root, r.error().message));
  return r;
}

}  // namespace morvellan::platform
