// The hyperlink: binding, fitting, colours, hovering, cursor and click.
#include "ui/hyper_link.h"

#include "base/text.h"
#include "controls_fixture.h"
#include "framework/pointer.h"

namespace {

using ctltest::ControlsTest;
using ctltest::Has;
using ctltest::Recorder;
using ctltest::ScopedEnv;
using ctltest::Windows;

// The .invalid top-level domain is reserved and never resolves, so this address leads nowhere even
// if it reaches a real browser.
const std::wstring kAddress = L"https://sheetbond.example.invalid/help";
// COLORREF keeps red in the lowest byte: 0xD77800 is blue 0xD7, green 0x78 and red 0, the same as
// RGB(0, 120, 215).
constexpr COLORREF kHighlight = 0xD77800;  // this platform's COLOR_HIGHLIGHT

// The tooltip is the link's own; the tests look at it through this.
class CTestLink : public CHyperLink {
 public:
  // Asks for tool 1 of the link's own window, the pair under which the link's tip must be
  // registered for these tests to find it.
  std::wstring TipText() {
    std::wstring text;
    toolTip_.GetText(text, this, 1);
    return text;
  }
  // Handed out by reference so that a test can ask for the tip being shown at a given moment, as
  // CLinkDialog does during a click.
  CToolTipCtrl& Tip() { return toolTip_; }
};

// The calls of a fresh paint of the window.
std::vector<std::wstring> Paint(CWnd& wnd) {
  // The forced repaint comes first; without it LastPaint would report an earlier paint, made
  // before the state under test was set.
  wnd.RedrawWindow();
  return sb::ui::LastPaint(wnd.m_hWnd);
}

std::wstring Colour(COLORREF c) {
  wchar_t text[32];
  // The number is the raw COLORREF, blue byte first: RGB(0, 0, 238) becomes "SetTextColor
  // 0xEE0000" and RGB(85, 26, 139) becomes "SetTextColor 0x8B1A55".
  swprintf(text, 32, L"SetTextColor 0x%06X", static_cast<unsigned>(c));
  return text;
}

TEST(HyperLinkBinding, TakesTheAddressAsTextOrTheTextAsAddress) {
  struct Case {
    std::wstring target, text, shownText, finalTarget;
  } cases[] = {
      {kAddress, L"", kAddress, kAddress},                 // empty text shows the address
      {L"", L"Sheetbond home", L"Sheetbond home", L"Sheetbond home"},  // no address: the text is it
      {kAddress, L"Home page", L"Home page", kAddress},    // both given: both kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sb::ToUtf8(c.text));
    Windows w;
    CTestLink link;
    // The address goes in before the window is bound, because binding is where a missing text or
    // address is filled in from the other one.
    if (!c.target.empty()) link.SetLinkTarget(c.target);
    // The static is created with plain SS_LEFT, so the SS_NOTIFY checked below can only have been
    // added by the binding. Without that style a static lets mouse messages fall through to its
    // parent.
    ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", c.text.c_str(), SS_LEFT, RECT{10, 10, 390, 30}, 5)));
    EXPECT_EQ(link.GetWindowText(), c.shownText);
    EXPECT_EQ(link.LinkTarget(), c.finalTarget);
    EXPECT_EQ(link.TipText(), c.finalTarget);
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
  }
}

TEST(HyperLinkBinding, UnderlinesWithALinkFontOfItsOwn) {
  Windows w;
  CHyperLink link;
  ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", L"Home", SS_LEFT, RECT{10, 10, 200, 30}, 5)));
  LOGFONTW font{};
  ASSERT_TRUE(link.GetFont() && link.GetFont()->GetLogFont(&font));
  EXPECT_EQ(font.lfUnderline, 1);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Shell Dlg");  // the default GUI font, as the window had none
  // The font is fetched again after the switch instead of being kept from before, since the link
  // may answer with another font object.
  link.SetUnderlined(false);
  ASSERT_TRUE(link.GetFont()->GetLogFont(&font));
  EXPECT_EQ(font.lfUnderline, 0);
  EXPECT_FALSE(link.GetUnderlined());
}

// Fixed metric: 7 pixels a character, 16 a line; "Sheetbond" is 63 x 16.
TEST(HyperLinkFit, KeepsTheEdgeOrMiddleItsAlignmentKeeps) {
  // An odd spare pixel stays in the window. Centring 63 in a width of 200 takes 137 / 2 = 68 off
  // each side and leaves 64. In the last case a height of 41 has 25 to spare, so 12 go off the top
  // and bottom and 17 stay, from 32 to 49.
  struct Case {
    const char* name;
    DWORD style;
    RECT before;
    RECT after;
  } cases[] = {
      {"left", SS_LEFT, {10, 20, 210, 40}, {10, 20, 73, 36}},
      {"right", SS_RIGHT, {10, 20, 210, 40}, {147, 20, 210, 36}},
      // 137 spare pixels: 68 off each side.
      {"centre", SS_CENTER, {10, 20, 210, 40}, {78, 20, 142, 36}},
      // 24 spare pixels in height: 12 off top and bottom.
      {"centre image", SS_CENTERIMAGE, {10, 20, 210, 60}, {10, 32, 73, 48}},
      {"right, centre image", SS_RIGHT | SS_CENTERIMAGE, {10, 20, 210, 61}, {147, 32, 210, 49}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Windows w;
    CHyperLink link;
    // Binding alone does the fitting; no other call is made before the rectangle is read.
    ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", L"Sheetbond", c.style, c.before, 5)));
    EXPECT_EQ(ctltest::Text(w.RectOf(link)), ctltest::Text(c.after));
  }
}

TEST(HyperLinkFit, RefitsToANewAddressUnlessFittingIsOff) {
  Windows w;
  CTestLink link;
  ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", L"", SS_RIGHT, RECT{10, 20, 390, 40}, 5)));
  // With empty text the width is 0, and SS_RIGHT keeps the right edge, so left and right both
  // become 390. The height is still one line, 16.
  EXPECT_EQ(ctltest::Text(w.RectOf(link)), ctltest::Text(CRect(390, 20, 390, 36)));  // nothing to show yet
  link.SetWindowText(L"Sheetbond");
  link.SetLinkTarget(kAddress);
  // The width comes from the nine characters of the text, 9 x 7 = 63, and not from the longer
  // address, which shows up in the tip alone.
  EXPECT_EQ(ctltest::Text(w.RectOf(link)), ctltest::Text(CRect(390 - 63, 20, 390, 36)));
  EXPECT_EQ(link.TipText(), kAddress);

  link.SetFitToText(false);
  link.SetWindowText(L"A much longer text");
  link.SetLinkTarget(L"https://other.example.invalid/");
  // Fitted, the 18 characters would need 126 pixels. With fitting off the old 63 stay, while the
  // tip still follows the new address.
  EXPECT_EQ(ctltest::Text(w.RectOf(link)), ctltest::Text(CRect(390 - 63, 20, 390, 36)));
  EXPECT_EQ(link.TipText(), L"https://other.example.invalid/");
}

TEST(HyperLinkLook, ColourFollowsHoverThenVisitedThenNormal) {
  Windows w;
  CHyperLink link;
  ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", L"Sheetbond", SS_LEFT, RECT{10, 20, 210, 40}, 5)));
  EXPECT_EQ(link.GetLinkColour(), RGB(0, 0, 238));
  EXPECT_EQ(link.GetVisitedColour(), RGB(85, 26, 139));
  EXPECT_EQ(link.GetHoverColour(), kHighlight);

  std::vector<std::wstring> normal = Paint(link);
  EXPECT_TRUE(Has(normal, Colour(RGB(0, 0, 238))));
  EXPECT_TRUE(Has(normal, L"SetBkMode transparent"));

  // The pointer comes over the link: painted at once in the hover colour,
  // the mouse captured until it leaves. The link sits at 10,20 of a window
  // at 0,0, fitted to 63 x 16.
  sb::ui::MovePointer(POINT{15, 25});
  // Reads the last paint without asking for one: calling Paint here would hide a link that fails
  // to repaint itself when hovering starts.
  EXPECT_TRUE(Has(sb::ui::LastPaint(link.m_hWnd), Colour(kHighlight)));
  EXPECT_EQ(CWnd::GetCapture(), &link);
  // The right and bottom edges are exclusive. The link covers x 10 to 72 and y 20 to 35, so 70,35
  // is inside and 73,25 is the first column outside.
  sb::ui::MovePointer(POINT{70, 35});  // still inside
  EXPECT_EQ(CWnd::GetCapture(), &link);
  sb::ui::MovePointer(POINT{73, 25});  // just outside: the captured link hears of it
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_TRUE(Has(sb::ui::LastPaint(link.m_hWnd), Colour(RGB(0, 0, 238))));

  link.SetVisitedState(true);
  EXPECT_TRUE(Has(Paint(link), Colour(RGB(85, 26, 139))));
  sb::ui::MovePointer(POINT{15, 25});
  EXPECT_TRUE(Has(sb::ui::LastPaint(link.m_hWnd), Colour(kHighlight)));  // hover wins over visited
  // Hovering has to end before the colours are changed below, or the hover colour would cover the
  // visited one in the next paint.
  sb::ui::MovePointerAway();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_TRUE(Has(sb::ui::LastPaint(link.m_hWnd), Colour(RGB(85, 26, 139))));

  // -1 stands for the highlight colour.
  link.SetLinkColours(RGB(1, 2, 3), RGB(4, 5, 6), static_cast<COLORREF>(-1));
  EXPECT_EQ(link.GetHoverColour(), kHighlight);
  // The link is still marked visited from above, so the second of the three new colours is the one
  // painted.
  EXPECT_TRUE(Has(Paint(link), Colour(RGB(4, 5, 6))));
  link.SetLinkColours(RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9));
  EXPECT_EQ(link.GetHoverColour(), RGB(7, 8, 9));
}

TEST(HyperLinkLook, ShowsAHandCursorOfItsOwn) {
  Windows w;
  CHyperLink link;
  ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", L"Sheetbond", SS_LEFT, RECT{10, 20, 210, 40}, 5)));
  HCURSOR hand = link.GetHandCursor();
  ASSERT_NE(hand, nullptr);  // cursor 106 of winhlp32.exe
  // Clears the current cursor, so that the hand found afterwards must have been set by the
  // WM_SETCURSOR handler. Its TRUE result tells Windows that the message needs no further
  // handling.
  SetCursor(nullptr);
  EXPECT_TRUE(
      link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), hand);
  sb::ui::MovePointer(POINT{300, 200});  // over the parent: the arrow
  EXPECT_NE(GetCursor(), hand);
  sb::ui::MovePointerOver(link.m_hWnd);
  EXPECT_EQ(GetCursor(), hand);
  sb::ui::MovePointerAway();

  // A cursor given by the caller is copied: the caller's stays theirs.
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  link.SetHandCursor(arrow);
  EXPECT_NE(link.GetHandCursor(), nullptr);
  // The handle must differ from the one passed in, which shows that the link holds a copy and the
  // caller keeps ownership of the original.
  EXPECT_NE(link.GetHandCursor(), arrow);
  link.SetHandCursor(nullptr);        // back to the hand
  EXPECT_NE(link.GetHandCursor(), nullptr);
  SetCursor(nullptr);
}

TEST_F(ControlsTest, ClickOpensTheAddressAndMarksTheLinkVisited) {
  Recorder recorder(dir_.path());
  const auto record = dir_.path() / "opened";
  // Program and record file are quoted one by one, so a blank in the temporary path does not split
  // either of them.
  ScopedEnv opener("SHEETBOND_OPENER", "\"" + recorder.program().string() + "\" \"" + record.string() + "\"");
  Windows w;
  CHyperLink link;
  link.SetLinkTarget(kAddress);
  ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", L"Home page", SS_LEFT, RECT{10, 20, 210, 40}, 5)));
  // Both halves of the click are sent at 5,5 in the link's own coordinates, inside its fitted 63 x
  // 16.
  link.SendMessage(WM_LBUTTONDOWN, 1, MAKELPARAM(5, 5));
  link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(link.GetVisitedState());
  EXPECT_TRUE(Has(Paint(link), Colour(RGB(85, 26, 139))));
  EXPECT_TRUE(Boxes().empty());
  // The opener runs as a process of its own and may write its record after the click has returned,
  // hence the wait. The visited mark needs none.
  auto args = Recorder::WaitFor(record);
  ASSERT_TRUE(args);
  // Comparing the whole argument list also proves that the address arrived in one piece and with
  // nothing added.
  EXPECT_EQ(*args, std::vector<std::string>{sb::ToUtf8(kAddress)});
}

TEST_F(ControlsTest, FailedClickShowsTheFixedLineAndTheDescriptionOfCode31) {
  // No program opens addresses and the registry names none for web pages.
  ScopedEnv opener("SHEETBOND_OPENER", (dir_.path() / "no-such-opener").string());
  Windows w;
  CHyperLink link;
  link.SetLinkTarget(kAddress);
  ASSERT_TRUE(link.SubclassWindow(w.Child(L"static", L"Home page", SS_LEFT, RECT{10, 20, 210, 40}, 5)));
  // Called directly, OpenLink returns its code and shows nothing: the single box counted below
  // belongs to the click.
  EXPECT_EQ(CHyperLink::OpenLink(kAddress, SW_SHOW), SE_ERR_NOASSOC);
  link.SendMessage(WM_LBUTTONDOWN, 1, MAKELPARAM(5, 5));
  link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(link.GetVisitedState());
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            L"Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension.");
  EXPECT_EQ(boxes[0].icon, MB_ICONEXCLAMATION);
}

TEST_F(ControlsTest, OpenErrorsAreDescribedByTheirCode) {
  // Codes up to 32 are failures in the ShellExecute convention, so 32 still has a description.
  // Codes without one, such as 4 and -7, are printed with their sign in the fallback text.
  struct Case {
    INT_PTR code;
    std::wstring description;
  } cases[] = {
      {0, L"The operating system is out\nof memory or resources."},
      {2, L"The specified file was not found."},
      {11, L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
      {26, L"A sharing violation occurred. "},
      {30, L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
      {32, L"The specified dynamic-link library was not found."},
      {4, L"Unknown Error (4) occurred."},
      {-7, L"Unknown Error (-7) occurred."},
  };
  for (const Case& c : cases) CHyperLink::ShowOpenError(c.code);
  auto boxes = Boxes();
  // Must stop the test on a mismatch, as the loop uses the number of boxes to index the cases.
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].text, L"Unable to open hyperlink:\n\n" + cases[i].description) << i;
    EXPECT_EQ(boxes[i].icon, MB_ICONEXCLAMATION);
  }
}

// In a dialog as the About page has it: bound by data exchange, hovered and
// clicked through the scripted backend, its tooltip fed by relayed messages.
class CLinkDialog : public CDialog {
 public:
  CLinkDialog() : CDialog(400) {}
  CTestLink link;
  std::wstring tipAtClick;
  HCURSOR cursorAtClick = nullptr;
  bool visitedAtOK = false;
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 10, link); }
  BOOL OnInitDialog() override {
    // The base class runs the data exchange that binds the link to control 10, so it has to come
    // before the calls that need the link's window.
    CDialog::OnInitDialog();
    link.SetWindowText(L"Sheetbond on the web");
    link.SetLinkTarget(kAddress);
    return TRUE;
  }
  void OnOK() override {
    // Read before the base class ends the dialog, while the link still has its window.
    visitedAtOK = link.GetVisitedState();
    CDialog::OnOK();
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    // Tip and cursor are sampled before the button-up message is passed on, with the pointer still
    // over the link; after the dialog has closed neither could be read.
    if (msg->message == WM_LBUTTONUP) {
      tipAtClick = link.Tip().GetShownText();
      cursorAtClick = GetCursor();
    }
    return CDialog::PreTranslateMessage(msg);
  }
};

TEST_F(ControlsTest, InADialogTheLinkShowsItsTipAndCursorAndOpensOnClick) {
  Recorder recorder(dir_.path());
  const auto record = dir_.path() / "opened";
  ScopedEnv opener("SHEETBOND_OPENER", "\"" + recorder.program().string() + "\" \"" + record.string() + "\"");
  CLinkDialog dlg;
  // The first line clicks control 10, the link, and the second presses OK, which lets OnOK note
  // the visited mark.
  EXPECT_EQ(Run(dlg, {L"~click 10", L"~ok"}), IDOK);
  EXPECT_EQ(dlg.tipAtClick, kAddress);
  EXPECT_NE(dlg.cursorAtClick, nullptr);
  EXPECT_TRUE(dlg.visitedAtOK);
  auto args = Recorder::WaitFor(record);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, std::vector<std::string>{sb::ToUtf8(kAddress)});
}

}  // namespace
