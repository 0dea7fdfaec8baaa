// The fatal exit on Windows: the report on standard error, then the fail-fast service with the
// reason FAST_FAIL_FATAL_APP_EXIT (7). Nothing is unwound, no handler of the process runs, no
// dialog is shown.
//
// What a parent sees: Windows ends a fail-fast process with the exit code 0xC0000409
// (STATUS_STACK_BUFFER_OVERRUN) whatever the reason code; the reason (7) is in the exception
// record that Windows Error Reporting keeps. Wine 8 raises the same code as an unhandled,
// non-continuable exception and ends the process with it: GetExitCodeProcess gives 0xC0000409,
// and the Unix parent of `wine` sees its low byte, 9.
#include "platform/core/fatal.hpp"

#include <windows.h>

#include <cstdio>
#include <string>

#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

void write_report(std::string_view report) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(err, &mode)) {
    // A console shows UTF-16 as it is; UTF-8 bytes would show in the console's code page.
    std::wstring text = widen(report) + L"\r\n";
    WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  // A pipe or a file (a parent reading the report) gets the UTF-8 bytes.
  std::string text(report);
  text += '\n';
  WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  FlushFileBuffers(err);
}

}  // namespace

void fatal_exit(std::string_view report) {
  // The C runtime's buffered stderr may hold a line written before: out first, then ours.
  std::fflush(stderr);
  write_report(report);
  // __fastfail: MinGW-w64's headers don't declare the intrinsic; it is this one instruction, with
  // the reason code in ECX/RCX.
  __asm__ __volatile__("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
  // Not reached on Windows or Wine; should a system hand the interrupt back, the exit is the same.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_BUFFER_OVERRUN));
  __builtin_unreachable();
}

}  // namespace morvellan::platform
