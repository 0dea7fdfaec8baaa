// Compiled, not run, on the build machines: Wine has no WebView2 runtime.
#include "win32/web/context_menu.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "win32/core/com.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

// Matching is by the item's name, which doesn't change with the display language as its label
// does. The comparison is exact and case-sensitive.
constexpr std::array<std::wstring_view, 12> kRemoved = {
    L"openLinkInNewWindow", L"saveLinkAs",   L"saveImageAs",    L"saveMediaAs",    L"saveAs",
    L"inspectElement",      L"print",        L"share",          L"webCapture",     L"openLinkInNewTab",
    L"copyLinkToHighlight", L"createQrCode",
};

// Tidies separators in one forward pass, after the removals that can leave them first or side by
// side. For example, separator, Copy, separator, separator, Paste loses index 0, then the second
// of the middle pair, and ends as Copy, separator, Paste.
void trim_separators(ICoreWebView2ContextMenuItemCollection* items) {
  UINT32 count = 0;
  items->get_Count(&count);
  bool previous_separator = true;  // a separator first goes
  for (UINT32 i = 0; i < count;) {
    ComPtr<ICoreWebView2ContextMenuItem> item;
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    // Has to leave the loop: i hasn't moved, so a continue would ask for the same item again
    // without end.
    if (FAILED(items->GetValueAtIndex(i, &item)) || !item) break;
    item->get_Kind(&kind);
    const bool separator = kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR;
    if (separator && (previous_separator || i + 1 == count)) {
      // The next item slides into index i, so i stays where it is and count shrinks with the
      // collection.
      items->RemoveValueAtIndex(i);
      --count;
      continue;
    }
    previous_separator = separator;
    ++i;
  }
}

void on_context_menu(ICoreWebView2ContextMenuRequestedEventArgs* args, ICoreWebView2Environment* environment,
                     const std::shared_ptr<const ContextMenuSettings>& settings) {
  ComPtr<ICoreWebView2ContextMenuItemCollection> items;
  if (FAILED(args->get_MenuItems(&items)) || !items) return;
  UINT32 count = 0;
  items->get_Count(&count);
  // Runs from the last item down, because a removal shifts only the items behind it, which were
  // already looked at. The decrement inside the test lets the unsigned index handle 0 and then
  // stop; with a count of 0 the body doesn't run.
  for (UINT32 i = count; i-- > 0;) {
    ComPtr<ICoreWebView2ContextMenuItem> item;
    LPWSTR name = nullptr;
    if (FAILED(items->GetValueAtIndex(i, &item)) || !item || FAILED(item->get_Name(&name))) continue;
    // Copied before the runtime's string is freed. A null name becomes an empty one, which matches
    // nothing in kRemoved, so the item stays.
    const std::wstring item_name = name ? name : L"";
    CoTaskMemFree(name);
    if (is_removed_menu_item(item_name)) items->RemoveValueAtIndex(i);
  }
  trim_separators(items.Get());

  ComPtr<ICoreWebView2ContextMenuTarget> target;
  BOOL has_link = FALSE;
  // With no open_link handler, or no link under the pointer, the menu is done here, with its
  // removals made.
  if (!settings->open_link || FAILED(args->get_ContextMenuTarget(&target)) || !target ||
      FAILED(target->get_HasLinkUri(&has_link)) || !has_link)
    return;
  LPWSTR link = nullptr;
  target->get_LinkUri(&link);
  const std::string uri = take_co_string(link);
  ComPtr<ICoreWebView2Environment9> environment9;
  if (uri.empty() ||
      FAILED(environment->QueryInterface(IID_ICoreWebView2Environment9,
                                         reinterpret_cast<void**>(environment9.GetAddressOf()))) ||
      !environment9)
    return;
  ComPtr<ICoreWebView2ContextMenuItem> open;
  if (FAILED(environment9->CreateContextMenuItem(widen(settings->open_link_label).c_str(), nullptr,
                                                 COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND, &open)) ||
      !open)
    return;
  EventRegistrationToken token{};
  // The user picks the item after this function has returned, so the handler keeps its own copies
  // of settings and uri.
  open->add_CustomItemSelected(make_handler<ICoreWebView2CustomItemSelectedEventHandler>(
                                   IID_ICoreWebView2CustomItemSelectedEventHandler,
                                   [settings, uri](ICoreWebView2ContextMenuItem*, IUnknown*) -> HRESULT {
                                     settings->open_link(uri);
                                     return S_OK;
                                   })
                                   .Get(),
                               &token);
  items->InsertValueAtIndex(0, open.Get());
}

}  // namespace

bool is_removed_menu_item(std::wstring_view name) {
  return std::find(kRemoved.begin(), kRemoved.end(), name) != kRemoved.end();
}

void attach_context_menu(ICoreWebView2* view, ICoreWebView2Environment* environment,
                         std::shared_ptr<const ContextMenuSettings> settings) {
  ComPtr<ICoreWebView2_11> view11;
  // Without an environment no item could be created, and without this interface there is no menu
  // event: the runtime's own menu then stays unchanged.
  if (!environment ||
      FAILED(view->QueryInterface(IID_ICoreWebView2_11, reinterpret_cast<void**>(view11.GetAddressOf()))) ||
      !view11)
    return;
  ComPtr<ICoreWebView2Environment> held(environment);
  EventRegistrationToken token{};
  view11->add_ContextMenuRequested(
      make_handler<ICoreWebView2ContextMenuRequestedEventHandler>(
          IID_ICoreWebView2ContextMenuRequestedEventHandler,
          [held, settings](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) -> HRESULT {
            on_context_menu(args, held.Get(), settings);
            return S_OK;
          })
          .Get(),
      &token);
}

}  // namespace morvellan::platform
