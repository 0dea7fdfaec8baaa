// The installer's helper, carried in its plugins folder and run with one verb a call:
//
//   setup-helper shortcut LINK TARGET APP_ID   writes a shortcut carrying the app user model id
//   setup-helper leads-to LINK TARGET          exit 0 when LINK is a shortcut to TARGET
//   setup-helper wait-instance ID SECONDS      exit 0 once the client of this user has ended
//   setup-helper trial EXE SECONDS             the trial start (exit codes: TrialOutcome)
//   setup-helper carry-over OLD NEW            copies the user's own files of OLD into NEW
//
// Exit 2: a wrong command line. It shows nothing; the installer says what failed.
#include <windows.h>
#include <objbase.h>

#include <cwchar>
#include <string>

#include "carry_over.hpp"
#include "instance_wait.hpp"
#include "shortcut.hpp"
#include "trial.hpp"

namespace {

bool seconds_argument(const wchar_t* text, unsigned& seconds) {
  wchar_t* end = nullptr;
  const unsigned long value = std::wcstoul(text, &end, 10);
  if (!*text || *end || value > 3600) return false;
  seconds = static_cast<unsigned>(value);
  return true;
}

int run(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring verb = argv[1];
  if (verb == L"shortcut" && argc == 5) {
    // The shell link objects want a single-threaded apartment.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const unsigned long error = setup_helper::write_shortcut(argv[2], argv[3], argv[4]);
    CoUninitialize();
    return error == 0 ? 0 : 1;
  }
  if (verb == L"leads-to" && argc == 4) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const bool leads = setup_helper::shortcut_leads_to(argv[2], argv[3]);
    CoUninitialize();
    return leads ? 0 : 1;
  }
  if (verb == L"carry-over" && argc == 4) return setup_helper::carry_over_unlisted(argv[2], argv[3]) == 0 ? 0 : 1;
  unsigned seconds = 0;
  if (verb == L"wait-instance" && argc == 4 && seconds_argument(argv[3], seconds))
    return setup_helper::wait_until_instance_ended(argv[2], seconds) ? 0 : 1;
  if (verb == L"trial" && argc == 4 && seconds_argument(argv[3], seconds))
    return static_cast<int>(setup_helper::run_trial(argv[2], seconds));
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return run(argc, argv); }
