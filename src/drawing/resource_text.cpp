#include "drawing/resource_text.h"

#include "app/host/host_api.h"

std::wstring ResourceText(UINT id) {
  const wchar_t* text = nullptr;
  // Size 0 asks for a pointer to the text in the module, of any length.
  int n = LoadStringW(acDocManager->currentResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}
