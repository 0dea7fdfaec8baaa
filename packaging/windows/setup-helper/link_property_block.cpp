/*
 * Edits a saved shortcut in place so that it carries a property store with the app id.
 * ensure_app_id_block reads the whole file, has extra_data_offset skip the variable-length parts
 * before the extra data, then walks the blocks there. If one has the property store signature, the
 * file is left alone; otherwise app_id_block's bytes take the place of the terminal block,
 * followed by a new one. Nothing is written until the whole layout has been checked, so a
 * malformed file is refused unchanged.
 */
#include "link_property_block.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace setup_helper {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::uint32_t kPropertyStoreSignature = 0xA0000009;
// System.AppUserModel.ID: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, property 5.
constexpr unsigned char kAppUserModelFormat[16] = {0x55, 0x28, 0x4C, 0x9F, 0x79, 0x9F, 0x39, 0x4B,
                                                    0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3};
constexpr std::uint32_t kAppUserModelIdProperty = 5;
constexpr std::uint16_t kVtLpwstr = 0x1F;

// Copies the bytes because fields in the file need not be aligned. There is no bounds check here:
// callers make sure that four bytes remain at `at`.
std::uint32_t u32(const std::vector<unsigned char>& d, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}
std::uint16_t u16(const std::vector<unsigned char>& d, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, d.data() + at, 2);
  return v;
}
void put32(std::vector<unsigned char>& d, std::uint32_t v) {
  d.insert(d.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 4);
}
void put16(std::vector<unsigned char>& d, std::uint16_t v) {
  d.insert(d.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 2);
}

// Where the extra data blocks start: after the header, the item id list, the link info and the
// string data the flags announce.
std::optional<std::size_t> extra_data_offset(const std::vector<unsigned char>& d) {
  if (d.size() < kHeaderSize || u32(d, 0) != kHeaderSize) return std::nullopt;
  const std::uint32_t flags = u32(d, 0x14);
  std::size_t at = kHeaderSize;
  if (flags & 0x1) {  // HasLinkTargetIDList
    if (at + 2 > d.size()) return std::nullopt;
    // The stored size leaves out its own two bytes, hence the 2 added; the link info size below
    // counts its own four.
    at += 2 + u16(d, at);
  }
  if (flags & 0x2) {  // HasLinkInfo
    if (at + 4 > d.size()) return std::nullopt;
    at += u32(d, at);
  }
  const bool unicode = flags & 0x80;
  for (std::uint32_t bit : {0x4u, 0x8u, 0x10u, 0x20u, 0x40u}) {  // name .. icon location
    if (!(flags & bit)) continue;
    if (at + 2 > d.size()) return std::nullopt;
    // The count is in characters, not bytes, and excludes itself: a count of 5 skips 12 bytes in a
    // Unicode link and 7 otherwise.
    at += 2 + std::size_t{u16(d, at)} * (unicode ? 2 : 1);
  }
  // A skip may have jumped past the end, since only the size fields are checked before reading. An
  // offset equal to the size is accepted: no extra data at all.
  return at <= d.size() ? std::optional(at) : std::nullopt;
}

// Builds from the inside out, as each layer's size counts itself and all it wraps. For the id "ab"
// the value is 14 bytes padded to 16, the property 9 + 16 = 25, the storage 28 + 25 = 53 and the
// block 12 + 53 = 65.
std::vector<unsigned char> app_id_block(const std::wstring& app_id) {
  // The typed value: VT_LPWSTR, two bytes of padding, the length in characters with the NUL,
  // the characters, padded to four bytes.
  std::vector<unsigned char> value;
  put16(value, kVtLpwstr);
  put16(value, 0);
  put32(value, static_cast<std::uint32_t>(app_id.size() + 1));
  for (wchar_t c : app_id) put16(value, static_cast<std::uint16_t>(c));
  put16(value, 0);
  while (value.size() % 4) value.push_back(0);

  std::vector<unsigned char> property;  // ValueSize, Id, Reserved, Value
  put32(property, static_cast<std::uint32_t>(4 + 4 + 1 + value.size()));
  put32(property, kAppUserModelIdProperty);
  property.push_back(0);
  property.insert(property.end(), value.begin(), value.end());

  std::vector<unsigned char> storage;  // StorageSize, Version "1SPS", FormatID, values, end
  put32(storage, static_cast<std::uint32_t>(4 + 4 + 16 + property.size() + 4));
  put32(storage, 0x53505331);
  storage.insert(storage.end(), std::begin(kAppUserModelFormat), std::end(kAppUserModelFormat));
  storage.insert(storage.end(), property.begin(), property.end());
  put32(storage, 0);

  std::vector<unsigned char> block;  // BlockSize, BlockSignature, the storages, end of storages
  put32(block, static_cast<std::uint32_t>(4 + 4 + storage.size() + 4));
  put32(block, kPropertyStoreSignature);
  block.insert(block.end(), storage.begin(), storage.end());
  put32(block, 0);
  return block;
}

}  // namespace

unsigned long ensure_app_id_block(const std::wstring& link, const std::wstring& app_id) {
  // Share mode 0 keeps other openers out between the read and the rewrite.
  HANDLE file = CreateFileW(link.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  LARGE_INTEGER size{};
  std::vector<unsigned char> data;
  unsigned long error = 0;
  if (!GetFileSizeEx(file, &size) || size.QuadPart > (1 << 20)) {
    error = ERROR_INVALID_DATA;
  } else {
    data.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) || read != data.size())
      error = ERROR_READ_FAULT;
  }
  std::optional<std::size_t> at;
  if (!error && !(at = extra_data_offset(data))) error = ERROR_INVALID_DATA;
  // Walk the blocks up to the terminal one (a size below four).
  std::size_t end = at.value_or(0);
  // A block needs eight bytes for its size and signature. Stopping below that also means each step
  // moves forward, so the walk ends.
  while (!error && end + 4 <= data.size() && u32(data, end) >= 8) {
    if (end + 8 <= data.size() && u32(data, end + 4) == kPropertyStoreSignature) {
      CloseHandle(file);
      return 0;  // the system wrote its own
    }
    end += u32(data, end);
  }
  // The last block claimed more bytes than the file has.
  if (!error && end > data.size()) error = ERROR_INVALID_DATA;
  if (!error) {
    const auto block = app_id_block(app_id);
    // Drops the old terminal block and whatever follows it. With `end` at 496 and the 65-byte
    // block above, the new file has 496 + 65 + 4 = 565 bytes.
    data.resize(end);
    data.insert(data.end(), block.begin(), block.end());
    put32(data, 0);  // the terminal block
    LARGE_INTEGER start{};
    DWORD written = 0;
    // Reading left the file pointer at the end, so it goes back first. SetEndOfFile cuts at the
    // pointer, which must therefore stand right after the new data.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) ||
        written != data.size() || !SetEndOfFile(file))
      error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  }
  CloseHandle(file);
  return error;
}

}  // namespace setup_helper
