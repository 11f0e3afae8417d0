// The menu button: its drawing stroke by stroke, and the menu under it.
#include "ui/st_menu_button.h"

#include "base/text.h"
#include "controls_fixture.h"

namespace {

using ctltest::ControlsTest;
using ctltest::Windows;

// Keeps what each paint drew and in which state.
class CRecordingMenuButton : public CStMenuButton {
 public:
  UINT state = 0;
  std::vector<std::wstring> calls;
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CStMenuButton::DrawItem(item);
    state = item->itemState;
    calls = CDC::FromHandle(item->hDC)->Calls();
  }
};

// A 112 x 28 button "Settings" (56 x 16 by the fixed metric): the middle is
// 56,14; the text goes 5 pixels left of centre, the arrow 5 pixels right of
// the text.
std::vector<std::wstring> ExpectedDrawing(const std::wstring& pen, const std::wstring& frameState, bool focus) {
  std::vector<std::wstring> calls = {
      L"SelectObject pen 0 0 " + pen,
      L"DrawFrameControl 0,0,112,28 4 " + frameState,
      L"DrawText calc \"Settings\" 23,6,79,22",
      L"DrawText \"Settings\" 23,6,79,22 0x28",
      L"MoveTo 89,11", L"LineTo 99,11",
      L"MoveTo 90,12", L"LineTo 98,12",
      L"MoveTo 91,13", L"LineTo 97,13",
      L"MoveTo 92,14", L"LineTo 96,14",
      L"MoveTo 93,15", L"LineTo 95,15",
      L"MoveTo 94,16", L"LineTo 94,16",
  };
  if (focus) calls.push_back(L"DrawFocusRect 3,3,109,25");
  return calls;
}

TEST(MenuButton, DrawsFrameTextArrowAndFocusStrokeByStroke) {
  Windows w;
  CRecordingMenuButton button;
  ASSERT_TRUE(button.SubclassWindow(w.Child(L"button", L"Settings", BS_OWNERDRAW, RECT{20, 40, 132, 68}, 3)));

  button.RedrawWindow();
  EXPECT_EQ(button.state & (ODS_SELECTED | ODS_FOCUS | ODS_DISABLED), 0u);
  EXPECT_EQ(button.calls, ExpectedDrawing(L"0x000000", L"0x10", false));

  button.SetFocus();
  button.SendMessage(BM_SETSTATE, TRUE);
  button.RedrawWindow();
  EXPECT_EQ(button.state & (ODS_SELECTED | ODS_FOCUS), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  EXPECT_EQ(button.calls, ExpectedDrawing(L"0x000000", L"0x210", true));

  button.SendMessage(BM_SETSTATE, FALSE);
  button.EnableWindow(FALSE);
  button.RedrawWindow();
  EXPECT_TRUE(button.state & ODS_DISABLED);
  EXPECT_EQ(button.calls, ExpectedDrawing(L"0x6D6D6D", L"0x10", false));  // COLOR_GRAYTEXT
}

TEST_F(ControlsTest, MenuButtonShowsItsMenuUnderItselfAndAnswersTheChoice) {
  Windows w;
  CStMenuButton button;
  ASSERT_TRUE(button.SubclassWindow(w.Child(L"button", L"Settings", BS_OWNERDRAW, RECT{20, 40, 132, 68}, 3)));
  std::shared_ptr<sb::ui::ActionSource> source(sb::ui::LinesSource({L"~menu 32791", L"~menu 0"}));
  sb::ui::SetBackend(sb::ui::MakeScriptedBackend(source));

  EXPECT_EQ(button.TrackMenu(410), 32791);
  sb::ui::PopupRecord popup = sb::ui::LastPopup();
  EXPECT_EQ(popup.x, 20);  // the button's bottom-left corner
  EXPECT_EQ(popup.y, 68);
  EXPECT_EQ(popup.flags, static_cast<UINT>(TPM_RETURNCMD | TPM_NONOTIFY));
  EXPECT_EQ(popup.owner, button.m_hWnd);

  EXPECT_EQ(button.TrackMenu(410), 0);  // dismissed
  // No such menu, or one without a submenu: nothing to choose from.
  EXPECT_EQ(button.TrackMenu(999), 0);
  EXPECT_EQ(button.TrackMenu(411), 0);
}

}  // namespace
