// Reads a shortcut back as the shell does, in a process of its own: its target and its
// System.AppUserModel.ID through IPropertyStore. Writes "target=<path>" and "app_id=<id>" (UTF-8)
// to the file named second, so the Python tests read what Windows would read.
//
//   shortcut_reader LINK OUTPUT     exit 0 when the link loaded, 1 otherwise
#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

constexpr PROPERTYKEY kAppUserModelId = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  IPropertyStore* store = nullptr;
  std::string report;
  int status = 1;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(argv[1], STGM_READ))) {
    status = 0;
    wchar_t target[MAX_PATH * 4] = {};
    if (link->GetPath(target, MAX_PATH * 4, nullptr, SLGP_RAWPATH) == S_OK) report += "target=" + utf8(target) + "\n";
    if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store)))) {
      PROPVARIANT value;
      PropVariantInit(&value);
      if (SUCCEEDED(store->GetValue(kAppUserModelId, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
        report += "app_id=" + utf8(value.pwszVal) + "\n";
      PropVariantClear(&value);
    }
  }
  if (store) store->Release();
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  FILE* out = _wfopen(argv[2], L"wb");
  if (!out) return 1;
  std::fwrite(report.data(), 1, report.size(), out);
  std::fclose(out);
  return status;
}
