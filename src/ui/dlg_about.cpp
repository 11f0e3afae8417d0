/*
 * Fills the About page from string resources and from the version record of the module's own file.
 * The version text is built from the numeric fixed part of that record, and each failed step
 * yields an empty string, which leaves the version field blank.
 */
#include "ui/dlg_about.h"

#include <cwchar>
#include <vector>

#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_module.h"
#include "res/resource_scope.h"
#include "win/version.h"

namespace {

using namespace ids::about_page;

}  // namespace

std::wstring ModuleFileVersion(HMODULE module) {
  wchar_t path[1024];
  DWORD length = GetModuleFileNameW(module, path, 1024);
  // A return equal to the buffer size means the path was cut short.
  if (length == 0 || length >= 1024) return {};
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return {};
  std::vector<BYTE> record(size);
  if (!GetFileVersionInfoW(path, handle, size, record.data())) return {};
  void* value = nullptr;
  UINT valueSize = 0;
  // The root block is returned as a pointer into record, which must outlive info.
  if (!VerQueryValueW(record.data(), L"\\", &value, &valueSize) || valueSize < sizeof(VS_FIXEDFILEINFO)) return {};
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
  wchar_t text[64];
  std::swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  return text;
}

BEGIN_MESSAGE_MAP(CDlgAbout, CAcUiTabChildDialog)
END_MESSAGE_MAP()

CDlgAbout::CDlgAbout(CWnd* parent) : CAcUiTabChildDialog(parent) {}

BOOL CDlgAbout::OnInitDialog() {
  ResourceScope resources;
  // Runs first, because its data exchange attaches m_link to the control used below.
  CAcUiTabChildDialog::OnInitDialog();
  SetDlgItemText(kDescription, theResString.LoadResourceString(ids::strings::kAboutDescription).c_str());
  m_link.SetWindowText(theResString.LoadResourceString(ids::strings::kAboutLinkText).c_str());
  m_link.SetLinkTarget(theResString.LoadResourceString(ids::strings::kAboutLinkTarget));
  SetDlgItemText(kVersion, ModuleFileVersion(ModuleInstance()).c_str());
  return TRUE;
}

void CDlgAbout::DoDataExchange(CDataExchange* dx) {
  CAcUiTabChildDialog::DoDataExchange(dx);
  DDX_Control(dx, kLink, m_link);
}
