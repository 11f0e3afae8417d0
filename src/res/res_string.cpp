/*
 * Loads texts by number, choosing between a direct read and one with the host's resource stack
 * pushed, according to the calling thread.
 */
#include "res/res_string.h"

#include "app/host/host_api.h"
#include "framework/resources.h"
#include "res/resource_module.h"

CResString theResString;

namespace {

// The text as the module holds it, of any length; empty when absent.
std::wstring StringOf(HINSTANCE module, UINT id) {
  const wchar_t* text = nullptr;
  // A zero buffer size returns a pointer to the text in place, not null-terminated, hence the
  // explicit length.
  int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}

}  // namespace

std::wstring CResString::LoadResourceString(UINT id) {
  if (!OnMainThread()) return StringOf(ResourceInstance(), id);
  AcApDocManager* docs = acDocManager;
  docs->pushResourceHandle(ResourceInstance());
  std::wstring text = StringOf(AfxGetResourceHandle(), id);
  if (text.empty()) {
    // Strings are stored in blocks of 16: id 1000 lies in block 63.
    HINSTANCE holder = AfxFindResourceHandle(MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
    if (holder) text = StringOf(holder, id);
  }
  docs->popResourceHandle();
  return text;
}
