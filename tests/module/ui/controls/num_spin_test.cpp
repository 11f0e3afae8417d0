// The numeric spin control: the value in its buddy, its display format and
// its arrow clicks.
#include "ui/st_num_spin_ctrl.h"

#include <limits>
#include <regex>

#include "base/text.h"
#include "controls_fixture.h"

namespace {

using ctltest::ControlsTest;
using ctltest::Windows;

// The test dialog's edit 20 with spin 21 beside it (its buddy by the
// template's order), set up as the options dialog sets its spins.
class CSpinDialog : public CDialog {
 public:
  CSpinDialog() : CDialog(400) {}
  CStNumSpinCtrl spin;
  double minimum = 1, maximum = 65536, step = 1;
  std::vector<double> values;  // shown one after the other at start
  int position = -1;           // the integer position given at start, if any
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 21, spin); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    spin.SendMessage(UDM_SETBASE, 10);
    spin.SetStep(step);
    spin.SetValueRange(minimum, maximum);
    for (double v : values) spin.SetValue(v);
    if (position >= 0) spin.SetPos(position);
    return TRUE;
  }
};

// Each text of edit 20 and position of spin 21 that ~show printed.
std::vector<std::string> Shown(const std::wstring& output, const wchar_t* pattern) {
  std::vector<std::string> found;
  const std::string text = sb::ToUtf8(output);
  const std::regex re(sb::ToUtf8(pattern));
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

TEST_F(ControlsTest, SpinStepsTheBuddysValueWithinItsRange) {
  struct Case {
    const char* name;
    double minimum, maximum, step;
    std::vector<double> values;
    std::vector<std::wstring> script;  // ~show is added after each line
    std::vector<std::string> shown;    // at start, then after each line
  } cases[] = {
      {"top stays on up", 1, 65536, 1, {65536}, {L"~spin 21 +1", L"~spin 21 -1"}, {"65536", "65536", "65535"}},
      {"bottom stays on down", 1, 65536, 1, {1}, {L"~spin 21 -1", L"~spin 21 +1"}, {"1", "1", "2"}},
      {"text that is no number steps from 0, down", 1, 65536, 1, {}, {L"~text 20 abc", L"~spin 21 -1"},
       {"", "abc", "1"}},
      {"text that is no number steps from 0, up", 0, 10, 1, {}, {L"~text 20 x1", L"~spin 21 +1"}, {"", "x1", "1"}},
      {"typed text is read as far as it is a number", 1, 65536, 1, {}, {L"~text 20 12.5kg", L"~spin 21 +2"},
       {"", "12.5kg", "14.5"}},
      {"3 shown as 3.0 after 2.5", 1, 65536, 1, {2.5, 3}, {L"~spin 21 +1"}, {"3.0", "4.0"}},
      {"a finer step brings its decimals", 0, 10, 0.25, {1}, {L"~spin 21 +1", L"~spin 21 -1"},
       {"1", "1.25", "1.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSpinDialog dlg;
    dlg.minimum = c.minimum;
    dlg.maximum = c.maximum;
    dlg.step = c.step;
    dlg.values = c.values;
    std::vector<std::wstring> lines{L"~show"};
    for (const auto& line : c.script) lines.insert(lines.end(), {line, L"~show"});
    lines.push_back(L"~ok");
    output.clear();
    ASSERT_EQ(Run(dlg, lines), IDOK);
    EXPECT_EQ(Shown(output, L"  20 edit \"([^\"]*)\""), c.shown) << sb::ToUtf8(output);
  }
}

TEST_F(ControlsTest, SpinKeepsItsIntegerPositionAwayFromTheEnds) {
  for (int start : {999, 0}) {
    SCOPED_TRACE(start);
    CSpinDialog dlg;
    dlg.values = {5};
    dlg.position = start;
    output.clear();
    ASSERT_EQ(Run(dlg, {L"~show", L"~spin 21 +1", L"~show", L"~ok"}), IDOK);
    // Back to the middle, then the click's own step.
    EXPECT_EQ(Shown(output, L"21 spin \"\" enabled pos (\\d+) for 20"),
              (std::vector<std::string>{std::to_string(start), "501"}));
    EXPECT_EQ(Shown(output, L"  20 edit \"([^\"]*)\""), (std::vector<std::string>{"5", "6"}));
  }
}

TEST(NumSpin, StartsWithPositiveLimitsAndWithoutBuddyOnlyMovesItsPosition) {
  CStNumSpinCtrl fresh;
  double minimum = 0, maximum = 0;
  fresh.GetValueRange(minimum, maximum);
  EXPECT_EQ(minimum, std::numeric_limits<double>::min());  // not the most negative double
  EXPECT_EQ(maximum, std::numeric_limits<double>::max());
  EXPECT_EQ(fresh.GetStep(), 1.0);

  Windows w;
  CStNumSpinCtrl spin;
  ASSERT_TRUE(spin.SubclassWindow(w.Child(L"spin", L"", 0, RECT{50, 10, 66, 30}, 21)));
  spin.SetValueRange(1, 10);
  spin.SetPos(3);
  spin.SetValue(7);
  EXPECT_EQ(spin.GetPos(), 500);
  EXPECT_EQ(spin.GetValue(), 0.0);
  spin.GetValueRange(minimum, maximum);
  EXPECT_EQ(minimum, 1.0);
  EXPECT_EQ(maximum, 10.0);

  // An arrow click is ignored: not even the position is moved to the middle.
  NMUPDOWN click{{spin.m_hWnd, 21, UDN_DELTAPOS}, 999, 1};
  w.parent.SendMessage(WM_NOTIFY, 21, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(click.iPos, 999);
}

}  // namespace
