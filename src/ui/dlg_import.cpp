/*
 * Carries the import settings between a settings record, the page's plain members and its
 * controls. LoadFrom fills the members and UpdateData(FALSE) shows them; UpdateData(TRUE) takes
 * edits back. StoreTo copies the members alone, so edits not yet exchanged do not reach the
 * record.
 */
#include "ui/dlg_import.h"

#include "excel/sheet_limits.h"
#include "res/ids.h"
#include "res/resource_scope.h"

namespace {

using namespace ids::import_page;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgImport, CAcUiTabChildDialog)
END_MESSAGE_MAP()

CDlgImport::CDlgImport(CWnd* parent) : CAcUiTabChildDialog(parent) {}

void CDlgImport::LoadFrom(const TransferSettings& s) {
  m_ImportSettings = s.Import.ImportSettings;
  m_IgnoreProps = s.Import.IgnoreProps ? 1 : 0;
  m_StartCol = s.Import.StartCol;
  m_StartRow = s.Import.StartRow;
}

void CDlgImport::StoreTo(TransferSettings& s) const {
  s.Import.ImportSettings = m_ImportSettings;
  s.Import.IgnoreProps = m_IgnoreProps != 0;
  s.Import.StartCol = m_StartCol;
  s.Import.StartRow = m_StartRow;
}

BOOL CDlgImport::OnInitDialog() {
  ResourceScope resources;
  CAcUiTabChildDialog::OnInitDialog();
  // Each spin gets the same upper limit as its field's exchange in DoDataExchange, so a changed
  // limit has to change in both places.
  SetUpCountingSpin(m_spinStartRow, kOptionsLastRow);
  SetUpCountingSpin(m_spinStartCol, kOptionsLastColumn);
  UpdateData(FALSE);
  return TRUE;
}

void CDlgImport::DoDataExchange(CDataExchange* dx) {
  CAcUiTabChildDialog::DoDataExchange(dx);
  DDX_Control(dx, kStartColSpin, m_spinStartCol);
  DDX_Control(dx, kStartRowSpin, m_spinStartRow);
  DDX_Radio(dx, kActiveWorksheet, m_ImportSettings);
  DDX_Check(dx, kIgnoreProps, m_IgnoreProps);
  DDX_Counting(dx, kStartCol, m_StartCol, kOptionsLastColumn);
  DDX_Counting(dx, kStartRow, m_StartRow, kOptionsLastRow);
}
