#pragma once
// The CAD host's dialog bases. CAdUiBaseDialog and CAcUiDialog are plain
// modal dialogs of the host (here CDialog's behaviour). A tabbed dialog is a
// CAcUiTabMainDialog whose tab control (a CAdUiTab bound to a control of its
// template) holds pages: CAcUiTabChildDialog objects built from child
// templates, added by index, caption and template. One page is active at a
// time: it is shown, the others hidden; clicking a tab (the scripted "~tab
// N") makes its page active and tells the main dialog (TCN_SELCHANGE).
#include <string>
#include <vector>

#include "framework/dialog.h"

class CAdUiBaseDialog : public CDialog {
 public:
  explicit CAdUiBaseDialog(UINT templateId = 0, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
};

class CAcUiDialog : public CAdUiBaseDialog {
 public:
  explicit CAcUiDialog(UINT templateId = 0, CWnd* parent = nullptr) : CAdUiBaseDialog(templateId, parent) {}
};

class CAdUiTabChildDialog;

class CAdUiTab : public CTabCtrl {
 public:
  // Creates the page from its template as a child of the tab's dialog and
  // puts its tab at `index` (at the end when beyond). The first page added
  // becomes active. FALSE when the page cannot be created.
  BOOL AddTab(int index, LPCWSTR caption, UINT templateId, CAdUiTabChildDialog* page);
  BOOL AddTab(int index, UINT captionStringId, UINT templateId, CAdUiTabChildDialog* page);
  int GetActiveTab() const;
  // Makes page `index` active (FALSE for a bad index); notify: tell the
  // dialog as a click does.
  BOOL SetActiveTab(int index, BOOL notify = FALSE);
  CAdUiTabChildDialog* GetPage(int index) const;
  int GetPageCount() const { return static_cast<int>(pages_.size()); }

 private:
  std::vector<CAdUiTabChildDialog*> pages_;
};

class CAdUiTabChildDialog : public CAdUiBaseDialog {
 public:
  explicit CAdUiTabChildDialog(CWnd* parent = nullptr) : CAdUiBaseDialog(0, parent) {}
  // Called when the page becomes active or inactive.
  virtual void OnTabActivation(BOOL /*active*/) {}
  CAdUiTab* Tab() const { return tab_; }

 private:
  friend class CAdUiTab;
  CAdUiTab* tab_ = nullptr;
};

class CAcUiTabChildDialog : public CAdUiTabChildDialog {
 public:
  explicit CAcUiTabChildDialog(CWnd* parent = nullptr) : CAdUiTabChildDialog(parent) {}
};

class CAdUiTabMainDialog : public CAdUiBaseDialog {
 public:
  explicit CAdUiTabMainDialog(UINT templateId = 0, CWnd* parent = nullptr) : CAdUiBaseDialog(templateId, parent) {}
  // The tab control whose pages this dialog holds (already bound to its
  // template control, or bound here when not yet).
  void SetAcadTabPointer(CAdUiTab* tab);
  CAdUiTab* GetTab() const { return tab_; }

 private:
  CAdUiTab* tab_ = nullptr;
};

class CAcUiTabMainDialog : public CAdUiTabMainDialog {
 public:
  explicit CAcUiTabMainDialog(UINT templateId = 0, CWnd* parent = nullptr) : CAdUiTabMainDialog(templateId, parent) {}
};
