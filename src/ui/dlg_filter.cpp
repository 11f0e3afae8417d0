#include "ui/dlg_filter.h"

#include "app/host/host_api.h"
#include "drawing/block_references.h"
#include "drawing/db_holders.h"
#include "drawing/name_compare.h"
#include "res/ids.h"

namespace {

using namespace ids::filter_dialog;

constexpr int kTipWidth = 200;
constexpr const wchar_t* kPatternHelp =
    L"Examples of using: *, a*, *a, a?b?c\r"
    L"  * - it stands for many characters\r"
    L"  ? - it stands for a one character\r"
    L"  Case sensitive!";
constexpr const wchar_t* kInitialPattern = L"*";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFilter, CAcUiDialog)
  ON_BN_CLICKED(kByLayers, OnByLayers)
  ON_BN_CLICKED(kByPattern, OnByPattern)
END_MESSAGE_MAP()

// Until an OK takes a pattern, the one to show again is the "*" the dialog
// first showed: a cancelled first opening must not leave an empty pattern,
// which would match no name at the next OK.
//
// The layer filter outlives this dialog, so a new one shows it as the export
// will apply it: 1030 on and its layers selected while it filters. Shown
// off, it would look switched off while every export still kept only those
// layers.
CDlgFilter::CDlgFilter(CWnd* parent)
    : CAcUiDialog(IDD, parent), m_bByLayers(LayerFilterState.Enabled ? 1 : 0), m_strPattern(kInitialPattern) {}

void CDlgFilter::DoDataExchange(CDataExchange* dx) {
  CAcUiDialog::DoDataExchange(dx);
  DDX_Control(dx, kLayerList, m_lstLayers);
  DDX_Control(dx, kPatternEdit, m_edtPattern);
  DDX_Check(dx, kByLayers, m_bByLayers);
  DDX_Check(dx, kByPattern, m_bByPattern);
  DDX_Check(dx, kSelection, m_bSelection);
}

BOOL CDlgFilter::PreTranslateMessage(MSG* msg) {
  m_tooltip.RelayEvent(msg);
  return CAcUiDialog::PreTranslateMessage(msg);
}

BOOL CDlgFilter::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  // 1033 only tells that the export keeps the selected references (the
  // export applies the selection in any case), so without a selection there
  // is nothing to show. The template makes it read-only: unticking it would
  // promise what the export does not do.
  if (CWnd* box = GetDlgItem(kSelection); box && m_bSelection == 0) box->ShowWindow(SW_HIDE);
  m_lstLayers.EnableWindow(m_bByLayers != 0);
  m_edtPattern.EnableWindow(m_bByPattern != 0);
  m_edtPattern.SetWindowText(m_bShownBefore ? m_strPattern.c_str() : kInitialPattern);

  if (m_tooltip.Create(this)) {
    m_tooltip.SetMaxTipWidth(kTipWidth);
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(&m_edtPattern, kPatternHelp);
    m_tooltip.AddTool(GetDlgItem(kByPattern), kPatternHelp);
  }

  m_lstLayers.InsertColumn(0, L"Layer name");
  m_lstLayers.SetExtendedStyle(m_lstLayers.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  CRect client;
  m_lstLayers.GetClientRect(&client);
  m_lstLayers.SetColumnWidth(0, client.Width());
  FillLayerList();
  return TRUE;
}

// The layer table's names in table order; the selection of the last OK
// again when the dialog was shown before during this names dialog. Without
// a layer table the list stays empty and the dialog does not count as shown.
void CDlgFilter::FillLayerList() {
  AcDbTablePtr<AcDbLayerTable> table;
  if (table.open(acdbHostApplicationServices()->workingDatabase(), AcDb::kForRead) != Acad::eOk) return;
  AcDbIteratorPtr<AcDbLayerTableIterator> it;
  if (table->newIterator(it.receive(), true, true) != Acad::eOk || !it) return;
  for (it->start(true, true); !it->done(); it->step(true, true)) {
    AcDbObjPtr<AcDbLayerTableRecord> record;
    if (it->getRecord(record.receive(), AcDb::kForRead, false) != Acad::eOk || !record) continue;
    const ACHAR* name = nullptr;
    if (record->getName(name) != Acad::eOk || !name) continue;
    m_lstLayers.InsertItem(m_lstLayers.GetItemCount(), name);
  }

  if (m_bShownBefore) {
    for (UINT index : m_selectedLayers)
      m_lstLayers.SetItemState(static_cast<int>(index), LVIS_SELECTED, LVIS_SELECTED);
  } else if (LayerFilterState.Enabled) {
    // Compared as the export compares them.
    for (int i = 0; i < m_lstLayers.GetItemCount(); ++i) {
      const std::wstring name = m_lstLayers.GetItemText(i, 0);
      for (const std::wstring& chosen : LayerFilterState.Layers)
        if (EqualsIgnoringCase(name, chosen)) m_lstLayers.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  m_lstLayers.RedrawWindow();
  m_bShownBefore = true;
}

// The clicks follow the boxes as they are shown; the values are taken only
// at OK, so a cancelled dialog leaves them (and the names dialog's mark on
// its filter command) as the last OK left them.
void CDlgFilter::OnByLayers() { m_lstLayers.EnableWindow(IsDlgButtonChecked(kByLayers) == BST_CHECKED); }

void CDlgFilter::OnByPattern() { m_edtPattern.EnableWindow(IsDlgButtonChecked(kByPattern) == BST_CHECKED); }

void CDlgFilter::OnOK() {
  UpdateData(TRUE);
  // The layers are taken whether or not 1030 is on: switching the filter on
  // at a later OK takes what is selected then.
  m_selectedLayers.clear();
  LayerFilterState.Layers.clear();
  for (int i = m_lstLayers.GetNextItem(-1, LVNI_SELECTED); i != -1; i = m_lstLayers.GetNextItem(i, LVNI_SELECTED)) {
    m_selectedLayers.push_back(static_cast<UINT>(i));
    LayerFilterState.Layers.push_back(m_lstLayers.GetItemText(i, 0));
  }
  m_strPattern = m_edtPattern.GetWindowText();
  LayerFilterState.Enabled = m_bByLayers != 0;
  CAcUiDialog::OnOK();
}
