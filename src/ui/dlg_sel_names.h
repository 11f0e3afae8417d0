#pragma once
// The block-name dialog: which block names an export writes. It lists the
// blocks with attribute definitions, all selected; a context menu on the
// list changes the selection, lists every block or only those with
// attributes again, and opens the filter dialog.
#include <string>
#include <vector>

#include "drawing/block_catalogue.h"
#include "drawing/name_compare.h"
#include "res/ids.h"
#include "framework/afxwin.h"
#include "ui/dlg_filter.h"

class CDlgSelNames : public CAcUiDialog {
 public:
  enum { IDD = ids::names_dialog::kTemplate };
  // The catalogue is the caller's and must outlive the dialog.
  explicit CDlgSelNames(const BlockCatalogue& catalogue, CWnd* parent = nullptr);

  // The names selected at OK, from the top of the list; empty before.
  const std::vector<std::wstring>& ChosenNames() const { return m_chosen; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  void OnRClickList(NMHDR* header, LRESULT* result);
  void OnSelectAll();
  void OnSelectNone();
  void OnInvertSelection();
  void OnAllButFocused();
  void OnAllBlocks();
  void OnAttributedOnly();
  void OnFilter();

  DECLARE_MESSAGE_MAP()

 private:
  // The list keeps its names in the locale's order, so a person finds a
  // block as in any sorted list; 32777 and the filter insert in place.
  void InsertName(const std::wstring& name, bool selected);
  void SelectAllAndFocus();

  CListCtrl m_lstNames;  // 1005
  std::vector<std::wstring> m_chosen;
  const BlockCatalogue& m_catalogue;
  CDlgFilter m_dlgFilter;
  CToolTipCtrl m_tooltip;
  bool m_bShowAll = false;  // every block listed, not only those with attributes
  LocaleNameMatcher m_order;
};

// Runs the block-name dialog on the host's main window with the resource
// module current. True when it was closed with OK: the selected names are
// then appended to `names` in list order (none selected appends nothing).
// False otherwise, `names` untouched.
[[nodiscard]] bool ChooseBlockNames(const BlockCatalogue& catalogue, std::vector<std::wstring>& names);
