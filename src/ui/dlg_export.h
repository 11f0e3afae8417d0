#pragma once
// The Export page of the options dialog: where an export writes and which
// columns it writes. The page holds the export fields as plain integers (a
// check box 0 or 1, a radio group the index of its checked button, an edit
// its number) between the dialog's opening and its OK.
#include "res/ids.h"
#include "settings/transfer_settings.h"
#include "framework/adui.h"
#include "ui/st_num_spin_ctrl.h"

class CDlgExport : public CAcUiTabChildDialog {
 public:
  static constexpr UINT kTemplate = ids::export_page::kTemplate;

  explicit CDlgExport(CWnd* parent = nullptr);

  // The record's export fields into the members (flags as 0 or 1), and back
  // (any non-zero member is true).
  void LoadFrom(const TransferSettings& settings);
  void StoreTo(TransferSettings& settings) const;
  // IncludeConstant and ExportAttPrompts as their boxes show them now: the
  // two fields a reset keeps, ticked or not since the last exchange.
  void KeepWhatResetKeeps(TransferSettings& settings) const;

  // The start row, its spin, "Add header" and "Find next blank line" enabled
  // by the worksheet choice: all of them only for the active worksheet, and
  // the start row only while the next blank line is not looked for.
  void EnableForWorksheet(bool activeWorksheet, bool findNextBlankLine);

  int m_WorkbookSettings = 0;
  int m_WorksheetSettings = 0;
  int m_StartRow = 1;
  int m_AddHeader = 0;
  int m_BlockNames = 1;
  int m_XCoord = 1;
  int m_YCoord = 1;
  int m_ZCoord = 1;
  int m_OddLine = 0;
  int m_Rotation = 1;
  int m_LayerNames = 1;
  int m_AutoConnect = 0;
  int m_IncludeConstant = 0;
  int m_Scale = 1;
  int m_Sort = 0;
  int m_LayoutNames = 0;
  int m_NoAutofit = 0;
  int m_JTSK = 0;
  int m_AsText = 1;
  int m_FindNextBlankLine = 0;
  int m_ExportAttPrompts = 0;
  int m_Selection = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

 private:
  CStNumSpinCtrl m_spinStartRow;  // 1007, beside the start row 1005
};
