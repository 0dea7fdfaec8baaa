#include "win32/update/updates_folder.hpp"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "platform/core/ascii.hpp"
#include "win32/core/wide.hpp"
#include "win32/core/win_error.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;

bool is_reparse_point(DWORD attributes) { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }

// Removes `path` and, for a real folder, everything in it. A link (symbolic link, junction) is
// removed itself: what it points to is not ours to touch.
bool remove_entry(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str());
  if (!is_reparse_point(attributes)) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW((path / L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      bool removed = true;
      do {
        std::wstring_view name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        removed = remove_entry(path / name) && removed;
      } while (FindNextFileW(find, &entry));
      FindClose(find);
      if (!removed) return false;
    }
  }
  return RemoveDirectoryW(path.c_str());
}

// A folder that exists as a real folder afterwards (made now, or there already).
Result<> ensure_folder(const fs::path& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return std::unexpected(from_last_error("klasör oluşturulamadı: " + narrow(path.wstring())));
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      is_reparse_point(attributes))
    return error(narrow(path.wstring()) + " bir klasör değil");
  return {};
}

bool valid_id(std::string_view id) {
  return !id.empty() && id != "." && id != ".." &&
         std::all_of(id.begin(), id.end(), [](char c) { return is_ascii_alnum(c) || c == '.' || c == '-' || c == '_'; });
}

}  // namespace

Result<fs::path> fresh_updates_folder(const fs::path& base, std::string_view id) {
  if (!valid_id(id)) return error("uygulama kimliği klasör adı olamaz: " + std::string(id));
  const fs::path own = base / widen(id);
  if (auto r = ensure_folder(own); !r) return std::unexpected(r.error());
  const fs::path updates = own / L"updates";
  if (!remove_entry(updates))
    return std::unexpected(from_last_error("güncelleme klasörü boşaltılamadı: " + narrow(updates.wstring())));
  // Made now by us, or someone raced us to it: then it is not ours.
  if (!CreateDirectoryW(updates.c_str(), nullptr))
    return std::unexpected(from_last_error("güncelleme klasörü oluşturulamadı: " + narrow(updates.wstring())));
  return updates;
}

Result<fs::path> fresh_updates_folder(std::string_view id) {
  wchar_t* local = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local);
  if (FAILED(hr)) {
    CoTaskMemFree(local);
    return std::unexpected(from_hresult(hr, "yerel uygulama verisi klasörü bulunamadı"));
  }
  fs::path base = local;
  CoTaskMemFree(local);
  return fresh_updates_folder(base, id);
}

Result<WrittenInstaller> write_installer(const fs::path& folder, const std::wstring& name,
                                         std::span<const std::uint8_t> bytes) {
  const fs::path path = folder / name;
  const std::string shown = narrow(path.wstring());
  {
    OwnedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
      file.release();
      return std::unexpected(from_last_error("kurulum dosyası yazılamadı: " + shown));
    }
    for (std::size_t at = 0; at < bytes.size();) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
      DWORD written = 0;
      if (!WriteFile(file.get(), bytes.data() + at, chunk, &written, nullptr) || written == 0)
        return std::unexpected(from_last_error("kurulum dosyası yazılamadı: " + shown));
      at += written;
    }
    if (!FlushFileBuffers(file.get())) return std::unexpected(from_last_error("kurulum dosyası yazılamadı: " + shown));
  }
  // From here on others may read it (the system starting it does), nobody may change it.
  OwnedHandle lock(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (lock.get() == INVALID_HANDLE_VALUE) {
    lock.release();
    return std::unexpected(from_last_error("kurulum dosyası açılamadı: " + shown));
  }
  // What will run is what was verified: the bytes are read back through the locked handle.
  std::vector<std::uint8_t> back(std::min<std::size_t>(bytes.size(), 1u << 20));
  std::size_t at = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(lock.get(), back.data(), static_cast<DWORD>(back.size()), &read, nullptr))
      return std::unexpected(from_last_error("kurulum dosyası okunamadı: " + shown));
    if (read == 0) break;
    if (at + read > bytes.size() || !std::equal(back.begin(), back.begin() + read, bytes.begin() + at))
      return error("yazılan kurulum dosyası indirilenle aynı değil: " + shown);
    at += read;
  }
  if (at != bytes.size()) return error("yazılan kurulum dosyası indirilenle aynı değil: " + shown);
  return WrittenInstaller{path, std::move(lock)};
}

}  // namespace morvellan::platform
