/*
 * Walks the old install folder and copies what its manifest doesn't name into the new one.
 * carry_over_unlisted has read_manifest turn the manifest into a set of lower-case paths, then
 * copy_unlisted recurses through the old tree and looks each path up in that set. Both sides must
 * be folded the same way, or files of the install would pass for the user's. The first error stops
 * the walk and goes up through the recursion to the caller; what was copied by then stays.
 */
#include "carry_over.hpp"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace setup_helper {
namespace {

constexpr char kManifestHeader[] = "morvellan install manifest 1";
constexpr DWORD kMaxManifestBytes = 4u << 20;

// Gives an empty string for empty text and for invalid UTF-8 alike, as MB_ERR_INVALID_CHARS makes
// the sizing call return 0. read_manifest rejects the whole manifest on either.
std::wstring widen(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring out(size > 0 ? size : 0, L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The manifest's entries with "\" separators, compared without case as Windows names are.
bool read_manifest(const std::wstring& folder, std::set<std::wstring>& entries) {
  HANDLE file = CreateFileW((folder + L"\\share\\morvellan\\install-manifest").c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string text;
  char buffer[65536];
  DWORD n = 0;
  // The size is tested before each append, so text passes the limit by one buffer at most, enough
  // for the check below to notice an oversized manifest.
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0 && text.size() <= kMaxManifestBytes)
    text.append(buffer, n);
  CloseHandle(file);
  if (text.size() > kMaxManifestBytes) return false;
  std::size_t at = 0;
  bool header = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (header) {
      if (line != kManifestHeader) return false;
      header = false;
      continue;
    }
    std::wstring entry = widen(line);
    if (entry.empty()) return false;
    for (auto& c : entry) {
      if (c == L'/') c = L'\\';
      c = static_cast<wchar_t>(towlower(c));
    }
    entries.insert(entry);
  }
  // An empty file never reaches the header comparison, so it is refused here.
  return !header;
}

std::wstring lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

// `relative` is the path below both roots, empty at the top. With "share" and the name
// "Notes.txt", path becomes "share\Notes.txt" and is looked up as "share\notes.txt".
unsigned long copy_unlisted(const std::wstring& from, const std::wstring& to, const std::wstring& relative,
                            const std::set<std::wstring>& listed) {
  const std::wstring folder = relative.empty() ? from : from + L"\\" + relative;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return GetLastError();
  unsigned long error = 0;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
    const bool is_folder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const std::wstring target = to + L"\\" + path;
    if (listed.contains(lower(path))) {
      // A folder of the install may hold files of the user's.
      if (is_folder) error = copy_unlisted(from, to, path, listed);
    } else if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      // The new version has an entry of that name: it wins.
    } else if (is_folder) {
      // The folder has to exist before the recursion can copy into it.
      if (!CreateDirectoryW(target.c_str(), nullptr)) error = GetLastError();
      else error = copy_unlisted(from, to, path, listed);
    } else if (!CopyFileW((from + L"\\" + path).c_str(), target.c_str(), TRUE)) {
      error = GetLastError();
    }
  } while (!error && FindNextFileW(find, &entry));
  FindClose(find);
  return error;
}

}  // namespace

unsigned long carry_over_unlisted(const std::wstring& old_folder, const std::wstring& new_folder) {
  std::set<std::wstring> listed;
  if (!read_manifest(old_folder, listed)) return 0;
  return copy_unlisted(old_folder, new_folder, L"", listed);
}

}  // namespace setup_helper
