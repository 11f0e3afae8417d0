#pragma once
// Dialogs built from dialog templates, and dialog data exchange.
//
// DoModal finds the template through the framework's resource search (the
// current resource module first), builds the dialog and its controls,
// calls OnInitDialog and then runs a nested modal loop on the caller's
// thread until EndDialog: the running backend (sb::ui::Backend) supplies
// the person's actions, and between them the thread's messages, timers and
// incoming calls are served by the installed pump.
#include <string>

#include "framework/controls.h"
#include "framework/wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // IDOK, IDCANCEL or what EndDialog was given; -1 when the template cannot
  // be found or read (the reason goes to the trace).
  virtual INT_PTR DoModal();
  // A modeless dialog (a tab page: a child template) as a child of parent.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  void GotoDlgCtrl(CWnd* control);
  BOOL IsModal() const { return modal_; }
  BOOL IsEnded() const { return ended_; }
  UINT TemplateId() const { return templateId_; }
  // Handles the dialog keys (Enter, Escape, F1) of the message.
  BOOL PreTranslateMessage(MSG* msg) override;

  UINT m_nIDHelp = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CWnd* m_pParentWnd;
  UINT templateId_;

 private:
  bool BuildFromTemplate(UINT templateId, CWnd* parent, bool child);
  CFont font_;
  bool modal_ = false;
  bool ended_ = false;
  int result_ = 0;
};

// ---- dialog data exchange ----

namespace sb::ui {
// Thrown by CDataExchange::Fail, caught by UpdateData.
struct DataExchangeFailed {};
}  // namespace sb::ui

class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control, remembered as the one a failure puts the focus on. Fails
  // (the developer's error: no such control) with a trace line.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Ends the exchange: the focus goes to the last prepared control (an edit
  // gets its text selected) and UpdateData answers FALSE. Throws the
  // framework's internal failure, caught by UpdateData only.
  [[noreturn]] void Fail();

  HWND m_idLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// 0, 1 (or 2 for a third state).
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button in the radio group that starts at id (-1:
// none); loading checks that button and clears the others.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// Integers: "Please enter an integer." for text that is not one.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, std::wstring& value);
// "Please enter an integer between MIN and MAX." when saving an out of
// range value.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int count);

// The framework's message box: owned by the running modal dialog (else the
// main window the backend names), captioned with the application's title
// (the executable's name without folder and extension).
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = UINT(-1));
