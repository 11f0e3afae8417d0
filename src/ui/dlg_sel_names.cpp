/*
 * Fills a list with block names from the catalogue, lets a context menu reselect, extend or narrow
 * it, and hands the selected names to the caller. The list control itself holds the current
 * choice, which OnOK copies out before the dialog closes. m_bShowAll decides whether blocks
 * without attributes are admitted, and both menu commands and the filter go by it. Rows enter
 * through InsertName, whose search relies on the list being sorted already.
 */
#include "ui/dlg_sel_names.h"

#include "app/host/host_api.h"
#include "drawing/block_references.h"
#include "res/ids.h"
#include "res/resource_scope.h"
#include "ui/name_pattern.h"

namespace {

using namespace ids::names_dialog;

constexpr const wchar_t* kListTip = L"Press right mouse button for more options.";

// An exact match ignoring case, as the list's names are compared.
bool IsAmong(const std::vector<std::wstring>& names, const std::wstring& name) {
  for (const std::wstring& listed : names)
    if (EqualsIgnoringCase(listed, name)) return true;
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelNames, CAcUiDialog)
  ON_NOTIFY(NM_RCLICK, kNamesList, OnRClickList)
  ON_COMMAND(kSelectAll, OnSelectAll)
  ON_COMMAND(kSelectNone, OnSelectNone)
  ON_COMMAND(kInvertSelection, OnInvertSelection)
  ON_COMMAND(kAllButFocused, OnAllButFocused)
  ON_COMMAND(kAllBlocks, OnAllBlocks)
  ON_COMMAND(kAttributedOnly, OnAttributedOnly)
  ON_COMMAND(kFilter, OnFilter)
END_MESSAGE_MAP()

CDlgSelNames::CDlgSelNames(const BlockCatalogue& catalogue, CWnd* parent)
    : CAcUiDialog(IDD, parent), m_catalogue(catalogue), m_dlgFilter(this) {}

void CDlgSelNames::DoDataExchange(CDataExchange* dx) {
  CAcUiDialog::DoDataExchange(dx);
  DDX_Control(dx, kNamesList, m_lstNames);
}

BOOL CDlgSelNames::PreTranslateMessage(MSG* msg) {
  // The tooltip control learns of mouse movement over the list only from the messages relayed
  // here.
  m_tooltip.RelayEvent(msg);
  return CAcUiDialog::PreTranslateMessage(msg);
}

BOOL CDlgSelNames::OnInitDialog() {
  CAcUiDialog::OnInitDialog();
  m_lstNames.InsertColumn(0, L"Block name");
  m_lstNames.SetExtendedStyle(m_lstNames.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  CRect client;
  m_lstNames.GetClientRect(&client);
  m_lstNames.SetColumnWidth(0, client.Width());

  for (const auto& [name, hasAttributes] : m_catalogue)
    if (hasAttributes) InsertName(name, true);

  if (m_tooltip.Create(this)) {
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(&m_lstNames, kListTip);
  }
  m_lstNames.RedrawWindow();
  m_lstNames.SetFocus();
  // Set at opening because the context menu asks AnyCheckOn even when the filter dialog has not
  // been run yet.
  m_dlgFilter.SetSelectionIndicator(!SelectedReferenceIds.isEmpty());
  return FALSE;  // the focus is on the list
}

void CDlgSelNames::OnOK() {
  m_chosen.clear();
  for (int i = m_lstNames.GetNextItem(-1, LVNI_SELECTED); i != -1; i = m_lstNames.GetNextItem(i, LVNI_SELECTED))
    m_chosen.push_back(m_lstNames.GetItemText(i, 0));
  CAcUiDialog::OnOK();
}

void CDlgSelNames::OnRClickList(NMHDR*, LRESULT* result) {
  *result = 0;
  CMenu menu;
  if (!menu.LoadMenu(kContextMenu)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  (void)popup->CheckMenuItem(m_bShowAll ? kAllBlocks : kAttributedOnly, MF_BYCOMMAND | MF_CHECKED);
  if (m_dlgFilter.AnyCheckOn()) (void)popup->CheckMenuItem(kFilter, MF_BYCOMMAND | MF_CHECKED);
  CPoint at;
  (void)GetCursorPos(&at);
  // The chosen command comes back as WM_COMMAND to this dialog.
  (void)popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
}

void CDlgSelNames::OnSelectAll() { SelectAllAndFocus(); }

// Index -1 applies the state to every row.
void CDlgSelNames::OnSelectNone() { m_lstNames.SetItemState(-1, 0, LVIS_SELECTED); }

void CDlgSelNames::OnInvertSelection() {
  for (int i = 0, n = m_lstNames.GetItemCount(); i < n; ++i) {
    UINT state = m_lstNames.GetItemState(i, LVIS_SELECTED);
    // The mask confines the change to the selection bit, so the focus stays where it was.
    m_lstNames.SetItemState(i, state ^ LVIS_SELECTED, LVIS_SELECTED);
  }
}

void CDlgSelNames::OnAllButFocused() {
  // With no focused row this is -1, which matches no index, so every row ends up selected.
  int focused = m_lstNames.GetNextItem(-1, LVNI_FOCUSED);
  for (int i = 0, n = m_lstNames.GetItemCount(); i < n; ++i)
    m_lstNames.SetItemState(i, i == focused ? 0 : LVIS_SELECTED, LVIS_SELECTED);
}

void CDlgSelNames::OnAllBlocks() {
  if (m_bShowAll) return;
  // Looked up among the names listed before, read from the list once.
  std::vector<std::wstring> listed;
  for (int i = 0, n = m_lstNames.GetItemCount(); i < n; ++i) listed.push_back(m_lstNames.GetItemText(i, 0));
  // Going through the whole catalogue also brings back names a pattern had removed. Rows already
  // listed keep their selection; added ones come in unselected.
  for (const auto& entry : m_catalogue)
    if (!IsAmong(listed, entry.first)) InsertName(entry.first, false);
  m_bShowAll = true;
}

void CDlgSelNames::OnAttributedOnly() {
  if (!m_bShowAll) return;
  // Runs from the bottom because a deletion moves the later rows up: after row 3 goes, the old row
  // 4 sits at 3 and has been checked already.
  for (int i = m_lstNames.GetItemCount() - 1; i >= 0; --i) {
    auto found = m_catalogue.find(m_lstNames.GetItemText(i, 0));
    if (found != m_catalogue.end() && !found->second) m_lstNames.DeleteItem(i);
  }
  m_bShowAll = false;
}

void CDlgSelNames::OnFilter() {
  if (m_dlgFilter.DoModal() != IDOK) return;
  if (m_dlgFilter.FiltersByPattern()) {
    // Rebuilt from the catalogue, not from the rows, so a wider pattern can bring names back.
    // Without a pattern the rows stay, yet all of them are still selected below.
    m_lstNames.DeleteAllItems();
    for (const auto& [name, hasAttributes] : m_catalogue)
      if ((m_bShowAll || hasAttributes) && MatchesNamePattern(m_dlgFilter.Pattern(), name)) InsertName(name, false);
  }
  SelectAllAndFocus();
}

void CDlgSelNames::SelectAllAndFocus() {
  m_lstNames.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
  m_lstNames.SetFocus();
}

void CDlgSelNames::InsertName(const std::wstring& name, bool selected) {
  // Binary search for the first listed name that sorts after this one.
  int low = 0, high = m_lstNames.GetItemCount();
  // Inserting "Table" into Door, Lamp, Wall: mid 1 (Lamp) sorts before it, so low becomes 2; mid 2
  // (Wall) sorts after it, so high becomes 2, and the name goes in at 2.
  while (low < high) {
    int mid = low + (high - low) / 2;
    std::wstring listed = m_lstNames.GetItemText(mid, 0);
    int order = m_order.Compare(listed, name);
    // An identical name is not turned away here, so callers that add to a filled list look it up
    // first.
    if (order == 0) order = listed.compare(name) < 0 ? -1 : 1;  // names equal but for case: a stable tie-break
    if (order < 0) low = mid + 1;
    else high = mid;
  }
  int at = m_lstNames.InsertItem(low, name.c_str());
  // A failed insertion answers -1, which must not reach SetItemState: there it would select the
  // whole list.
  if (at >= 0 && selected) m_lstNames.SetItemState(at, LVIS_SELECTED, LVIS_SELECTED);
}

bool ChooseBlockNames(const BlockCatalogue& catalogue, std::vector<std::wstring>& names) {
  // Declared before the dialog so that it outlives it.
  ResourceScope resources;
  CDlgSelNames dialog(catalogue, CWnd::FromHandle(adsw_acadMainWnd()));
  if (dialog.DoModal() != IDOK) return false;
  names.insert(names.end(), dialog.ChosenNames().begin(), dialog.ChosenNames().end());
  return true;
}
