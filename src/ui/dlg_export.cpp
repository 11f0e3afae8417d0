/*
 * Moves the export settings between the record, the page's integer members and its controls.
 * LoadFrom and StoreTo touch only the members, while DoDataExchange carries values between members
 * and controls in either direction. Clicks change only which controls are enabled, so the members
 * keep their values until the next exchange. A caller that wants the user's latest choices has to
 * run that exchange before StoreTo.
 */
#include "ui/dlg_export.h"

#include "excel/sheet_limits.h"
#include "res/ids.h"
#include "res/resource_scope.h"

namespace {

using namespace ids::export_page;

int Flag(bool value) { return value ? 1 : 0; }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgExport, CAcUiTabChildDialog)
END_MESSAGE_MAP()

CDlgExport::CDlgExport(CWnd* parent) : CAcUiTabChildDialog(parent) {}

// Controls that already exist do not change here; they show the new values after
// UpdateData(FALSE).
void CDlgExport::LoadFrom(const TransferSettings& s) {
  m_WorkbookSettings = s.WorkbookSettings;
  m_WorksheetSettings = s.WorksheetSettings;
  m_StartRow = s.ExportStartRow;
  m_AddHeader = Flag(s.AddHeader);
  m_BlockNames = Flag(s.BlockNames);
  m_XCoord = Flag(s.XCoord);
  m_YCoord = Flag(s.YCoord);
  m_ZCoord = Flag(s.ZCoord);
  m_OddLine = Flag(s.OddLine);
  m_Rotation = Flag(s.Rotation);
  m_LayerNames = Flag(s.LayerNames);
  m_AutoConnect = Flag(s.AutoConnect);
  m_IncludeConstant = Flag(s.IncludeConstant);
  m_Scale = Flag(s.Scale);
  m_Sort = Flag(s.Sort);
  m_LayoutNames = Flag(s.LayoutNames);
  m_NoAutofit = Flag(s.NoAutofit);
  m_JTSK = Flag(s.JTSK);
  m_AsText = Flag(s.AsText);
  m_FindNextBlankLine = Flag(s.FindNextBlankLine);
  m_ExportAttPrompts = Flag(s.ExportAttPrompts);
  m_Selection = Flag(s.Selection);
}

// Writes the export fields only and leaves s.Import as the caller had it.
void CDlgExport::StoreTo(TransferSettings& s) const {
  s.WorkbookSettings = m_WorkbookSettings;
  s.WorksheetSettings = m_WorksheetSettings;
  s.ExportStartRow = m_StartRow;
  s.AddHeader = m_AddHeader != 0;
  s.BlockNames = m_BlockNames != 0;
  s.XCoord = m_XCoord != 0;
  s.YCoord = m_YCoord != 0;
  s.ZCoord = m_ZCoord != 0;
  s.OddLine = m_OddLine != 0;
  s.Rotation = m_Rotation != 0;
  s.LayerNames = m_LayerNames != 0;
  s.AutoConnect = m_AutoConnect != 0;
  s.IncludeConstant = m_IncludeConstant != 0;
  s.Scale = m_Scale != 0;
  s.Sort = m_Sort != 0;
  s.LayoutNames = m_LayoutNames != 0;
  s.NoAutofit = m_NoAutofit != 0;
  s.JTSK = m_JTSK != 0;
  s.AsText = m_AsText != 0;
  s.FindNextBlankLine = m_FindNextBlankLine != 0;
  s.ExportAttPrompts = m_ExportAttPrompts != 0;
  s.Selection = m_Selection != 0;
}

// Asks the controls rather than the members, which may be older than the last click. It therefore
// needs the page's window to exist.
void CDlgExport::KeepWhatResetKeeps(TransferSettings& s) const {
  s.IncludeConstant = IsDlgButtonChecked(kIncludeConstant) == BST_CHECKED;
  s.ExportAttPrompts = IsDlgButtonChecked(kExportAttPrompts) == BST_CHECKED;
}

// With (true, true) the start row and its spin are disabled while the header and blank-line boxes
// stay enabled; with (false, false) all four are disabled. Only the enabled state changes, so a
// disabled box keeps its tick.
void CDlgExport::EnableForWorksheet(bool activeWorksheet, bool findNextBlankLine) {
  bool startRow = activeWorksheet && !findNextBlankLine;
  for (int id : {kStartRow, kStartRowSpin})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(startRow);
  for (int id : {kAddHeader, kFindNextBlankLine})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(activeWorksheet);
}

BOOL CDlgExport::OnInitDialog() {
  ResourceScope resources;
  CAcUiTabChildDialog::OnInitDialog();
  // Needs the spin already attached, which the exchange run by the base call does. The limit is
  // the same one DDX_Counting applies to the edit, so the two agree on the last row.
  SetUpCountingSpin(m_spinStartRow, kOptionsLastRow);
  // The members hold what LoadFrom put there. Any worksheet value other than 1 is treated here
  // like a new worksheet.
  EnableForWorksheet(m_WorksheetSettings == 1, m_FindNextBlankLine != 0);
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDlgExport::OnCommand(WPARAM wParam, LPARAM lParam) {
  ResourceScope resources;
  if (HIWORD(wParam) == BN_CLICKED) {
    // Read from the control because m_FindNextBlankLine still holds the value of the last
    // exchange.
    bool blankLine = IsDlgButtonChecked(kFindNextBlankLine) == BST_CHECKED;
    switch (LOWORD(wParam)) {
      case kNewWorksheet:
        EnableForWorksheet(false, blankLine);
        break;
      case kActiveWorksheet:
        // Returning to the active worksheet enables the start row again only if the blank-line box
        // is clear, hence the box state passed along.
        EnableForWorksheet(true, blankLine);
        break;
      case kFindNextBlankLine:
        // Only the start row follows the box; the worksheet choice is not
        // looked at, as the box can only be clicked while it is enabled.
        for (int id : {kStartRow, kStartRowSpin})
          if (CWnd* control = GetDlgItem(id)) control->EnableWindow(!blankLine);
        break;
      default:
        break;
    }
  }
  // Every command goes on to the base class, including the clicks handled above.
  return CAcUiTabChildDialog::OnCommand(wParam, lParam);
}

void CDlgExport::DoDataExchange(CDataExchange* dx) {
  CAcUiTabChildDialog::DoDataExchange(dx);
  // Attaches the spin member to its control, which OnInitDialog relies on.
  DDX_Control(dx, kStartRowSpin, m_spinStartRow);
  DDX_Check(dx, kRotation, m_Rotation);
  DDX_Check(dx, kXCoord, m_XCoord);
  DDX_Check(dx, kYCoord, m_YCoord);
  DDX_Check(dx, kZCoord, m_ZCoord);
  DDX_Check(dx, kScale, m_Scale);
  DDX_Check(dx, kLayerNames, m_LayerNames);
  // A radio exchange names the first button of its group and stores the index of the checked one:
  // 0 for kNewWorksheet, 1 for kActiveWorksheet. The order of the buttons in the template thus
  // fixes the meaning of the stored setting.
  DDX_Radio(dx, kNewWorksheet, m_WorksheetSettings);
  DDX_Radio(dx, kNewWorkbook, m_WorkbookSettings);
  DDX_Counting(dx, kStartRow, m_StartRow, kOptionsLastRow);
  DDX_Check(dx, kAddHeader, m_AddHeader);
  DDX_Check(dx, kAutoConnect, m_AutoConnect);
  DDX_Check(dx, kIncludeConstant, m_IncludeConstant);
  DDX_Check(dx, kBlockNames, m_BlockNames);
  DDX_Check(dx, kSort, m_Sort);
  DDX_Check(dx, kLayoutNames, m_LayoutNames);
  DDX_Check(dx, kOddLine, m_OddLine);
  DDX_Check(dx, kJTSK, m_JTSK);
  DDX_Check(dx, kNoAutofit, m_NoAutofit);
  DDX_Check(dx, kAsText, m_AsText);
  DDX_Check(dx, kFindNextBlankLine, m_FindNextBlankLine);
  DDX_Check(dx, kExportAttPrompts, m_ExportAttPrompts);
  DDX_Check(dx, kSelection, m_Selection);
}
