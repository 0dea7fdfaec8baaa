/* A stand-in for the client in the installer tests: a tiny program with the client's version
 * record that says how it was started and then behaves as the build asked:
 *   -DPROBE_STARTS   sets the event named in MORVELLAN_TRIAL_EVENT, as a client that passed its
 *                    start-up does, and ends;
 *   (without)        ends at once with exit code 1, a new version that can't start.
 * Each start appends "<version> <trial|normal> <starts|fails>" to the file named in
 * MORVELLAN_PROBE_LOG. */
#include <windows.h>

static void append_log(const char *line) {
  wchar_t path[1024];
  if (!GetEnvironmentVariableW(L"MORVELLAN_PROBE_LOG", path, 1024)) return;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD n;
  WriteFile(f, line, lstrlenA(line), &n, NULL);
  CloseHandle(f);
}

int main(void) {
  wchar_t event_name[512];
  const DWORD has_trial = GetEnvironmentVariableW(L"MORVELLAN_TRIAL_EVENT", event_name, 512);
  char line[128];
#ifdef PROBE_STARTS
  const char *outcome = "starts";
#else
  const char *outcome = "fails";
#endif
  wsprintfA(line, "%s %s %s\r\n", PROBE_VERSION, has_trial ? "trial" : "normal", outcome);
  append_log(line);
#ifdef PROBE_STARTS
  if (has_trial) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, event_name);
    if (event) {
      SetEvent(event);
      CloseHandle(event);
    }
  }
  return 0;
#else
  return 1;
#endif
}
