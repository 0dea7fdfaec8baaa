/*
 * Builds an Error message from a Windows code: what failed, then in brackets the code in hex and
 * the system's text for it, converted to UTF-8.
 */
#include "win32/core/win_error.hpp"

#include <cstdio>
#include <string>

#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

std::string system_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  // FormatMessageW allocated this buffer itself; it is freed only after its text has been copied.
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return narrow(text);
}

}  // namespace

Error from_hresult(HRESULT code, std::string_view what) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  std::string message(what);
  message += " (";
  message += hex;
  const std::string text = system_text(static_cast<DWORD>(code));
  if (!text.empty()) message += ": " + text;
  message += ")";
  return Error{std::move(message)};
}

// Win32 error 5 becomes 0x80070005. The code is read as an argument, before the formatting calls
// can overwrite it.
Error from_last_error(std::string_view what) { return from_hresult(HRESULT_FROM_WIN32(GetLastError()), what); }

}  // namespace morvellan::platform
