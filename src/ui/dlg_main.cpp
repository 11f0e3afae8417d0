#include "ui/dlg_main.h"

#include <string>

#include "app/host/host_api.h"
#include "framework/filedialog.h"
#include "report/command_line_report.h"
#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_scope.h"
#include "settings/settings_file.h"
#include "settings/settings_registry.h"
#include "ui/module_help.h"

namespace {

using namespace ids::options_dialog;
using namespace ids::strings;

std::wstring Text(UINT id) { return theResString.LoadResourceString(id); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMain, CAcUiTabMainDialog)
  ON_WM_HELPINFO()
  ON_COMMAND(kSettingsButton, OnSettingsMenu)
  ON_COMMAND(kResetButton, OnReset)
END_MESSAGE_MAP()

CDlgMain::CDlgMain(CWnd* parent)
    : CAcUiTabMainDialog(kTemplate, parent), m_export(this), m_import(this), m_about(this) {}

TransferSettings CDlgMain::Settings() const {
  TransferSettings settings;
  settings.SetDefaults();
  m_export.StoreTo(settings);
  m_import.StoreTo(settings);
  return settings;
}

void CDlgMain::DoDataExchange(CDataExchange* dx) {
  CAcUiTabMainDialog::DoDataExchange(dx);
  DDX_Control(dx, kTabControl, m_tab);
  DDX_Control(dx, kSettingsButton, m_settingsButton);
}

BOOL CDlgMain::OnInitDialog() {
  ResourceScope resources;
  CAcUiTabMainDialog::OnInitDialog();
  SetWindowText(Text(kOptionsTitle).c_str());
  SetAcadTabPointer(&m_tab);

  TransferSettings settings;
  LoadTransferSettings(settings);
  m_export.LoadFrom(settings);
  m_import.LoadFrom(settings);

  // Each page shows its members as it is created, so they are loaded first.
  (void)m_tab.AddTab(kExportPage, Text(kExportTab).c_str(), CDlgExport::kTemplate, &m_export);
  (void)m_tab.AddTab(kImportPage, Text(kImportTab).c_str(), CDlgImport::kTemplate, &m_import);
  (void)m_tab.AddTab(kAboutPage, Text(kAboutTab).c_str(), CDlgAbout::kTemplate, &m_about);

  ModifyStyleEx(WS_EX_CONTEXTHELP, 0);
  return TRUE;
}

bool CDlgMain::TakeOver(CDialog& page, Page index) {
  if (page.UpdateData(TRUE)) return true;
  // The refused control lies on this page: let the person see it.
  if (m_tab.GetActiveTab() != index) {
    CWnd* focus = GetFocus();
    (void)m_tab.SetActiveTab(index);
    if (focus) focus->SetFocus();
  }
  return false;
}

void CDlgMain::OnOK() {
  ResourceScope resources;
  if (!TakeOver(m_export, kExportPage) || !TakeOver(m_import, kImportPage)) return;
  const CDlgExport& e = m_export;
  bool coordinatesAlike = e.m_XCoord == e.m_YCoord && e.m_YCoord == e.m_ZCoord;
  if (!coordinatesAlike && m_tab.GetActiveTab() == kExportPage)
    (void)MessageBox(Text(kCoordinatesText).c_str(), Text(kCoordinatesCaption).c_str(), MB_OK | MB_ICONINFORMATION);
  // A failed save is not reported: the registry keeps what it had.
  (void)SaveTransferSettings(Settings());
  CAcUiTabMainDialog::OnOK();
}

BOOL CDlgMain::OnHelpInfo(HELPINFO*) {
  ResourceScope resources;
  ShowModuleHelp();
  return TRUE;
}

void CDlgMain::Show(const TransferSettings& settings) {
  m_export.LoadFrom(settings);
  m_import.LoadFrom(settings);
  m_export.UpdateData(FALSE);
  m_import.UpdateData(FALSE);
}

void CDlgMain::OnReset() {
  ResourceScope resources;
  int answer = MessageBox(Text(kResetText).c_str(), Text(kResetCaption).c_str(),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  TransferSettings defaults;
  defaults.SetDefaults();
  // These two are not the reset's to change: they stay as the page shows
  // them, not as the last exchange took them.
  m_export.KeepWhatResetKeeps(defaults);
  Show(defaults);
  m_export.EnableForWorksheet(false, false);
}

void CDlgMain::OnSettingsMenu() {
  ResourceScope resources;
  switch (m_settingsButton.TrackMenu(kSettingsMenu)) {
    case kReadSettings:
      ReadSettings();
      break;
    case kWriteSettings:
      WriteSettings();
      break;
    default:
      break;  // dismissed
  }
}

std::wstring CDlgMain::ChooseSettingsFile(bool open) {
  std::wstring extension = Text(kSettingsFileExtension), name = Text(kSettingsFileName),
               filter = Text(kSettingsFileFilter);
  CFileDialog dialog(open ? TRUE : FALSE, extension.c_str(), name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     filter.c_str(), this);
  if (dialog.DoModal() != IDOK) return {};
  return dialog.GetPathName();
}

void CDlgMain::ReadSettings() {
  std::wstring path = ChooseSettingsFile(true);
  if (path.empty()) return;
  // Keys the file lacks keep what the pages show, edits since the last
  // exchange included, so the pages' controls are taken over first, as for
  // writing: a refused value shows its message and does not stop the read.
  (void)m_export.UpdateData(TRUE);
  (void)m_import.UpdateData(TRUE);
  TransferSettings settings = Settings();
  // A missing file changes nothing.
  ReadSettingsFile(path, settings);
  Show(settings);
  m_export.EnableForWorksheet(settings.WorksheetSettings != 0, settings.FindNextBlankLine);
}

void CDlgMain::WriteSettings() {
  // A refused value does not stop the write: the file gets what the pages'
  // data exchange took over before it.
  (void)m_export.UpdateData(TRUE);
  (void)m_import.UpdateData(TRUE);
  std::wstring path = ChooseSettingsFile(false);
  if (path.empty()) return;
  // A file that could not be written is said, not taken for written.
  if (!WriteSettingsFile(path, Settings())) {
    const DWORD error = GetLastError();
    const wchar_t* why = error == ERROR_PATH_NOT_FOUND  ? L"its folder does not exist"
                         : error == ERROR_ACCESS_DENIED ? L"access is denied"
                                                        : L"the file system refused it";
    const std::wstring line = L"Cannot write the settings file \"" + path + L"\": " + why + L".";
    ReportLine(line);
    sbcadNoteFailure(line.c_str());
  }
}
