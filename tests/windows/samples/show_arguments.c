/* Writes the arguments it was started with, as Windows splits its command line, to the file
   named by the environment variable MORVELLAN_ARGUMENTS_FILE: one UTF-8 line per argument,
   the program's own name first. */
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>

int main(void) {
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"MORVELLAN_ARGUMENTS_FILE", path, MAX_PATH)) return 2;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return 3;
  FILE* out = _wfopen(path, L"wb");
  if (!out) return 4;
  for (int i = 0; i < count; ++i) {
    char line[4096];
    int n = WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, line, sizeof line, NULL, NULL);
    if (n <= 0) return 5;
    fprintf(out, "%s\n", line);
  }
  fclose(out);
  LocalFree(arguments);
  return 0;
}
