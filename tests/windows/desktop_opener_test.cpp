// The opener: which addresses it hands to Windows (its own scheme check, whatever the caller
// decided), and what reaches the handlers Windows starts. The test registers itself as the
// handler of tel, sms, https, mailto, ftp and a scheme of its own (in HKEY_CLASSES_ROOT: Wine 8
// doesn't merge the user's own classes into it, Windows writes there per user); started as a
// handler ("record FILE ADDRESS") it writes the address it was given to FILE.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "check.hpp"
#include "platform/desktop/opener.hpp"
#include "win32/core/wide.hpp"
#include "win32/desktop/opener_address.hpp"

using namespace morvellan;

namespace {

struct Case {
  const char* input;
  const char* opened;  // null: refused
};

const std::vector<Case> kCases = {
    {"https://panel.morvellan.example/policeler?durum=yaklasan#x",
     "https://panel.morvellan.example/policeler?durum=yaklasan#x"},
    {"HTTP://Example.ORG/a b", "http://example.org/a%20b"},
    {"mailto:destek@morvellan.example?subject=Merhaba", "mailto:destek@morvellan.example?subject=Merhaba"},
    {"tel:+905551112233", "tel:+905551112233"},
    {"TEL:+90 555", "tel:+90 555"},
    {"sms:+905551112233?body=selam", "sms:+905551112233?body=selam"},
    {"ftp://example.org/file", nullptr},
    {"file:///C:/windows/system32/calc.exe", nullptr},
    {"javascript:alert(1)", nullptr},
    {"C:\\windows\\system32\\calc.exe", nullptr},
    {"c:/windows/notepad.exe", nullptr},
    {"\\\\server\\share\\x.exe", nullptr},
    {"/policeler", nullptr},
    {"calc.exe", nullptr},
    {"ms-settings:", nullptr},
    {"morvellan-test:x", nullptr},
    {"", nullptr},
    {"https://", nullptr},
};

bool write_default(HKEY key, const std::wstring& value) {
  return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A scheme's handler replaced for the test, and put back as it was afterwards.
class HandlerOverride {
 public:
  HandlerOverride(std::wstring scheme, const std::wstring& command) : scheme_(std::move(scheme)) {
    HKEY key = nullptr;
    created_ = RegOpenKeyExW(HKEY_CLASSES_ROOT, scheme_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS;
    if (!created_) RegCloseKey(key);
    const std::wstring command_path = scheme_ + L"\\shell\\open\\command";
    if (!created_ &&
        RegOpenKeyExW(HKEY_CLASSES_ROOT, command_path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      wchar_t old[1024] = {};
      DWORD size = sizeof old - sizeof(wchar_t);
      if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
          ERROR_SUCCESS)
        old_ = old;
      RegCloseKey(key);
    }
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, scheme_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    if (created_) {
      write_default(key, L"URL:" + scheme_);
      RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
    }
    RegCloseKey(key);
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, command_path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    ok_ = write_default(key, command);
    RegCloseKey(key);
  }
  HandlerOverride(const HandlerOverride&) = delete;
  HandlerOverride& operator=(const HandlerOverride&) = delete;
  ~HandlerOverride() {
    if (created_) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, scheme_.c_str());
      return;
    }
    HKEY key = nullptr;
    if (old_ && RegOpenKeyExW(HKEY_CLASSES_ROOT, (scheme_ + L"\\shell\\open\\command").c_str(), 0, KEY_WRITE,
                              &key) == ERROR_SUCCESS) {
      write_default(key, *old_);
      RegCloseKey(key);
    }
  }
  bool ok() const { return ok_; }

 private:
  std::wstring scheme_;
  bool created_ = false;
  bool ok_ = false;
  std::optional<std::wstring> old_;
};

std::vector<std::string> recorded(const std::wstring& file) {
  std::ifstream in(file.c_str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A visible top-level window of another process titled `title` (the file manager's window on a
// folder), waited for up to ten seconds; closed once found.
bool file_manager_opened(const std::wstring& title) {
  for (int i = 0; i < 100; ++i) {
    HWND found = FindWindowW(nullptr, title.c_str());
    DWORD pid = 0;
    if (found) GetWindowThreadProcessId(found, &pid);
    if (found && IsWindowVisible(found) && pid != GetCurrentProcessId()) {
      PostMessageW(found, WM_CLOSE, 0, 0);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The file shown in its folder; a file that has gone, its folder alone.
void check_file_manager(const std::wstring& temp) {
  for (bool file_there : {true, false}) {
    const std::wstring folder_name =
        L"morvellan-shown-" + std::to_wstring(GetCurrentProcessId()) + (file_there ? L"-file" : L"-gone");
    const std::wstring folder = temp + folder_name;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\rapor (1).pdf";
    if (file_there)
      CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    platform::show_in_file_manager(platform::narrow(file));
    CHECK_EQ(file_manager_opened(folder_name), true,
             std::string("file manager on the folder, file ") + (file_there ? "there" : "gone"));
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"record") {
    // Handlers may run at once: each appends its one line whole.
    HANDLE file = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const std::string line = platform::narrow(argv[3]) + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
  }

  for (const auto& c : kCases) {
    auto address = platform::openable_address(c.input);
    CHECK_EQ(address.value_or("(refused)"), std::string(c.opened ? c.opened : "(refused)"), c.input);
  }

  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"morvellan-opened.txt";
  DeleteFileW(file.c_str());
  const std::wstring command = L"\"" + std::wstring(self) + L"\" record \"" + file + L"\" \"%1\"";
  std::vector<std::unique_ptr<HandlerOverride>> handlers;
  for (const wchar_t* scheme : {L"http", L"https", L"mailto", L"tel", L"sms", L"ftp", L"file", L"javascript",
                                L"ms-settings", L"morvellan-test"}) {
    handlers.push_back(std::make_unique<HandlerOverride>(scheme, command));
    CHECK(handlers.back()->ok());
  }

  std::vector<std::string> expected;
  for (const auto& c : kCases) {
    platform::open_with_default_app(c.input);
    if (c.opened) expected.push_back(c.opened);
  }
  // Last, so that everything handed over before has had its turn.
  platform::open_with_default_app("sms:marker");
  expected.push_back("sms:marker");
  for (int i = 0; i < 300 && recorded(file).size() < expected.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  auto got = recorded(file);
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  CHECK_EQ(static_cast<long long>(got.size()), static_cast<long long>(expected.size()), "handlers started");
  for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i)
    CHECK_EQ(got[i], expected[i], "handed over");

  handlers.clear();
  check_file_manager(temp);
  DeleteFileW(file.c_str());
  if (test::failures() == 0) std::fputs("desktop_opener_test: all checks passed\n", stderr);
  return test::failures();
}
