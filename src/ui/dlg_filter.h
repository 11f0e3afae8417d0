#pragma once
// The filter dialog of the block-name dialog: a wildcard pattern that
// narrows the listed names, and the layers an export keeps (stored in
// LayerFilterState at OK, read by every later export).
#include <string>
#include <vector>

#include "res/ids.h"
#include "framework/afxwin.h"

class CDlgFilter : public CAcUiDialog {
 public:
  enum { IDD = ids::filter_dialog::kTemplate };
  explicit CDlgFilter(CWnd* parent = nullptr);

  // Check box 1031 and the pattern as the last OK took them ("*" before the
  // first).
  bool FiltersByPattern() const { return m_bByPattern != 0; }
  const std::wstring& Pattern() const { return m_strPattern; }
  // Any of the three check boxes on: the names dialog's menu marks 1011.
  bool AnyCheckOn() const { return m_bByLayers != 0 || m_bByPattern != 0 || m_bSelection != 0; }
  // Check box 1033: 1 while the export is limited to selected references.
  void SetSelectionIndicator(bool on) { m_bSelection = on ? 1 : 0; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  void OnByLayers();
  void OnByPattern();

  DECLARE_MESSAGE_MAP()

 private:
  void FillLayerList();

  CListCtrl m_lstLayers;    // 1005
  CEdit m_edtPattern;       // 1032
  int m_bByLayers = 0;      // 1030: filter the export by layers (on when it does)
  int m_bByPattern = 0;     // 1031: filter the names by the pattern
  int m_bSelection = 0;     // 1033: the export keeps selected references only
  std::wstring m_strPattern;
  CToolTipCtrl m_tooltip;
  bool m_bShownBefore = false;
  std::vector<UINT> m_selectedLayers;  // list indices chosen at the last OK
};
