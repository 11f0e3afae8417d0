// The mouse, capture, cursors, timers and the default handling of a
// message, on the framework's test dialog (template 200) opened modeless so
// a test can point at its controls by hand.
#include <gtest/gtest.h>

#include <chrono>

#include "base/text.h"
#include "testsupport/temp_home.h"
#include "framework/afxwin.h"
#include "framework/pointer.h"

namespace {

// A static that behaves as a link does: it marks the pointer as over it and
// holds the mouse until a move outside, shows its own cursor, and hands
// every message it handles on to the default handling.
class CHoverLink : public CStatic {
 public:
  bool over = false;
  HCURSOR cursor = nullptr;
  std::vector<CPoint> moves;
  std::vector<UINT_PTR> ticks;
  std::vector<HWND> captureChanges;
  int helps = 0;

  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (!cursor) return CStatic::OnSetCursor(wnd, hitTest, message);
    ::SetCursor(cursor);
    return TRUE;
  }
  void OnMouseMove(UINT flags, CPoint point) {
    CStatic::OnMouseMove(flags, point);
    moves.push_back(point);
    CRect client;
    GetClientRect(&client);
    if (!over) {
      over = true;
      RedrawWindow();
      SetCapture();
    } else if (!client.PtInRect(point)) {
      over = false;
      ReleaseCapture();
      RedrawWindow();
    }
  }
  BOOL OnHelpInfo(HELPINFO* info) {
    ++helps;
    // A message sent meanwhile must not become the one Default hands on.
    GetWindowTextLength();
    SendMessage(WM_GETTEXTLENGTH);
    return CStatic::OnHelpInfo(info);
  }
  void OnTimer(UINT_PTR id) {
    ticks.push_back(id);
    CStatic::OnTimer(id);
  }
  void OnLButtonDown(UINT flags, CPoint point) { CStatic::OnLButtonDown(flags, point); }
  LRESULT OnCaptureChanged(WPARAM, LPARAM lParam) {
    captureChanges.push_back(reinterpret_cast<HWND>(lParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHoverLink, CStatic)
  ON_WM_SETCURSOR()
  ON_WM_MOUSEMOVE()
  ON_WM_HELPINFO()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

// Records the mouse messages and capture changes a control gets.
class CMouseRecorder : public CWnd {
 public:
  std::vector<CPoint> moves, downs;
  std::vector<HWND> captureChanges;
  void OnMouseMove(UINT, CPoint point) { moves.push_back(point); }
  void OnLButtonDown(UINT flags, CPoint point) {
    downs.push_back(point);
    CWnd::OnLButtonDown(flags, point);
  }
  LRESULT OnCaptureChanged(WPARAM, LPARAM lParam) {
    captureChanges.push_back(reinterpret_cast<HWND>(lParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMouseRecorder, CWnd)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

// Template 200 in pixels (7x16 text metric: x * 7 / 4, y * 2): the link 150
// lies at 297,140..385,160, the edit 120 at 140,40..210,64, the plain
// static 170 at 297,180..385,200, the list 130 at 12,100..274,260.
class CPointerDialog : public CDialog {
 public:
  CPointerDialog() : CDialog(200) {}
  CHoverLink link;
  CMouseRecorder edit, label;
  bool bindRecorders = false;
  std::vector<int> helpIds;
  int linkClicks = 0;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 150, link);
    if (bindRecorders) {
      DDX_Control(dx, 120, edit);
      DDX_Control(dx, 170, label);
    }
  }
  BOOL OnHelpInfo(HELPINFO* info) {
    helpIds.push_back(info->iCtrlId);
    return TRUE;
  }
  void OnLinkClicked() { ++linkClicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPointerDialog, CDialog)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(150, OnLinkClicked)
END_MESSAGE_MAP()

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW((sb::test::BuildBin() / "sbuitest_res.dll").wstring().c_str());
    ASSERT_NE(module_, nullptr);
    AfxSetResourceHandle(module_);
    sb::ui::MovePointerAway();
  }
  void TearDown() override {
    ReleaseCapture();
    SetCursor(nullptr);
    sb::ui::SetBackend(nullptr);
    AfxSetResourceHandle(nullptr);
    if (module_) FreeLibrary(module_);
  }
  static POINT Cursor() {
    POINT p{};
    GetCursorPos(&p);
    return p;
  }
  HMODULE module_ = nullptr;
};

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST_F(Pointer, HoveringCapturesTheLinkUntilAMoveOutsideAndTheCursorFollows) {
  CPointerDialog dlg;
  ASSERT_TRUE(dlg.Create(200));
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
  dlg.link.cursor = hand;
  CWnd* edit = dlg.GetDlgItem(120);
  ASSERT_NE(edit, nullptr);

  sb::ui::MovePointerOver(dlg.link.m_hWnd);
  EXPECT_TRUE(Same(Cursor(), POINT{341, 150}));
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(CWnd::GetCapture(), &dlg.link);
  ASSERT_EQ(dlg.link.moves.size(), 1u);
  EXPECT_TRUE(Same(dlg.link.moves[0], POINT{44, 10}));  // client coordinates
  EXPECT_FALSE(sb::ui::LastPaint(dlg.link.m_hWnd).empty());  // repainted at once

  // Within the link: still its, still captured.
  sb::ui::MovePointer(POINT{300, 141});
  EXPECT_TRUE(Same(dlg.link.moves.back(), POINT{3, 1}));
  EXPECT_EQ(CWnd::GetCapture(), &dlg.link);

  // Onto the edit: the captured link hears the move outside itself and lets
  // go; the edit gets the move that follows and shows the arrow.
  sb::ui::MovePointerOver(edit->m_hWnd);
  ASSERT_EQ(dlg.link.moves.size(), 3u);
  EXPECT_TRUE(Same(dlg.link.moves.back(), POINT{175 - 297, 52 - 140}));
  EXPECT_FALSE(dlg.link.over);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(dlg.link.captureChanges, (std::vector<HWND>{nullptr}));
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(sb::ui::PointerWindow(), edit->m_hWnd);

  // Off the dialog: no window hears it, as nothing holds the mouse.
  sb::ui::MovePointerAway();
  EXPECT_EQ(dlg.link.moves.size(), 3u);
  EXPECT_EQ(sb::ui::PointerWindow(), nullptr);
}

TEST_F(Pointer, HitTestingPassesThroughPlainStaticsAndDisabledOrHiddenControls) {
  CPointerDialog dlg;
  ASSERT_TRUE(dlg.Create(200));
  CWnd* edit = dlg.GetDlgItem(120);
  CWnd* label = dlg.GetDlgItem(170);
  ASSERT_TRUE(edit && label);

  EXPECT_EQ(CWnd::WindowFromPoint(POINT{341, 150}), &dlg.link);  // SS_NOTIFY
  EXPECT_EQ(CWnd::WindowFromPoint(POINT{341, 190}), &dlg);       // a plain static
  EXPECT_EQ(CWnd::WindowFromPoint(POINT{175, 52}), edit);
  EXPECT_EQ(CWnd::WindowFromPoint(POINT{-5, -5}), nullptr);
  edit->EnableWindow(FALSE);
  EXPECT_EQ(CWnd::WindowFromPoint(POINT{175, 52}), &dlg);
  dlg.link.ShowWindow(SW_HIDE);
  EXPECT_EQ(CWnd::WindowFromPoint(POINT{341, 150}), &dlg);

  // Among the children only; hidden, disabled and see-through ones too
  // unless the flags pass over them.
  EXPECT_EQ(dlg.ChildWindowFromPoint(POINT{341, 190}), label);
  EXPECT_EQ(dlg.ChildWindowFromPoint(POINT{341, 190}, CWP_SKIPTRANSPARENT), &dlg);
  EXPECT_EQ(dlg.ChildWindowFromPoint(POINT{341, 150}), &dlg.link);
  EXPECT_EQ(dlg.ChildWindowFromPoint(POINT{341, 150}, CWP_SKIPINVISIBLE), &dlg);
  EXPECT_EQ(dlg.ChildWindowFromPoint(POINT{175, 52}, CWP_SKIPDISABLED), &dlg);
  EXPECT_EQ(dlg.ChildWindowFromPoint(POINT{5000, 5}), nullptr);

  // A disabled control's input goes to its parent.
  sb::ui::MovePointerOver(edit->m_hWnd);
  EXPECT_EQ(sb::ui::PointerWindow(), dlg.m_hWnd);
  sb::ui::MovePointer(POINT{341, 190});
  EXPECT_EQ(sb::ui::PointerWindow(), dlg.m_hWnd);
}

TEST_F(Pointer, ScreenAndClientCoordinatesFollowAMovedDialog) {
  CPointerDialog dlg;
  ASSERT_TRUE(dlg.Create(200));
  dlg.MoveWindow(100, 50, 420, 400);
  CRect rect;
  dlg.link.GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(397, 190, 485, 210));
  dlg.ScreenToClient(&rect);
  EXPECT_EQ(rect, CRect(297, 140, 385, 160));
  POINT p{400, 195};
  dlg.link.ScreenToClient(&p);
  EXPECT_TRUE(Same(p, POINT{3, 5}));
  dlg.link.ClientToScreen(&p);
  EXPECT_TRUE(Same(p, POINT{400, 195}));
  CRect client;
  dlg.link.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 88, 20));

  sb::ui::MovePointerOver(dlg.link.m_hWnd);
  EXPECT_TRUE(Same(Cursor(), POINT{441, 200}));
  ASSERT_FALSE(dlg.link.moves.empty());
  EXPECT_TRUE(Same(dlg.link.moves.back(), POINT{44, 10}));
  EXPECT_EQ(CWnd::WindowFromPoint(POINT{441, 200}), &dlg.link);
}

TEST_F(Pointer, CaptureRoutesEveryMouseMessageToTheCapturingWindow) {
  CPointerDialog dlg;
  dlg.bindRecorders = true;
  ASSERT_TRUE(dlg.Create(200));
  CWnd* list = dlg.GetDlgItem(130);
  ASSERT_NE(list, nullptr);

  EXPECT_EQ(dlg.edit.SetCapture(), nullptr);
  EXPECT_EQ(GetCapture(), dlg.edit.m_hWnd);
  sb::ui::MovePointerOver(list->m_hWnd);
  ASSERT_EQ(dlg.edit.moves.size(), 1u);
  EXPECT_TRUE(Same(dlg.edit.moves[0], POINT{143 - 140, 180 - 40}));  // the list's middle, in the edit's terms
  sb::ui::PressButton(WM_LBUTTONDOWN);
  ASSERT_EQ(dlg.edit.downs.size(), 1u);
  EXPECT_EQ(CWnd::GetFocus(), &dlg.edit);  // the default handling of the press

  // Another window takes the capture: the first is told who has it now.
  EXPECT_EQ(dlg.label.SetCapture(), &dlg.edit);
  EXPECT_EQ(dlg.edit.captureChanges, (std::vector<HWND>{dlg.label.m_hWnd}));
  sb::ui::MovePointer(POINT{175, 52});  // over the edit, yet the label's
  EXPECT_EQ(dlg.edit.moves.size(), 1u);
  ASSERT_EQ(dlg.label.moves.size(), 1u);
  EXPECT_TRUE(Same(dlg.label.moves[0], POINT{175 - 297, 52 - 180}));

  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(dlg.label.captureChanges, (std::vector<HWND>{nullptr}));
  sb::ui::MovePointer(POINT{175, 53});
  EXPECT_EQ(dlg.edit.moves.size(), 2u);
  EXPECT_EQ(dlg.label.moves.size(), 1u);

  // A window that goes takes its capture with it.
  dlg.label.SetCapture();
  dlg.label.DestroyWindow();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(Pointer, BaseHandlersHandTheCurrentMessageToTheDefaultProcedure) {
  CPointerDialog dlg;
  ASSERT_TRUE(dlg.Create(200));
  EXPECT_EQ(dlg.link.Default(), 0);  // no message is being handled

  // WM_HELP: the link's handler goes on to the default, which hands the
  // message to the parent.
  HELPINFO info{};
  info.cbSize = sizeof(info);
  info.iCtrlId = 150;
  EXPECT_EQ(dlg.link.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
  EXPECT_EQ(dlg.link.helps, 1);
  EXPECT_EQ(dlg.helpIds, (std::vector<int>{150}));

  // A press on a notifying static: its default reports the click at once.
  sb::ui::MovePointerOver(dlg.link.m_hWnd);
  sb::ui::PressButton(WM_LBUTTONDOWN);
  EXPECT_EQ(dlg.linkClicks, 1);
  sb::ui::PressButton(WM_LBUTTONUP);
  EXPECT_EQ(dlg.linkClicks, 1);

  // Timers: a tick by hand, then the window's own timer from the queue.
  ASSERT_NE(dlg.link.SetTimer(7, 10), 0u);
  sb::ui::TickTimer(dlg.link.m_hWnd, 7);
  EXPECT_EQ(dlg.link.ticks, (std::vector<UINT_PTR>{7}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dlg.link.ticks.size() < 2 && std::chrono::steady_clock::now() < deadline)
    sb::ui::ServeMessages(std::chrono::milliseconds(20));
  ASSERT_GE(dlg.link.ticks.size(), 2u);
  EXPECT_EQ(dlg.link.ticks[1], 7u);
  EXPECT_TRUE(dlg.link.KillTimer(7));
  EXPECT_FALSE(dlg.link.KillTimer(7));
}

TEST_F(Pointer, AnUnderlinedFontIsKeptPaintedWithAndMeasuredThroughAClientContext) {
  CFont underlined;
  CPointerDialog dlg;
  ASSERT_TRUE(dlg.Create(200));
  ASSERT_NE(dlg.link.GetFont(), nullptr);
  LOGFONTW lf{};
  ASSERT_TRUE(dlg.link.GetFont()->GetLogFont(&lf));
  EXPECT_EQ(lf.lfUnderline, 0);
  EXPECT_EQ(std::wstring(lf.lfFaceName), L"MS Shell Dlg");
  lf.lfUnderline = TRUE;
  ASSERT_TRUE(underlined.CreateFontIndirect(&lf));
  dlg.link.SetFont(&underlined, TRUE);
  LOGFONTW back{};
  ASSERT_TRUE(dlg.link.GetFont()->GetLogFont(&back));
  EXPECT_EQ(back.lfUnderline, 1);
  EXPECT_EQ(back.lfHeight, lf.lfHeight);

  dlg.UpdateWindow();
  auto paint = sb::ui::LastPaint(dlg.link.m_hWnd);
  ASSERT_FALSE(paint.empty());
  EXPECT_EQ(paint.front(), L"SelectObject font \"MS Shell Dlg\" -8 underline");

  CDC* dc = dlg.link.GetDC();
  ASSERT_NE(dc, nullptr);
  dc->SelectObject(&underlined);
  CSize extent = dc->GetTextExtent(L"Link");
  EXPECT_EQ(extent.cx, 28);
  EXPECT_EQ(extent.cy, 16);
  EXPECT_EQ(dlg.ReleaseDC(dc), 0);  // not the dialog's
  EXPECT_EQ(dlg.link.ReleaseDC(dc), 1);
  EXPECT_EQ(dlg.link.ReleaseDC(dc), 0);
}

TEST_F(Pointer, ScriptHoversOverAControlAndAway) {
  std::wstring output;
  auto source = std::shared_ptr<sb::ui::ActionSource>(sb::ui::LinesSource(
      {L"~hover 150", L"~hover 999", L"~hover", L"~hover 150", L"~click 110", L"~ok"},
      [&](const std::wstring& text) { output += text; }));
  sb::ui::SetBackend(sb::ui::MakeScriptedBackend(source));
  CPointerDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Over, away (a move outside releases it), over again, then the click on
  // the check box moves the pointer off the link once more.
  ASSERT_EQ(dlg.link.moves.size(), 4u);
  EXPECT_TRUE(Same(dlg.link.moves[0], POINT{44, 10}));
  EXPECT_LT(dlg.link.moves[1].x, 0);
  EXPECT_TRUE(Same(dlg.link.moves[2], POINT{44, 10}));
  EXPECT_FALSE(dlg.link.over);
  EXPECT_NE(output.find(L"Dialog: no control 999"), std::wstring::npos) << sb::ToUtf8(output);
}

}  // namespace
