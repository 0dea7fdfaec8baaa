/*
 * Writes and reads .lnk files through the shell link COM object. Both functions create the object
 * and reach its other interfaces by QueryInterface, so path, property store and file all belong to
 * one link. The caller must have initialized COM on the thread, as main.cpp does around each call.
 * Failures in writing come back as the HRESULT cast to unsigned long, or as the error of
 * ensure_app_id_block.
 */
#include "shortcut.hpp"

#include "link_property_block.hpp"

#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace setup_helper {
namespace {

// {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5: System.AppUserModel.ID. Spelled out here because
// MinGW's propkey.h declares it without a definition unless INITGUID is set for the whole unit.
constexpr PROPERTYKEY kAppUserModelId = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// Owns one COM reference and releases it at the end of the scope, on early returns too. Use out()
// only while p is null: a pointer it overwrites is not released.
template <class T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

std::wstring folder_of(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

unsigned long write_shortcut(const std::wstring& link, const std::wstring& target, const std::wstring& app_id) {
  Com<IShellLinkW> shell_link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(shell_link.out()));
  if (FAILED(hr)) return static_cast<unsigned long>(hr);
  shell_link->SetPath(target.c_str());
  shell_link->SetWorkingDirectory(folder_of(target).c_str());
  shell_link->SetIconLocation(target.c_str(), 0);

  Com<IPropertyStore> store;
  hr = shell_link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(store.out()));
  if (FAILED(hr)) return static_cast<unsigned long>(hr);
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  // Borrows app_id's buffer, so `value` must not go through PropVariantClear, which would try to
  // free it.
  value.pwszVal = const_cast<wchar_t*>(app_id.c_str());
  hr = store->SetValue(kAppUserModelId, value);  // the store copies the string
  // The property has to be committed before Save, or the file may lack it.
  if (SUCCEEDED(hr)) hr = store->Commit();
  if (FAILED(hr)) return static_cast<unsigned long>(hr);

  Com<IPersistFile> file;
  hr = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()));
  if (SUCCEEDED(hr)) hr = file->Save(link.c_str(), TRUE);
  if (FAILED(hr)) return static_cast<unsigned long>(hr);
  // Works on the file on disk, so it can only follow a successful Save.
  return ensure_app_id_block(link, app_id);
}

bool shortcut_leads_to(const std::wstring& link, const std::wstring& target) {
  Com<IShellLinkW> shell_link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(shell_link.out()))))
    return false;
  Com<IPersistFile> file;
  if (FAILED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()))) ||
      FAILED(file->Load(link.c_str(), STGM_READ)))
    return false;
  wchar_t path[MAX_PATH * 4] = {};
  // GetPath returns S_FALSE, a success code, when the link has no path, so the test is for S_OK
  // itself. SLGP_RAWPATH gives the path as stored, with environment variables unexpanded.
  if (shell_link->GetPath(path, static_cast<int>(std::size(path)), nullptr, SLGP_RAWPATH) != S_OK) return false;
  return CompareStringOrdinal(path, -1, target.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace setup_helper
