/* Reads the texts of the visible top-level windows of the Wine desktop and of their controls,
 * for the tests of what an installer shows (xdotool sees only titles):
 *   window_texts OUTPUT             writes "window\t<title>" and "text\t<control text>" lines (UTF-8)
 *   window_texts OUTPUT BUTTON      also clicks the visible, enabled button whose text is BUTTON;
 *                                   exit code 3 when there is none */
#include <windows.h>
#include <stdio.h>

static HANDLE out;
static const wchar_t *button;
static int clicked;

static void write_line(const char *kind, const wchar_t *text) {
  char utf8[8192];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
  DWORD written;
  WriteFile(out, kind, lstrlenA(kind), &written, NULL);
  WriteFile(out, "\t", 1, &written, NULL);
  if (n > 1) WriteFile(out, utf8, n - 1, &written, NULL);
  WriteFile(out, "\n", 1, &written, NULL);
}

static BOOL CALLBACK child(HWND hwnd, LPARAM unused) {
  (void)unused;
  wchar_t text[4096];
  if (!GetWindowTextW(hwnd, text, 4096)) return TRUE;
  write_line("text", text);
  if (button && !clicked && lstrcmpW(text, button) == 0 && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    PostMessageW(hwnd, BM_CLICK, 0, 0);
    clicked = 1;
  }
  return TRUE;
}

static BOOL CALLBACK top(HWND hwnd, LPARAM unused) {
  (void)unused;
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t title[1024];
  GetWindowTextW(hwnd, title, 1024);
  write_line("window", title);
  EnumChildWindows(hwnd, child, 0);
  return TRUE;
}

int wmain(int argc, wchar_t **argv) {
  if (argc < 2) return 2;
  button = argc > 2 ? argv[2] : NULL;
  out = CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (out == INVALID_HANDLE_VALUE) return 1;
  EnumWindows(top, 0);
  CloseHandle(out);
  return button && !clicked ? 3 : 0;
}
