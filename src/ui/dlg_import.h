#pragma once
// The Import page of the options dialog: which worksheets an import reads,
// from which row and column, and whether it leaves the references' other
// properties alone. The import fields live here as plain integers.
#include "res/ids.h"
#include "settings/transfer_settings.h"
#include "framework/adui.h"
#include "ui/st_num_spin_ctrl.h"

class CDlgImport : public CAcUiTabChildDialog {
 public:
  static constexpr UINT kTemplate = ids::import_page::kTemplate;

  explicit CDlgImport(CWnd* parent = nullptr);

  // The record's import group into the members (the flag as 0 or 1), and
  // back (non-zero is true).
  void LoadFrom(const TransferSettings& settings);
  void StoreTo(TransferSettings& settings) const;

  int m_ImportSettings = 0;
  int m_IgnoreProps = 1;
  int m_StartCol = 1;
  int m_StartRow = 2;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

 private:
  CStNumSpinCtrl m_spinStartCol;  // 1008, beside the start column 1006
  CStNumSpinCtrl m_spinStartRow;  // 1016, beside the start row 1005
};
