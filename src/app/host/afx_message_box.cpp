#include "app/host/afx_message_box.h"

#include <string>

#include "cad/acedmenu.h"

namespace {

// The framework takes the title from the executable's name without its
// folder and extension ("sbcad").
std::wstring ApplicationTitle() {
  wchar_t path[1024];
  DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  std::wstring title(path, n);
  if (size_t slash = title.find_last_of(L"/\\"); slash != std::wstring::npos) title.erase(0, slash + 1);
  if (size_t dot = title.rfind(L'.'); dot != std::wstring::npos && dot > 0) title.erase(dot);
  return title;
}

}  // namespace

int AfxMessageBox(LPCWSTR text, UINT type, UINT /*nIDHelp*/) {
  std::wstring title = ApplicationTitle();
  return MessageBoxW(adsw_acadMainWnd(), text, title.c_str(), type);
}
