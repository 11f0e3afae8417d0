// The window framework against a small test dialog of its own (templates in
// testres/), driven by the scripted backend as a batch run drives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/text.h"
#include "testsupport/temp_home.h"
#include "framework/afxwin.h"
#include "framework/script_names.h"

namespace {

// ---- controls of the test dialog ----

// A static that handles its own click and colour (reflected).
class CReflectStatic : public CStatic {
 public:
  int clicks = 0;
  // Reflected from the parent's colour request. A COLORREF holds blue in its high byte, so RGB(0,
  // 0, 238) is recorded as 0xEE0000, the value the reflection test looks for in the last paint.
  HBRUSH CtlColor(CDC* dc, UINT) {
    dc->SetTextColor(RGB(0, 0, 238));
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(static_cast<void*>(GetStockObject(NULL_BRUSH)));
  }
  // Because the static handles the click itself, the parent's own entry for the same control does
  // not run.
  void OnClicked() { ++clicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CReflectStatic, CStatic)
  ON_WM_CTLCOLOR_REFLECT()
  ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

// A spin control that sees its own arrow clicks and keeps its position in
// the middle, as a stepping control does.
class CSpinRecorder : public CSpinButtonCtrl {
 public:
  std::vector<std::pair<int, int>> deltas;  // position, delta
  // Records the position and step as they arrive, then rewrites iPos before the control adds the
  // step. With +1 the control therefore lands on 501 wherever it stood. A result of 0 lets the
  // change go ahead.
  void OnDeltaPos(NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<NMUPDOWN*>(header);
    deltas.emplace_back(nm->iPos, nm->iDelta);
    nm->iPos = 500;
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSpinRecorder, CSpinButtonCtrl)
  ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDeltaPos)
END_MESSAGE_MAP()

// An owner-drawn button that keeps what each paint drew.
class COwnerButton : public CButton {
 public:
  // One paint: the item state it was asked for and the drawing calls the device context had
  // recorded by the end of it.
  struct Paint {
    UINT state;
    std::vector<std::wstring> calls;
  };
  std::vector<Paint> paints;
  // Draws frame, centred text, a line and, when focused, the focus rectangle.
  // OwnerDrawnButtonPaintsThroughDrawItemWithItsStates compares these calls literally and in
  // order, so a change here needs the same change there.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CDC* dc = CDC::FromHandle(item->hDC);
    ASSERT_NE(dc, nullptr);
    CRect rect(item->rcItem);
    CPen pen(PS_SOLID, 0, GetSysColor((item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    CPen* old = dc->SelectObject(&pen);
    dc->DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH | ((item->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
    std::wstring text = GetWindowText();
    CSize extent = dc->GetTextExtent(text);
    // Only the top left corner is set; DT_CALCRECT below fills in the rest. For an 88x28 button
    // and a 28x16 text the corner is 44-14=30, 14-8=6, and the rectangle becomes 30,6,58,22.
    CRect textRect(rect.Width() / 2 - extent.cx / 2, rect.Height() / 2 - extent.cy / 2, 0, 0);
    dc->DrawText(text, &textRect, DT_CALCRECT);
    // The two flags make the 0x28 that the test expects: DT_SINGLELINE is 0x20 and DT_BOTTOM is
    // 0x08.
    dc->DrawText(text, &textRect, DT_SINGLELINE | DT_BOTTOM);
    dc->MoveTo(10, 5);
    dc->LineTo(20, 5);
    if (item->itemState & ODS_FOCUS) {
      CRect focus = rect;
      focus.DeflateRect(3, 3);
      dc->DrawFocusRect(&focus);
    }
    // The pen is a local object, so it has to leave the context before it is destroyed at the end
    // of the method.
    dc->SelectObject(old);
    paints.push_back({item->itemState, dc->Calls()});
  }
};

// ---- the test dialog ----

class CTestDialog : public CDialog {
 public:
  // 200 is the template in the test's resource library; the control ids used below belong to it.
  explicit CTestDialog(CWnd* parent = nullptr) : CDialog(200, parent) {}

  // These three are loaded into the controls when the dialog opens and written back when OK is
  // accepted. radio is an index within the group, not a control id: 1 means the second button,
  // 101.
  int radio = 1;
  int flag = 0;
  int number = 5;
  CListCtrl list;
  CSpinRecorder spin;
  COwnerButton menuButton;
  CReflectStatic link;
  CToolTipCtrl tip;
  // Chooses how OnRClickList learns of the menu choice: as the return value of TrackPopupMenu, or
  // as a posted command that reaches OnSelectAll.
  bool returnCommand = true;
  // What the handlers saw, in order. The tests pick entries out by their prefix, such as "menu "
  // or "save", so the wording matters.
  std::vector<std::wstring> events;
  // Lets a test look at the controls while their windows still exist; after DoModal returns they
  // are gone.
  std::function<void(CTestDialog&)> onOK;

  // Runs in both directions: it attaches the control members and fills the controls at opening,
  // and reads them back on OK. The control members are unusable until the first exchange has run.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 130, list);
    DDX_Control(dx, 121, spin);
    DDX_Control(dx, 140, menuButton);
    DDX_Control(dx, 150, link);
    // 100 is the first button of the group, and the value counts from there, so 102 checked gives
    // 2.
    DDX_Radio(dx, 100, radio);
    DDX_Check(dx, 110, flag);
    DDX_Text(dx, 120, number);
    // Must directly follow the DDX_Text of the same control, because a refusal goes to the edit
    // exchanged last: that is where the focus returns.
    DDV_MinMaxInt(dx, number, 1, 65536);
  }
  BOOL OnInitDialog() override {
    // Comes first because its data exchange attaches list and spin to their windows; the calls
    // below need them.
    CDialog::OnInitDialog();
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CRect client;
    list.GetClientRect(&client);
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, client.Width());
    // Inserting at the current count appends, so A to D get the indices 0 to 3 that the scripts
    // select by.
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"}) list.InsertItem(list.GetItemCount(), name);
    spin.SetRange32(0, 1000);
    // Starts the spin at the same 500 that CSpinRecorder keeps returning to.
    spin.SetPos(500);
    tip.Create(this);
    tip.SetMaxTipWidth(200);
    tip.Activate(TRUE);
    tip.AddTool(&list, L"Press right mouse button for more options.");
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // The tip learns where the pointer is only from messages relayed to it, and it must see them
    // before the base class may consume them.
    tip.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
  }
  // The hook runs before the base class validates and closes, so number, radio and flag still hold
  // their old values in it. It also runs again on each OK that follows a refusal.
  void OnOK() override {
    if (onOK) onOK(*this);
    CDialog::OnOK();
  }
  void OnRClickList(NMHDR*, LRESULT* result) {
    // Noted before the menu opens, so it tells what the tip showed at the moment of the right
    // click.
    events.push_back(L"tip " + tip.GetShownText());
    CMenu menu;
    if (!menu.LoadMenu(300)) return;
    CMenu* popup = menu.GetSubMenu(0);
    // Found by command id. The mark shows up as 32777[x] when the console lists the menu.
    popup->CheckMenuItem(32777, MF_CHECKED);
    POINT at;
    GetCursorPos(&at);
    // With TPM_RETURNCMD the call returns the chosen id, or 0 for none, and TPM_NONOTIFY keeps the
    // owner from being notified. Without them the choice comes to this dialog as a command.
    UINT flags = TPM_LEFTALIGN | TPM_LEFTBUTTON | (returnCommand ? TPM_RETURNCMD | TPM_NONOTIFY : 0);
    BOOL chosen = popup->TrackPopupMenu(flags, at.x, at.y, this);
    // Destroying the menu takes its submenus along, so popup must not be used after this.
    menu.DestroyMenu();
    if (returnCommand) events.push_back(L"menu " + std::to_wstring(chosen));
    *result = 0;
  }
  void OnSelectAll() { events.push_back(L"command 32773"); }
  void OnFlag() { events.push_back(L"flag clicked"); }
  // Has an entry in the message map but should stay silent while the link handles its own click;
  // the reflection test checks that this event is absent.
  void OnLinkFromParent() { events.push_back(L"parent saw the link click"); }
  void OnSave() {
    CFileDialog dialog(FALSE, L"ini", L"settings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       L"Settings (*.ini)|*.ini||", this);
    events.push_back(dialog.DoModal() == IDOK ? L"saved " + dialog.GetPathName() : std::wstring(L"save cancelled"));
  }
  // Records which control F1 was pressed for. TRUE says that the request has been dealt with.
  BOOL OnHelpInfo(HELPINFO* info) {
    events.push_back(L"help " + std::to_wstring(info->iCtrlId));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
// Control 150 has an entry here as well as a reflected one in CReflectStatic. The overlap is what
// lets a test show that the control is asked before its parent.
BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
  ON_NOTIFY(NM_RCLICK, 130, OnRClickList)
  ON_COMMAND(32773, OnSelectAll)
  ON_BN_CLICKED(110, OnFlag)
  ON_BN_CLICKED(150, OnLinkFromParent)
  ON_BN_CLICKED(160, OnSave)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

// ---- the tabbed test dialog ----

class CTestPage : public CAcUiTabChildDialog {
 public:
  // Makes one class serve both pages: 1005 is a number from 1 to 256 on the numeric page and free
  // text on the other, while 1006 is a check box on both.
  explicit CTestPage(bool numeric) : numeric_(numeric) {}
  int value = 3;
  std::wstring text = L"x";
  int check = 0;
  void DoDataExchange(CDataExchange* dx) override {
    if (numeric_) {
      DDX_Text(dx, 1005, value);
      DDV_MinMaxInt(dx, value, 1, 256);
    } else {
      DDX_Text(dx, 1005, text);
    }
    DDX_Check(dx, 1006, check);
  }

 private:
  bool numeric_;
};

class CTabbedDialog : public CAcUiTabMainDialog {
 public:
  CTabbedDialog() : CAcUiTabMainDialog(210) {}
  CAdUiTab tab;
  CTestPage first{true};
  CTestPage second{false};
  int helps = 0;
  std::vector<int> selChanges;
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1012, tab); }
  // Attaches the tab first, through the base class's data exchange, then gives it the two pages:
  // first from template 201 and second from 202.
  BOOL OnInitDialog() override {
    CAcUiTabMainDialog::OnInitDialog();
    SetAcadTabPointer(&tab);
    tab.AddTab(0, 10u, 201, &first);
    tab.AddTab(1, 11u, 202, &second);
    // Clears the context help bit, so that the dialog's extended style reads 0 in the test.
    ModifyStyleEx(WS_EX_CONTEXTHELP, 0);
    return TRUE;
  }
  void OnOK() override {
    // Reads both pages, the hidden one included, and stays open when either refuses. The first is
    // checked first, so a bad value there means the second is not read in that attempt.
    if (!first.UpdateData(TRUE) || !second.UpdateData(TRUE)) return;
    EndDialog(IDOK);
  }
  // Counts F1 presses; the test sends one while a control on a page has the focus, so the request
  // has to climb to the main dialog.
  BOOL OnHelpInfo(HELPINFO*) {
    ++helps;
    return TRUE;
  }
  // Stores the index of the page that is active once the change has happened.
  void OnSelChange(NMHDR*, LRESULT*) { selChanges.push_back(tab.GetActiveTab()); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTabbedDialog, CAcUiTabMainDialog)
  ON_WM_HELPINFO()
  ON_NOTIFY(TCN_SELCHANGE, 1012, OnSelChange)
END_MESSAGE_MAP()

// ---- fixture ----

class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog and menu templates are resources of this library. It must be the resource handle
    // before a dialog is run, or the templates 200 and 210 would not be found there.
    module_ = LoadLibraryW((sb::test::BuildBin() / "sbuitest_res.dll").wstring().c_str());
    ASSERT_NE(module_, nullptr);
    AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    // The order counts: the backend goes first, then the resource handle and the names registered
    // for the module, and the library is freed last because the others refer to it.
    sb::ui::SetBackend(nullptr);
    AfxSetResourceHandle(nullptr);
    sb::ui::ForgetResourceNames(module_);
    if (module_) FreeLibrary(module_);
  }
  // Runs the dialog with the script; answers its result. output gets what
  // the backend printed (message boxes, ~show, notes).
  INT_PTR Run(CDialog& dialog, std::vector<std::wstring> lines, bool console = false) {
    // Kept in a member so that a test can look afterwards at the lines a dialog left unread.
    // Output is appended, so a test that runs a second dialog clears output itself when old text
    // could mislead it.
    source_ = std::shared_ptr<sb::ui::ActionSource>(
        sb::ui::LinesSource(std::move(lines), [this](const std::wstring& text) { output += text; }));
    sb::ui::SetBackend(sb::ui::MakeScriptedBackend(source_, console));
    return dialog.DoModal();
  }
  bool Printed(const std::wstring& text) const { return output.find(text) != std::wstring::npos; }

  HMODULE module_ = nullptr;
  std::shared_ptr<sb::ui::ActionSource> source_;
  std::wstring output;
};

// Has to agree with the limits that CTestDialog passes to DDV_MinMaxInt.
const std::wstring kRangeMessage = L"Please enter an integer between 1 and 65536.";

TEST_F(Framework, DataExchangeLoadsSavesAndRefusesOutOfRangeKeepingTheFocus) {
  CTestDialog dlg;
  std::vector<std::wstring> focusAfterRefusal;
  std::wstring shownFirst;
  // Four attempts to close: 0 and 70000 are out of range, "abc" is no integer, and 65536, the
  // upper limit itself, is accepted.
  INT_PTR result = Run(dlg, {L"~show", L"~text 120 0", L"~ok", L"~show", L"~text 120 70000", L"~ok", L"~text 120 abc",
                             L"~ok", L"~text 120 65536", L"~ok"});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.number, 65536);
  // The loaded value was shown, each refusal named the range (or asked for
  // an integer) and left the focus on the edit with its text selected.
  EXPECT_TRUE(Printed(L"120 edit \"5\" enabled")) << sb::ToUtf8(output);
  EXPECT_TRUE(Printed(L"120 edit \"0\" enabled focused")) << sb::ToUtf8(output);
  // Both 0 and 70000 must have been refused with this text, so the second search starts one
  // character past the first hit.
  size_t first = output.find(kRangeMessage);
  ASSERT_NE(first, std::wstring::npos);
  EXPECT_NE(output.find(kRangeMessage, first + 1), std::wstring::npos);
  EXPECT_TRUE(Printed(L"Please enter an integer.\n"));
}

TEST_F(Framework, ADisabledControlTakesNoFocus) {
  CTestDialog dlg;
  // Both start at the opposite of what is expected, so the test also fails if the callback never
  // runs.
  bool disabledHeldIt = true, enabledTookIt = false;
  dlg.onOK = [&](CTestDialog& d) {
    CWnd* flag = d.GetDlgItem(110);
    flag->EnableWindow(FALSE);
    flag->SetFocus();
    disabledHeldIt = CWnd::GetFocus() == flag;
    // The second attempt is the control case: it shows that SetFocus works in this dialog, so the
    // first refusal was due to the disabled state.
    d.GetDlgItem(120)->SetFocus();
    enabledTookIt = CWnd::GetFocus() == d.GetDlgItem(120);
  };
  EXPECT_EQ(Run(dlg, {L"~show", L"~ok"}), IDOK);
  EXPECT_FALSE(disabledHeldIt);
  EXPECT_TRUE(enabledTookIt);
  // What the edit's validation takes is shown beside it.
  EXPECT_TRUE(Printed(L"120 edit \"5\" enabled accepts 1..65536\n")) << sb::ToUtf8(output);
}

TEST_F(Framework, RadioGroupsAndCheckBoxes) {
  CTestDialog dlg;
  // Button 102 is the third of its group, so radio ends as 2. The box is set to 1 twice and
  // clicked once. The attempt to clear 102 directly draws a note and leaves it checked.
  EXPECT_EQ(Run(dlg, {L"~show", L"~click 102", L"~check 110 1", L"~check 110 1", L"~check 102 0", L"~ok"}), IDOK);
  // Loaded: index 1 of the group that starts at 100.
  EXPECT_TRUE(Printed(L"101 radio \"Beta\" enabled checked")) << sb::ToUtf8(output);
  EXPECT_TRUE(Printed(L"102 radio \"Gamma\" enabled unchecked"));
  EXPECT_EQ(dlg.radio, 2);
  EXPECT_EQ(dlg.flag, 1);
  // One click: checking an already checked box changes nothing.
  EXPECT_EQ(std::count(dlg.events.begin(), dlg.events.end(), L"flag clicked"), 1);
  EXPECT_TRUE(Printed(L"Dialog: a radio button is cleared by checking another of its group"));
}

TEST_F(Framework, ListViewSelectionFocusAndDeletion) {
  CTestDialog dlg;
  std::vector<int> selected;
  // -2 is a value GetNextItem does not return, so a callback that never ran cannot be taken for
  // "none", which is -1.
  int focused = -2, afterDelete = -2;
  dlg.onOK = [&](CTestDialog& d) {
    // The search begins after the given index, so -1 includes item 0, and passing the last hit
    // moves on to the next.
    for (int i = d.list.GetNextItem(-1, LVNI_SELECTED); i != -1; i = d.list.GetNextItem(i, LVNI_SELECTED))
      selected.push_back(i);
    focused = d.list.GetNextItem(-1, LVNI_FOCUSED);
    // A and C, items 0 and 2, are selected here. Removing A shifts C down by one with its
    // selection, hence the 1 expected below.
    d.list.DeleteItem(0);
    afterDelete = d.list.GetNextItem(-1, LVNI_SELECTED);
  };
  EXPECT_EQ(Run(dlg, {L"~select 130 1 3", L"~select 130 0 2", L"~focus 130 1", L"~select 130 9", L"~ok"}), IDOK);
  EXPECT_EQ(selected, (std::vector<int>{0, 2}));  // exactly the last ~select
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(afterDelete, 1);  // "C" moved up to 1
  EXPECT_TRUE(Printed(L"Dialog: no item 9 in list 130"));
  EXPECT_EQ(dlg.list.GetColumnCount(), 0);  // the window is gone with the dialog
}

TEST_F(Framework, PopupMenuReturnsTheChosenCommandOrZeroAndPostsWithoutReturnCommand) {
  CTestDialog dlg;
  // Four right clicks: one picks 32774, one answers 0, one names the grayed item, and the last
  // menu meets ~ok, which closes it and then goes to the dialog.
  EXPECT_EQ(Run(dlg, {L"~rclick 130", L"~menu 32774", L"~rclick 130", L"~menu 0", L"~rclick 130", L"~menu 32779",
                      L"~rclick 130", L"~ok"}),
            IDOK);
  std::vector<std::wstring> menus;
  for (auto& e : dlg.events)
    if (e.rfind(L"menu ", 0) == 0) menus.push_back(e);
  // grayed 32779 and a menu that gets no ~menu line count as no choice.
  EXPECT_EQ(menus, (std::vector<std::wstring>{L"menu 32774", L"menu 0", L"menu 0", L"menu 0"}));
  // Holds the most recent popup, so it has to be read before the second dialog below opens one of
  // its own.
  sb::ui::PopupRecord last = sb::ui::LastPopup();
  // At the pointer: the middle of the list, 7,50 150x80 dialog units, that
  // is 12,100 to 274,260 pixels.
  EXPECT_EQ(last.x, 143);
  EXPECT_EQ(last.y, 180);
  EXPECT_EQ(last.flags, static_cast<UINT>(TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY));

  CTestDialog posting;
  posting.returnCommand = false;
  output.clear();
  EXPECT_EQ(Run(posting, {L"~rclick 130", L"~menu 32773", L"~ok"}), IDOK);
  // Searched for rather than compared as a whole, since events also holds the tip text from the
  // right click.
  EXPECT_NE(std::find(posting.events.begin(), posting.events.end(), L"command 32773"), posting.events.end());
}

TEST_F(Framework, OwnerDrawnButtonPaintsThroughDrawItemWithItsStates) {
  CTestDialog dlg;
  EXPECT_EQ(Run(dlg, {L"~click 140", L"~ok"}), IDOK);
  ASSERT_GE(dlg.menuButton.paints.size(), 2u);
  // First paint at opening: not pressed. Then pressed and focused.
  EXPECT_EQ(dlg.menuButton.paints[0].state & ODS_SELECTED, 0u);
  // Looks for a paint with both bits set instead of a fixed position, as the number of paints in
  // between is not laid down. An index would tie the test to how often the button is redrawn.
  auto pressed = std::find_if(dlg.menuButton.paints.begin(), dlg.menuButton.paints.end(), [](auto& p) {
    return (p.state & (ODS_SELECTED | ODS_FOCUS)) == (ODS_SELECTED | ODS_FOCUS);
  });
  ASSERT_NE(pressed, dlg.menuButton.paints.end());
  // 170..220 x 50..64 dialog units: 88x28 pixels; "Menu" is 28x16 by the
  // fixed metric. The context comes with the dialog's font selected.
  std::vector<std::wstring> expected = {
      L"SelectObject pen 0 0 0x000000",
      L"DrawFrameControl 0,0,88,28 4 0x210",
      L"DrawText calc \"Menu\" 30,6,58,22",
      L"DrawText \"Menu\" 30,6,58,22 0x28",
      L"MoveTo 10,5",
      L"LineTo 20,5",
      L"DrawFocusRect 3,3,85,25",
  };
  auto& calls = pressed->calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().rfind(L"SelectObject font \"MS Shell Dlg\"", 0), 0u) << sb::ToUtf8(calls.front());
  // The one extra call is the font selection at the front. The check must be fatal, because the
  // range built next would otherwise run past the end.
  ASSERT_GE(calls.size(), expected.size() + 1);
  // Compares the calls after the font selection. The button's later ones, such as putting the old
  // pen back, are left out of the comparison.
  EXPECT_EQ(std::vector<std::wstring>(calls.begin() + 1, calls.begin() + 1 + static_cast<long>(expected.size())),
            expected);
}

TEST_F(Framework, NotificationsAreReflectedToTheControl) {
  CTestDialog dlg;
  std::vector<std::wstring> linkPaint;
  int spinPos = 0;
  dlg.onOK = [&](CTestDialog& d) {
    // Read from inside the callback, because the link's window handle is no longer valid once the
    // dialog has closed.
    linkPaint = sb::ui::LastPaint(d.link.m_hWnd);
    spinPos = d.spin.GetPos();
  };
  EXPECT_EQ(Run(dlg, {L"~click 150", L"~spin 121 +2", L"~spin 121 -1", L"~ok"}), IDOK);
  EXPECT_EQ(dlg.link.clicks, 1);
  // The control handled its click: the parent's entry for it did not run.
  EXPECT_EQ(std::find(dlg.events.begin(), dlg.events.end(), L"parent saw the link click"), dlg.events.end());
  // "+2" arrives as two steps of one. The first sees 500 and the second 501; each time the handler
  // puts 500 back before the step is added. The final -1 sees 501 and leaves 500-1=499.
  EXPECT_EQ(dlg.spin.deltas, (std::vector<std::pair<int, int>>{{500, 1}, {501, 1}, {501, -1}}));
  EXPECT_EQ(spinPos, 499);
  EXPECT_NE(std::find(linkPaint.begin(), linkPaint.end(), L"SetTextColor 0xEE0000"), linkPaint.end());
  EXPECT_NE(std::find(linkPaint.begin(), linkPaint.end(), L"SetBkMode transparent"), linkPaint.end());
}

TEST_F(Framework, TooltipSeesRelayedMessages) {
  CTestDialog dlg;
  std::wstring shownAtOK;
  dlg.onOK = [&](CTestDialog& d) {
    shownAtOK = d.tip.GetShownText();
    EXPECT_EQ(d.tip.GetMaxTipWidth(), 200);
    EXPECT_EQ(d.tip.GetToolCount(), 1);
  };
  // The right click puts the pointer on the list, which brings up the tip recorded in the first
  // event. The click on 110 then moves it away, so the text is empty by the time of OK.
  EXPECT_EQ(Run(dlg, {L"~rclick 130", L"~menu 0", L"~click 110", L"~ok"}), IDOK);
  EXPECT_EQ(dlg.events.front(), L"tip Press right mouse button for more options.");
  EXPECT_EQ(shownAtOK, L"");  // the pointer moved off the list
}

// A source with no line until the timer has fired three times.
class AfterTicks : public sb::ui::ActionSource {
 public:
  // Keeps a reference, not a copy, so that it sees the timer's later counts. The counter has to
  // outlive the source.
  explicit AfterTicks(const int& ticks) : ticks_(ticks) {}
  // Wait tells the modal loop that there is nothing to read yet, so it must go on handling
  // messages. Take does nothing, so ~cancel is offered again on each later call.
  Kind Peek(std::wstring& line) override {
    if (ticks_ < 3) return Kind::Wait;
    line = L"~cancel";
    return Kind::Line;
  }
  void Take() override {}
  void Print(const std::wstring&) override {}

 private:
  const int& ticks_;
};

// A global because a timer callback is handed no pointer of the caller's. The test resets it
// before it starts the timer.
int g_ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

TEST_F(Framework, ModalLoopKeepsAThreadTimerFiring) {
  g_ticks = 0;
  // Without a window the timer belongs to the thread, and its callback runs only when a message
  // loop dispatches the tick. If the dialog's loop stopped doing so while waiting for input, the
  // count would not reach 3 and the dialog would not close.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, &CountTick);
  ASSERT_NE(timer, 0u);
  sb::ui::SetBackend(sb::ui::MakeScriptedBackend(std::make_shared<AfterTicks>(g_ticks)));
  CTestDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Uses the id SetTimer returned, since the id passed in is ignored for a timer without a window.
  KillTimer(nullptr, timer);
  EXPECT_GE(g_ticks, 3);
}

TEST_F(Framework, ScriptDrivesFileDialogsAnswersAndTheEnterRule) {
  sb::test::TempDir dir;
  std::wstring base = (dir.path() / "out").wstring();
  { std::ofstream((dir.path() / "old.ini")); }
  std::wstring old = (dir.path() / "old.ini").wstring();
  CTestDialog dlg;
  // Five saves: a new name, ~file without a name (cancel), no ~file at all since another click
  // follows (cancel), then the existing file refused with IDNO and accepted with IDYES. The stray
  // ~answer IDOK only draws a note, F1 reaches OnHelpInfo, and "sbond" closes the dialog.
  INT_PTR result = Run(dlg, {L"~click 160", L"~file " + base, L"~click 160", L"~file", L"~click 160",
                             L"~click 160", L"~file " + old, L"~answer IDNO", L"~click 160", L"~file " + old,
                             L"~answer IDYES", L"~answer IDOK", L"~key F1", L"sbond", L"next"});
  EXPECT_EQ(result, IDOK);  // the line "sbond" closed it as Enter does
  std::vector<std::wstring> saves;
  for (auto& e : dlg.events)
    if (e.rfind(L"save", 0) == 0) saves.push_back(e);
  EXPECT_EQ(saves, (std::vector<std::wstring>{L"saved " + base + L".ini", L"save cancelled", L"save cancelled",
                                              L"save cancelled", L"saved " + old}));
  EXPECT_TRUE(Printed(L"[Save As] old.ini already exists.\nDo you want to replace it?"));
  EXPECT_TRUE(Printed(L"Dialog: no message box is open for ~answer IDOK"));
  EXPECT_NE(std::find(dlg.events.begin(), dlg.events.end(), L"help 160"), dlg.events.end());
  // The line that closed the dialog is left for the command line.
  std::wstring next;
  // Peek shows the line without taking it, so this proves that the dialog did not swallow "sbond".
  ASSERT_EQ(source_->Peek(next), sb::ui::ActionSource::Kind::Line);
  EXPECT_EQ(next, L"sbond");
}

TEST_F(Framework, ConsoleShowsTheDialogMenusAndFileDialogsAndAsksEachBoxForItsAnswer) {
  sb::test::TempDir dir;
  { std::ofstream((dir.path() / "old.ini")); }
  std::wstring old = (dir.path() / "old.ini").wstring();
  CTestDialog dlg;
  // The "~" may be left out at the console; an empty line is Enter.
  INT_PTR result = Run(dlg, {L"rclick 130", L"menu 32774", L"click 160", L"file " + old, L"maybe", L"answer IDYES",
                             L"bogus", L""},
                       /*console=*/true);
  EXPECT_EQ(result, IDOK);
  // A match at position 0 means that the dialog was listed before anything else was printed,
  // without a ~show.
  EXPECT_EQ(output.rfind(L"dialog 200 \"Framework test\"\n  100 radio \"Alpha\" enabled", 0), 0u) << sb::ToUtf8(output);
  EXPECT_TRUE(
      Printed(L"menu: 32773=\"Select all\" 32774=\"Invert\" 32777[x]=\"All blocks\" 32779=\"Grayed\"(grayed)\n"))
      << sb::ToUtf8(output);
  EXPECT_TRUE(Printed(L"Save file (Settings (*.ini)|*.ini||): a path, Enter for \"settings\", or cancel\n"));
  // The box is shown with its kind before it is answered, and waits for a
  // real answer.
  EXPECT_TRUE(Printed(L"[Save As] (warning) old.ini already exists.\nDo you want to replace it?\n"
                      L"Dialog: the box waits for Yes/No\n"))
      << sb::ToUtf8(output);
  EXPECT_TRUE(Printed(L"Dialog: unknown action ~bogus (help lists the actions)\n"));
  EXPECT_NE(std::find(dlg.events.begin(), dlg.events.end(), L"menu 32774"), dlg.events.end());
  EXPECT_NE(std::find(dlg.events.begin(), dlg.events.end(), L"saved " + old), dlg.events.end());
}

// The events of the menus and file dialogs a run went through.
std::vector<std::wstring> MenuAndFileEvents(const CTestDialog& dlg) {
  // Keeps the order of events and drops the rest, such as the tip text noted at each right click,
  // so that the tests can compare whole lists.
  std::vector<std::wstring> events;
  for (auto& e : dlg.events)
    if (e.rfind(L"menu ", 0) == 0 || e.rfind(L"save", 0) == 0) events.push_back(e);
  return events;
}

// A current folder in which the name the file dialog suggests exists, so
// that taking it asks whether to replace the file.
class InFolderWithSettings {
 public:
  // Remembers the old folder before switching. settings.ini matches the suggested name "settings"
  // in OnSave with the default extension added.
  InFolderWithSettings() : before_(std::filesystem::current_path()) {
    std::ofstream(dir_.path() / "settings.ini");
    std::filesystem::current_path(dir_.path());
  }
  // The body runs before the members are destroyed, so the temporary folder is no longer the
  // current one when dir_ is removed.
  ~InFolderWithSettings() { std::filesystem::current_path(before_); }
  std::wstring Suggested() const { return (dir_.path() / "settings.ini").wstring(); }

 private:
  sb::test::TempDir dir_;
  std::filesystem::path before_;
};

TEST_F(Framework, AtTheConsoleAMenuOrFilePromptTakesTheLineItIsGiven) {
  InFolderWithSettings folder;
  const std::wstring suggested = folder.Suggested();
  // Has no extension; the saved name is expected to end in .ini.
  const std::wstring typed = (std::filesystem::current_path() / "typed").wstring();
  CTestDialog dlg;
  // Enter closes only the menu, or takes the suggested name; an id alone,
  // a bare path, cancel (Esc), actions and answers in any case.
  INT_PTR result = Run(dlg, {L"rclick 130", L"", L"RClick 130", L"32774", L"click 160", L"", L"answer y",
                             L"click 160", L"cancel", L"click 160", typed, L"help", L"Select 130 1 2", L"OK"},
                       /*console=*/true);
  EXPECT_EQ(result, IDOK) << sb::ToUtf8(output);
  EXPECT_EQ(MenuAndFileEvents(dlg), (std::vector<std::wstring>{L"menu 0", L"menu 32774", L"saved " + suggested,
                                                               L"save cancelled", L"saved " + typed + L".ini"}))
      << sb::ToUtf8(output);
  EXPECT_TRUE(Printed(L"  select ID [I]...")) << sb::ToUtf8(output);
  // Notes about refused lines begin with "Dialog: ", so their absence shows that each line was
  // understood. The search is case sensitive, so the listing's own "dialog 200" does not count.
  EXPECT_FALSE(Printed(L"Dialog: ")) << sb::ToUtf8(output);
  // The items with the indices select takes, the list's tip, and the dialog
  // shown again after the selection changed it.
  EXPECT_TRUE(Printed(L"130 listview \"\" enabled items: 0[ ]A 1[ ]B 2[ ]C 3[ ]D\n"
                      L"    tip \"Press right mouse button for more options.\"\n"));
  EXPECT_TRUE(Printed(L"130 listview \"\" enabled focused items: 0[ ]A 1[x]B 2[x]C 3[ ]D")) << sb::ToUtf8(output);
}

TEST_F(Framework, AScriptsMenuAndFilePromptsTakeEmptyLinesIdsAndActionsInAnyCase) {
  InFolderWithSettings folder;
  const std::wstring suggested = folder.Suggested();
  CTestDialog dlg;
  // The same prompts with the "~" and mixed case. The final menu is given ~Show, which is not a
  // choice: it closes with 0 and the dialog carries out the line.
  INT_PTR result = Run(dlg, {L"~rclick 130", L"", L"~RCLICK 130", L"~32774", L"~Click 160", L"", L"~Answer YES",
                             L"~rclick 130", L"~Show", L"~OK"});
  EXPECT_EQ(result, IDOK) << sb::ToUtf8(output);
  // The last menu met another action: it closed, and the dialog took the line.
  EXPECT_EQ(MenuAndFileEvents(dlg),
            (std::vector<std::wstring>{L"menu 0", L"menu 32774", L"saved " + suggested, L"menu 0"}));
  EXPECT_TRUE(Printed(L"dialog 200 \"Framework test\"\n"));
  EXPECT_FALSE(Printed(L"Dialog: ")) << sb::ToUtf8(output);
}

TEST_F(Framework, TabbedDialogPagesReuseIdsAndValidateOnOK) {
  CTabbedDialog dlg;
  // The first ~ok comes while the second page is shown and is refused all the same, because the
  // first page still holds 300 and its limit is 256. After 200 is typed there, the second ~ok
  // closes the dialog.
  INT_PTR result = Run(dlg, {L"~show", L"~text 1005 300", L"~tab 1", L"~text 1005 abc", L"~check 1006 1", L"~show",
                             L"~ok", L"~tab 0", L"~text 1005 200", L"~key F1", L"~ok"});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.first.value, 200);
  EXPECT_EQ(dlg.second.text, L"abc");
  EXPECT_EQ(dlg.second.check, 1);
  // Both pages have a 1006, and only the one on the page shown at the time was checked.
  EXPECT_EQ(dlg.first.check, 0);
  EXPECT_EQ(dlg.helps, 1);  // F1 on a page's control reaches the main dialog
  EXPECT_EQ(dlg.selChanges, (std::vector<int>{1, 0}));
  EXPECT_TRUE(Printed(L"tabs: *\"First page\" \"Second page\"")) << sb::ToUtf8(output);
  EXPECT_TRUE(Printed(L"page 202 \"\"\n    1005 edit \"abc\""));
  EXPECT_TRUE(Printed(L"Please enter an integer between 1 and 256."));
  EXPECT_EQ(dlg.GetExStyle(), 0u);
}

TEST_F(Framework, NamesGivenForATemplateStandForItsIdsInAnyCaseAndNumbersStillWork) {
  // The pages reuse 1005 and 1006 for different things: each has names of
  // its own, and only the shown page's count.
  const sb::ui::ResourceName first[] = {{L"Amount", 1005}, {L"One", 1006}};
  const sb::ui::ResourceName second[] = {{L"Note", 1005}, {L"Two", 1006}};
  const sb::ui::ResourceName context[] = {{L"Invert", 32774}};
  // Names are registered per module and template, so one id can be called Amount on page 201 and
  // Note on page 202.
  sb::ui::NameDialogControls(module_, 201, first);
  sb::ui::NameDialogControls(module_, 202, second);
  sb::ui::NameMenuCommands(module_, 300, context);
  CTabbedDialog tabbed;
  // The first "~check Two 1" fails because page 201 is showing and the name belongs to 202; after
  // ~tab 1 it works. The last check uses the number 1006, which means One on the first page.
  EXPECT_EQ(Run(tabbed, {L"~text amount 200", L"~check Two 1", L"~tab 1", L"~text NOTE abc", L"~check two 1", L"~tab 0",
                         L"~check 1006 1", L"~ok"}),
            IDOK);
  EXPECT_EQ(tabbed.first.value, 200);
  EXPECT_EQ(tabbed.first.check, 1);
  EXPECT_EQ(tabbed.second.text, L"abc");
  EXPECT_EQ(tabbed.second.check, 1);
  EXPECT_TRUE(Printed(L"Dialog: no control Two\n")) << sb::ToUtf8(output);

  CTestDialog dlg;
  output.clear();
  EXPECT_EQ(Run(dlg, {L"~rclick 130", L"~menu invert", L"~rclick 130", L"~menu Nothing", L"~ok"}), IDOK);
  std::vector<std::wstring> menus;
  for (auto& e : dlg.events)
    if (e.rfind(L"menu ", 0) == 0) menus.push_back(e);
  EXPECT_EQ(menus, (std::vector<std::wstring>{L"menu 32774", L"menu 0"}));
  // The note gives the name in lower case although the script wrote "Nothing". The menu closes
  // without a choice, hence the second "menu 0".
  EXPECT_TRUE(Printed(L"the menu has no command nothing")) << sb::ToUtf8(output);

  // At the console a control's name is typed as its id is, and the menu
  // takes a command's name alone.
  const sb::ui::ResourceName main[] = {{L"List", 130}};
  sb::ui::NameDialogControls(module_, 200, main);
  CTestDialog typed;
  output.clear();
  EXPECT_EQ(Run(typed, {L"rclick list", L"INVERT", L"ok"}, /*console=*/true), IDOK);
  EXPECT_EQ(MenuAndFileEvents(typed), (std::vector<std::wstring>{L"menu 32774"})) << sb::ToUtf8(output);

  // Names go with their module.
  sb::ui::ForgetResourceNames(module_);
  // The same template as before, but its names are forgotten: "Amount" is now unknown, and ~cancel
  // ends the dialog.
  CTabbedDialog again;
  output.clear();
  EXPECT_EQ(Run(again, {L"~text Amount 7", L"~cancel"}), IDCANCEL);
  EXPECT_TRUE(Printed(L"Dialog: no control Amount\n")) << sb::ToUtf8(output);
}

TEST_F(Framework, ANestedModalDialogDisablesItsOwnerAndGivesTheFocusBack) {
  CTestDialog outer;
  bool ownerDisabled = false, ownerEnabledAfter = false;
  CWnd* innerOwner = nullptr;
  int focusAfter = 0, innerFocus = 0;
  outer.onOK = [&](CTestDialog& o) {
    // Opened from inside the outer dialog's OK, so two modal loops are nested. Both read the same
    // script: the first ~ok starts this dialog and the second closes it, after which the outer OK
    // goes on.
    CTestDialog inner(&o);
    inner.onOK = [&](CTestDialog& i) {
      ownerDisabled = !o.IsWindowEnabled();
      innerOwner = i.GetOwner();
      CWnd* focus = CWnd::GetFocus();
      // Gives -1 unless the focus is on a direct child of the inner dialog, so focus left in the
      // owner is not mistaken for a match.
      innerFocus = focus && focus->GetParent() == &i ? focus->GetDlgCtrlID() : -1;
    };
    EXPECT_EQ(inner.DoModal(), IDOK);
    ownerEnabledAfter = o.IsWindowEnabled() != FALSE;
    CWnd* focus = CWnd::GetFocus();
    // 120 is expected because ~text put the focus there before the inner dialog opened.
    focusAfter = focus ? focus->GetDlgCtrlID() : -1;
  };
  EXPECT_EQ(Run(outer, {L"~text 120 7", L"~ok", L"~ok"}), IDOK);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(innerOwner, &outer);
  EXPECT_TRUE(ownerEnabledAfter);
  EXPECT_EQ(innerFocus, 100);  // the inner dialog's first control had it meanwhile
  EXPECT_EQ(focusAfter, 120);
  EXPECT_EQ(outer.number, 7);
}

// Held in a global because the main window source is a plain function, which cannot carry the
// handle itself.
HWND g_hostWindow = nullptr;
HWND HostWindow() { return g_hostWindow; }

TEST_F(Framework, AWindowOutsideTheFrameworkOwnsADialogGivenItOrNamedAsTheMainWindow) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = L"FrameworkTestHostWindow";
  RegisterClassW(&wc);
  // A message-only window: it is never shown, but it is a real handle that the framework did not
  // create, which is the case under test.
  g_hostWindow = CreateWindowExW(0, wc.lpszClassName, L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(g_hostWindow, nullptr);
  CWnd* host = CWnd::FromHandle(g_hostWindow);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->GetSafeHwnd(), g_hostWindow);
  // Asking twice must give the same object, since the owners are compared below by address.
  EXPECT_EQ(CWnd::FromHandle(g_hostWindow), host);

  std::vector<CWnd*> owners, parents;
  // Shared by both dialogs, so the two lists end up with the explicit owner first and the one
  // found through the main window source second.
  auto record = [&](CTestDialog& d) {
    owners.push_back(d.GetOwner());
    parents.push_back(d.GetParent());
  };
  CTestDialog given(host);
  given.onOK = record;
  EXPECT_EQ(Run(given, {L"~ok"}), IDOK);
  sb::ui::SetMainWindowSource(&HostWindow);
  CTestDialog named;
  named.onOK = record;
  EXPECT_EQ(Run(named, {L"~ok"}), IDOK);
  // The source is global state; without the reset, a later dialog that names no parent would be
  // given this window.
  sb::ui::SetMainWindowSource(nullptr);
  EXPECT_EQ(owners, (std::vector<CWnd*>{host, host}));
  EXPECT_EQ(parents, owners);

  ::DestroyWindow(g_hostWindow);
  // The wrapper must go with its window. A lookup that still found it would hand out an object for
  // a dead handle.
  EXPECT_EQ(CWnd::FromHandle(g_hostWindow), nullptr);
  g_hostWindow = nullptr;
}

TEST_F(Framework, HeadlessBackendCancelsAndAMissingTemplateFails) {
  CTestDialog dlg;
  // No Run here, so no backend is set: the dialog ends at once as cancelled instead of waiting. A
  // template that does not exist is told apart from that by -1.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  CDialog missing(999);
  EXPECT_EQ(missing.DoModal(), -1);
}

}  // namespace

namespace {

TEST(Cursors, TheHandCursorComesFromWinhlp32InTheWindowsFolder) {
  wchar_t folder[1024];
  UINT n = GetWindowsDirectoryW(folder, 1024);
  ASSERT_GT(n, 0u);
  // The returned length leaves out the terminating null, so it is the exact length of the folder's
  // name.
  std::wstring path = std::wstring(folder, n) + L"/winhlp32.exe";
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  HCURSOR hand = LoadCursorW(module, MAKEINTRESOURCEW(106));
  ASSERT_NE(hand, nullptr);
  HCURSOR copy = CopyCursor(hand);
  EXPECT_NE(copy, nullptr);
  // An id the file does not have must give null, not some other cursor.
  EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(107)), nullptr);
  // From here on only the copy is used: it has to stay usable after the module it was made from
  // has been released.
  FreeLibrary(module);
  // SetCursor returns the cursor it replaces; null shows that none was set before.
  EXPECT_EQ(SetCursor(copy), nullptr);
  EXPECT_EQ(GetCursor(), copy);
  EXPECT_TRUE(DestroyCursor(copy));
  // Destroying the cursor in use must also clear it as the current one, so that no dead handle is
  // returned.
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
}

}  // namespace
