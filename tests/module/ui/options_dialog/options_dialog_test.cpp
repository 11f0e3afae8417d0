// The options dialog in the test process: the module's objects, the resource
// module beside the test program, a scripted person, and the registry and
// settings files under a fresh per-user root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/module_attach.h"
#include "app/sbond_app.h"
#include "base/text.h"
#include "res/ids.h"
#include "settings/settings_file.h"
#include "settings/settings_registry.h"
#include "testsupport/temp_home.h"
#include "framework/backend.h"
#include "ui/dlg_about.h"
#include "ui/dlg_main.h"
#include "win/registry_test_hooks.h"

namespace fs = std::filesystem;
namespace ex = ids::export_page;
namespace im = ids::import_page;

namespace {

// Baseline for the comparisons below: a test changes just the fields its script touched and
// compares the whole struct with Stored(), so an unexpected change to another compared field fails
// too.
TransferSettings Defaults() {
  TransferSettings s;
  s.SetDefaults();
  return s;
}

// What the hive holds now, read afresh: the registry's cached state is
// dropped first, so nothing the dialog's run kept in memory answers.
TransferSettings Stored() {
  // This has to come before the load. SetUp, the dialog and the load share one process, so a
  // cached value could otherwise pass for one that reached the hive.
  sb::win::test::ForgetRegistryState();
  TransferSettings s;
  LoadTransferSettings(s);
  return s;
}

// What a run of the dialog left: its result and everything it printed (one
// entry per ~show, message box and note).
struct DialogRun {
  // Zero is neither IDOK (1) nor IDCANCEL (2), so the initial value can't be mistaken for either
  // way of closing the dialog.
  INT_PTR result = 0;
  std::vector<std::wstring> printed;

  // Substring search over the entries, so a caller can pass just the distinctive part of a
  // message.
  bool Printed(const std::wstring& text) const {
    for (const auto& p : printed)
      if (p.find(text) != std::wstring::npos) return true;
    return false;
  }
  // The n-th ~show.
  std::wstring Show(size_t n = 0) const {
    // The prefix test passes over message boxes and notes, and short-circuiting lets n count down
    // on ~show entries alone. With n = 1 the first match compares 1 with 0 and leaves n at 0, and
    // the second match is returned. Asking for more shows than were printed gives an empty string.
    for (const auto& p : printed)
      if (p.rfind(L"dialog " + std::to_wstring(ids::options_dialog::kTemplate), 0) == 0 && n-- == 0) return p;
    return L"";
  }
};

// The line of a control in a ~show: on the active page (ids of the pages and
// of the dialog itself overlap), else of the dialog.
std::wstring Control(const std::wstring& show, int id, bool onPage = true) {
  // The active page's lines follow the dialog's own in a ~show, so the "page" heading divides the
  // text into two search ranges. Without that heading a page lookup returns an empty line, while a
  // dialog lookup runs to the end of the text.
  size_t page = show.find(L"\n  page ");
  size_t from = onPage ? page : 0;
  size_t to = onPage ? show.size() : page;
  if (from == std::wstring::npos) return L"";
  // The spaces on both sides make the id match as a whole word: 100 doesn't match a line that
  // starts with 1001.
  std::wstring key = L" " + std::to_wstring(id) + L" ";
  // Starting at a newline skips the dialog's title line when `from` is 0. In a page lookup the
  // first line examined is the "page" heading itself, which can't match because its first word
  // isn't a number.
  for (size_t at = show.find(L'\n', from); at != std::wstring::npos && at < to;) {
    size_t end = show.find(L'\n', at + 1);
    // The last line may lack a newline. It is then taken to the end of the text, and `at` becomes
    // npos, which ends the loop.
    std::wstring line = show.substr(at + 1, end == std::wstring::npos ? std::wstring::npos : end - at - 1);
    size_t first = line.find_first_not_of(L' ');
    // The indentation is cut and one space put back in front, so the key can match at position 0
    // alone. An id that appears later in the line, for instance inside a control's text, is not
    // taken for the control.
    if (first != std::wstring::npos && (L" " + line.substr(first)).rfind(key, 0) == 0) return line;
    at = end;
  }
  return L"";
}

// Plain substring test, so the choice of words matters. "disabled" does not contain "enabled", but
// "unchecked" does contain "checked"; callers therefore look for "enabled checked" or rule out
// "unchecked" as well. An empty line from Control() contains none of these words.
bool Has(const std::wstring& line, const std::wstring& word) {
  return line.find(word) != std::wstring::npos;
}

// Runs the dialog inside the test process. The temporary home and directory are members, so they
// are constructed before SetUp and destroyed after TearDown; attaching and detaching the module
// both happen while they exist.
class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registry state cached by an earlier test in the same process would otherwise answer in place
    // of this test's fresh root, so it is dropped before the module attaches.
    sb::win::test::ForgetRegistryState();
    ASSERT_TRUE(AttachModule(nullptr));
  }
  void TearDown() override {
    DetachModule();
    sb::win::test::ForgetRegistryState();
  }

  // Plays one script against one modal dialog. DoModal returns when the script closes the dialog,
  // so a script needs a ~cancel or an accepted ~ok at its end; a refused ~ok leaves the dialog
  // open and the script goes on.
  DialogRun Open(std::vector<std::wstring> lines) {
    DialogRun run;
    // The callback refers to the local `run`, so the source must not print once this function has
    // returned. Putting the earlier backend back before the return keeps later dialogs away from
    // it.
    auto source = sb::ui::LinesSource(std::move(lines), [&](const std::wstring& text) { run.printed.push_back(text); });
    auto before = sb::ui::SetBackend(sb::ui::MakeScriptedBackend(std::move(source)));
    {
      // The inner scope destroys the dialog while the scripted backend is still installed, so its
      // destructor runs against the same backend as its windows.
      CDlgMain dialog;
      run.result = dialog.DoModal();
    }
    sb::ui::SetBackend(before);
    return run;
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
};

TEST_F(OptionsDialog, FirstUseShowsTheDefaultsWithTheActiveWorksheetControlsDisabled) {
  DialogRun run = Open({L"~show", L"~tab 1", L"~show", L"~tab 2", L"~show", L"~cancel"});
  EXPECT_EQ(run.result, IDCANCEL);
  std::wstring page = run.Show(0);
  ASSERT_FALSE(page.empty());
  EXPECT_TRUE(Has(page, L"dialog 1001 \"Sheetbond options\"")) << page;
  // Looked up among the dialog's own lines because the export page's BlockNames box has the same
  // id as the tab control; a page lookup would return the box.
  EXPECT_TRUE(Has(Control(page, ids::options_dialog::kTabControl, false), L"tabs: *\"Export\" \"Import\" \"About\""))
      << page;
  for (int id : {ex::kStartRow, ex::kStartRowSpin, ex::kAddHeader, ex::kFindNextBlankLine})
    EXPECT_TRUE(Has(Control(page, id), L" disabled")) << id << page;
  // A disabled edit still shows its value. The quotes are part of the searched text, so "1" can't
  // match a value such as "12".
  EXPECT_TRUE(Has(Control(page, ex::kStartRow), L"\"1\"")) << page;
  for (int id : {ex::kNewWorkbook, ex::kNewWorksheet, ex::kBlockNames, ex::kXCoord, ex::kYCoord, ex::kZCoord,
                 ex::kRotation, ex::kScale, ex::kLayerNames, ex::kAsText})
    EXPECT_TRUE(Has(Control(page, id), L"enabled checked")) << id << page;
  for (int id : {ex::kActiveWorkbook, ex::kActiveWorksheet, ex::kLayoutNames, ex::kJTSK, ex::kAutoConnect, ex::kSort,
                 ex::kOddLine, ex::kNoAutofit, ex::kExportAttPrompts, ex::kSelection})
    EXPECT_TRUE(Has(Control(page, id), L"enabled unchecked")) << id << page;

  // From here the im:: ids apply. Control() searches the page that was active at that ~show, and
  // the export and import pages reuse ids.
  page = run.Show(1);
  EXPECT_TRUE(Has(page, L"page " + std::to_wstring(im::kTemplate))) << page;
  // Both halves are needed, since "checked" alone is also found in "unchecked".
  EXPECT_TRUE(Has(Control(page, im::kActiveWorksheet), L"checked") &&
              !Has(Control(page, im::kActiveWorksheet), L"unchecked"))
      << page;
  EXPECT_TRUE(Has(Control(page, im::kIgnoreProps), L"enabled checked")) << page;
  EXPECT_TRUE(Has(Control(page, im::kStartCol), L"\"1\" enabled")) << page;
  EXPECT_TRUE(Has(Control(page, im::kStartRow), L"\"2\" enabled")) << page;

  page = run.Show(2);
  EXPECT_TRUE(Has(Control(page, ids::about_page::kDescription), L"\"Sheetbond moves block data")) << page;
  EXPECT_TRUE(Has(Control(page, ids::about_page::kLink), L"\"Sheetbond on the web\"")) << page;
  // The test program has no version record: the version stays empty.
  EXPECT_TRUE(Has(Control(page, ids::about_page::kVersion), L"static \"\"")) << page;

  // Cancel wrote nothing.
  EXPECT_FALSE(fs::exists(home_.path() / "registry" / "HKCU.reg"));
}

TEST_F(OptionsDialog, TheStartRowFollowsTheWorksheetChoiceAndTheBlankLineBox) {
  DialogRun run = Open({L"~check ActiveWorksheet 1", L"~show", L"~check FindNextBlankLine 1", L"~show",
                        L"~check FindNextBlankLine 0", L"~show", L"~check FindNextBlankLine 1",
                        L"~check NewWorksheet 1", L"~show", L"~check ActiveWorksheet 1", L"~show", L"~cancel"});
  // One entry for each ~show, in order. The start row needs the active worksheet and an unticked
  // blank-line box; the two boxes need the active worksheet alone. The last entry, {false, true},
  // shows that the tick survives the switch to a new worksheet and back: the boxes are enabled
  // again but the row is not.
  struct Expect {
    bool startRow, headerAndBlankLine;
  } expected[] = {{true, true}, {false, true}, {true, true}, {false, false}, {false, true}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    std::wstring page = run.Show(i);
    for (int id : {ex::kStartRow, ex::kStartRowSpin})
      EXPECT_EQ(Has(Control(page, id), L" enabled"), expected[i].startRow) << "show " << i << " control " << id;
    for (int id : {ex::kAddHeader, ex::kFindNextBlankLine})
      EXPECT_EQ(Has(Control(page, id), L" enabled"), expected[i].headerAndBlankLine)
          << "show " << i << " control " << id;
  }
}

TEST_F(OptionsDialog, StoredActiveWorksheetWithBlankLineOpensWithTheStartRowDisabled) {
  // Saved before the dialog opens and followed by no clicks, so the enabling must come from the
  // loaded values. The row keeps showing 40 though it can't be edited, which means the stored
  // number isn't lost while the blank-line box is ticked.
  TransferSettings s = Defaults();
  s.WorksheetSettings = 1;
  s.FindNextBlankLine = true;
  s.ExportStartRow = 40;
  ASSERT_TRUE(SaveTransferSettings(s));
  DialogRun run = Open({L"~show", L"~cancel"});
  std::wstring page = run.Show();
  EXPECT_TRUE(Has(Control(page, ex::kStartRow), L"\"40\" disabled")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kStartRowSpin), L" disabled")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kFindNextBlankLine), L"enabled checked")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kAddHeader), L"enabled unchecked")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kActiveWorksheet), L"enabled checked")) << page;
}

// Unticking Z alone leaves X and Y on, which is the mixed state the notice is about. The settings
// are saved in all three cases; the tab in front at ~ok decides just whether the notice appears.
TEST_F(OptionsDialog, OkSavesAndShowsTheCoordinateNoticeOnlyFromTheExportTab) {
  const std::wstring notice = L"[Coordinates] X, Y and Z are not all chosen alike";
  struct Case {
    const wchar_t* tab;
    bool notice;
  } cases[] = {{L"~tab 0", true}, {L"~tab 1", false}, {L"~tab 2", false}};
  for (const Case& c : cases) {
    // Both the cached state and the files have to go. Otherwise the second case would start with
    // the first case's saved values, and Stored() would match even if this ~ok had written
    // nothing.
    sb::win::test::ForgetRegistryState();
    fs::remove_all(home_.path() / "registry");
    DialogRun run = Open({L"~check ZCoord 0", L"~check Sort 1", L"~check BlockNames 0", c.tab, L"~ok"});
    EXPECT_EQ(run.result, IDOK) << c.tab;
    EXPECT_EQ(run.Printed(notice), c.notice) << c.tab;
    TransferSettings expected = Defaults();
    expected.ZCoord = false;
    expected.Sort = true;
    expected.BlockNames = false;  // the page's box, though the tab control has its id
    EXPECT_EQ(Stored(), expected) << c.tab;
  }
  // All three alike: no notice.
  DialogRun run = Open({L"~check XCoord 0", L"~check YCoord 0", L"~ok"});
  // This run starts from the hive the last case saved, where Z is already off. Unticking X and Y
  // therefore makes all three off; from a cleared registry Z would still be on and the three would
  // differ.
  EXPECT_EQ(run.result, IDOK);
  EXPECT_FALSE(run.Printed(L"[Coordinates]"));
}

TEST_F(OptionsDialog, ValuesOutOfRangeBlockOkWithTheRangeMessage) {
  // The values lie just outside the limits: 0 below 1, 65537 above 65536 and 257 above 256. The
  // export cases choose the active worksheet first because the start row is disabled under the
  // default choice of a new worksheet.
  struct Case {
    std::vector<std::wstring> lines;
    int refused;  // the edit
    const wchar_t* message;
  } cases[] = {
      {{L"~check ActiveWorksheet 1", L"~text StartRow 0"},
       ex::kStartRow,
       L"Please enter an integer between 1 and 65536."},
      {{L"~check ActiveWorksheet 1", L"~text StartRow 65537"},
       ex::kStartRow,
       L"Please enter an integer between 1 and 65536."},
      {{L"~tab 1", L"~text StartCol 257"}, im::kStartCol, L"Please enter an integer between 1 and 256."},
      {{L"~tab 1", L"~text StartRow 0"}, im::kStartRow, L"Please enter an integer between 1 and 65536."},
      {{L"~tab 1", L"~text StartCol 0"}, im::kStartCol, L"Please enter an integer between 1 and 256."},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> lines = c.lines;
    // The ~show after ~ok needs a dialog that is still open, and ~cancel then closes it. Had the
    // value been accepted, the run would have ended with IDOK instead of IDCANCEL.
    lines.insert(lines.end(), {L"~ok", L"~show", L"~cancel"});
    DialogRun run = Open(lines);
    EXPECT_EQ(run.result, IDCANCEL) << c.lines.back();
    EXPECT_TRUE(run.Printed(c.message)) << c.lines.back();
    // The dialog stayed open on the refused edit.
    EXPECT_TRUE(Has(Control(run.Show(), c.refused), L" focused")) << run.Show();
    // A refused value must stop OK before anything is stored, including the worksheet choice that
    // was itself valid.
    EXPECT_FALSE(fs::exists(home_.path() / "registry" / "HKCU.reg")) << c.lines.back();
  }
}

TEST_F(OptionsDialog, ARefusedImportValueBringsItsPageForwardAndAFixedOneSaves) {
  // OK is pressed with the Export tab in front while the bad value sits on the Import page. The
  // second ~text has no ~tab before it: it reaches StartCol because the refusal has brought the
  // Import page forward. 256 is the largest column accepted.
  DialogRun run = Open({L"~tab 1", L"~text StartCol 257", L"~tab 0", L"~ok", L"~show", L"~text StartCol 256", L"~ok"});
  EXPECT_EQ(run.result, IDOK);
  EXPECT_TRUE(run.Printed(L"Please enter an integer between 1 and 256."));
  std::wstring page = run.Show();
  EXPECT_TRUE(Has(page, L"page " + std::to_wstring(im::kTemplate))) << page;
  EXPECT_TRUE(Has(Control(page, im::kStartCol), L"\"257\" enabled focused")) << page;
  TransferSettings expected = Defaults();
  expected.Import.StartCol = 256;
  EXPECT_EQ(Stored(), expected);
}

TEST_F(OptionsDialog, TheSpinsStepTheirEditsWithinTheirRanges) {
  // StartRow names an edit on both pages, and the active page decides which one is meant. Export:
  // 1 + 2 = 3, then 3 - 5 = -2 is held at 1; 65535 + 3 = 65538 is held at 65536. Import: column 1
  // + 300 = 301 is held at 256, and row 2 - 1 = 1 is within the range.
  DialogRun run = Open({L"~check ActiveWorksheet 1", L"~spin StartRowSpin +2", L"~spin StartRowSpin -5", L"~show",
                        L"~text StartRow 65535", L"~spin StartRowSpin +3", L"~show", L"~tab 1",
                        L"~spin StartColSpin +300", L"~spin StartRowSpin -1", L"~show", L"~ok"});
  EXPECT_TRUE(Has(Control(run.Show(0), ex::kStartRow), L"\"1\" enabled")) << run.Show(0);
  EXPECT_TRUE(Has(Control(run.Show(1), ex::kStartRow), L"\"65536\" enabled")) << run.Show(1);
  EXPECT_TRUE(Has(Control(run.Show(2), im::kStartCol), L"\"256\" enabled")) << run.Show(2);
  EXPECT_TRUE(Has(Control(run.Show(2), im::kStartRow), L"\"1\" enabled")) << run.Show(2);
  EXPECT_EQ(run.result, IDOK);
  TransferSettings expected = Defaults();
  expected.WorksheetSettings = 1;
  expected.ExportStartRow = 65536;
  expected.Import.StartCol = 256;
  expected.Import.StartRow = 1;
  EXPECT_EQ(Stored(), expected);
}

// The two fields that a reset keeps are IncludeConstant and ExportAttPrompts. The first run checks
// what the pages show and that Cancel leaves the hive alone; the second checks what OK then
// stores.
TEST_F(OptionsDialog, ResetThenCancelKeepsTheRegistryAndResetThenOkSavesDefaultsWithTheTwoKeptFields) {
  TransferSettings earlier = Defaults();
  earlier.WorkbookSettings = 1;
  earlier.WorksheetSettings = 1;
  earlier.ExportStartRow = 12;
  earlier.AddHeader = true;
  earlier.BlockNames = false;
  // Inverted rather than set to a fixed value, so the field differs from its default whatever that
  // default is. A reset that failed to keep it would then show up in the final comparison.
  earlier.IncludeConstant = !earlier.IncludeConstant;
  earlier.ExportAttPrompts = true;
  earlier.AutoConnect = true;
  earlier.Selection = true;
  earlier.Import = {1, false, 3, 7};
  ASSERT_TRUE(SaveTransferSettings(earlier));
  // Taken after the save and before the dialog opens, so the later comparison covers the stored
  // text as a whole and not just the fields this test names.
  std::string hive = sb::test::ReadFile(home_.path() / "registry" / "HKCU.reg");

  // No keeps everything; Yes shows the defaults in the new-worksheet state.
  DialogRun run = Open({L"~click ResetButton", L"~answer IDNO", L"~show", L"~click ResetButton", L"~answer IDYES",
                        L"~show", L"~tab 1", L"~show", L"~cancel"});
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_TRUE(run.Printed(L"[Reset settings] Set every option back to its default value?"));
  // Show 0 follows the answer No, so the earlier row 12 is still there. Shows 1 and 2 follow Yes,
  // on the Export and Import pages.
  std::wstring page = run.Show(0);
  EXPECT_TRUE(Has(Control(page, ex::kStartRow), L"\"12\" enabled")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kBlockNames), L"unchecked")) << page;
  page = run.Show(1);
  EXPECT_TRUE(Has(Control(page, ex::kNewWorksheet), L"enabled checked")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kNewWorkbook), L"enabled checked")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kBlockNames), L"enabled checked")) << page;
  // The dialog opened with the active worksheet chosen and the row enabled. The reset therefore
  // has to redo the enabling as well as the values, or these controls would stay usable under a
  // new worksheet.
  for (int id : {ex::kStartRow, ex::kStartRowSpin, ex::kAddHeader, ex::kFindNextBlankLine})
    EXPECT_TRUE(Has(Control(page, id), L" disabled")) << id << page;
  EXPECT_TRUE(Has(Control(page, ex::kStartRow), L"\"1\"")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kExportAttPrompts), L"enabled checked")) << page;
  page = run.Show(2);
  EXPECT_TRUE(Has(Control(page, im::kStartCol), L"\"1\"")) << page;
  EXPECT_TRUE(Has(Control(page, im::kStartRow), L"\"2\"")) << page;
  EXPECT_TRUE(Has(Control(page, im::kAllWorksheets), L"unchecked")) << page;
  EXPECT_TRUE(Has(Control(page, im::kActiveWorksheet), L"enabled checked")) << page;
  EXPECT_EQ(sb::test::ReadFile(home_.path() / "registry" / "HKCU.reg"), hive);

  // The first run was cancelled, so the hive still holds `earlier` and this run starts from the
  // same non-default values.
  run = Open({L"~click ResetButton", L"~answer IDYES", L"~ok"});
  EXPECT_EQ(run.result, IDOK);
  TransferSettings expected = Defaults();
  expected.IncludeConstant = earlier.IncludeConstant;
  expected.ExportAttPrompts = earlier.ExportAttPrompts;
  EXPECT_EQ(Stored(), expected);
}

// The hive is empty when the first run opens, so the two ticks exist in the boxes alone. A reset
// that took the kept fields from the registry or from the values loaded at opening would lose
// them.
TEST_F(OptionsDialog, ResetKeepsTheTwoFieldsAsTheirBoxesShowThem) {
  // Both ticked after the dialog opened, before the reset.
  DialogRun run = Open({L"~check IncludeConstant 1", L"~check ExportAttPrompts 1", L"~click ResetButton",
                        L"~answer IDYES", L"~show", L"~ok"});
  EXPECT_EQ(run.result, IDOK);
  std::wstring page = run.Show(0);
  EXPECT_TRUE(Has(Control(page, ex::kIncludeConstant), L"enabled checked")) << page;
  EXPECT_TRUE(Has(Control(page, ex::kExportAttPrompts), L"enabled checked")) << page;
  TransferSettings expected = Defaults();
  expected.IncludeConstant = true;
  expected.ExportAttPrompts = true;
  EXPECT_EQ(Stored(), expected);

  // Starts from the hive just saved, with both fields on. Just IncludeConstant is unticked, so
  // ExportAttPrompts must stay true through the second reset, and `expected` needs one change.
  run = Open({L"~check IncludeConstant 0", L"~click ResetButton", L"~answer IDYES", L"~ok"});
  expected.IncludeConstant = false;
  EXPECT_EQ(Stored(), expected);
}

TEST_F(OptionsDialog, ASettingsFileWithOnlyXCoordTurnsOffXAndLeavesTheRest) {
  fs::path file = dir_.path() / "x.ini";
  sb::test::WriteFile(file, "[Export]\r\nXCoord=0\r\n");
  DialogRun run = Open({L"~show", L"~click SettingsButton", L"~menu ReadSettings", L"~file " + file.wstring(), L"~show",
                        L"~tab 1", L"~show", L"~cancel"});
  std::wstring before = run.Show(0), after = run.Show(1);
  EXPECT_TRUE(Has(Control(before, ex::kXCoord), L"enabled checked")) << before;
  EXPECT_TRUE(Has(Control(after, ex::kXCoord), L"enabled unchecked")) << after;
  // Everything else on the page reads as before.
  std::wstring x = Control(before, ex::kXCoord);
  // The one line that may differ is replaced by its new form, and then the page parts are compared
  // as whole text. A change to another control on the page, in value or enabling, makes them
  // unequal. The dialog's own lines before "page " are left out.
  before.replace(before.find(x), x.size(), Control(after, ex::kXCoord));
  EXPECT_EQ(before.substr(before.find(L"page ")), after.substr(after.find(L"page ")));
  std::wstring import = run.Show(2);
  EXPECT_TRUE(Has(Control(import, im::kStartCol), L"\"1\"")) << import;
  EXPECT_TRUE(Has(Control(import, im::kStartRow), L"\"2\"")) << import;
  // Reading a file changes the open dialog's controls; the registry is written on OK, and this run
  // was cancelled.
  EXPECT_FALSE(fs::exists(home_.path() / "registry" / "HKCU.reg"));
}

TEST_F(OptionsDialog, ReadingAFileKeepsEditsToTheKeysItLacks) {
  fs::path file = dir_.path() / "x.ini";
  sb::test::WriteFile(file, "[Export]\r\nXCoord=0\r\n[Import]\r\nStartRow=5\r\n");
  // Edits are made on both pages before the read. StartRow is in the file, so 5 replaces the typed
  // 9; StartCol and YCoord are not, so the typed 7 and the cleared box stay. A read that began
  // from the defaults or the registry would bring back column 1 and Y on.
  DialogRun run = Open({L"~check YCoord 0", L"~tab 1", L"~text StartCol 7", L"~text StartRow 9", L"~tab 0",
                        L"~click SettingsButton", L"~menu ReadSettings", L"~file " + file.wstring(), L"~show",
                        L"~tab 1", L"~show", L"~cancel"});
  std::wstring exportPage = run.Show(0), importPage = run.Show(1);
  EXPECT_TRUE(Has(Control(exportPage, ex::kXCoord), L"enabled unchecked")) << exportPage;
  EXPECT_TRUE(Has(Control(exportPage, ex::kYCoord), L"enabled unchecked")) << exportPage;
  EXPECT_TRUE(Has(Control(exportPage, ex::kZCoord), L"enabled checked")) << exportPage;
  EXPECT_TRUE(Has(Control(importPage, im::kStartCol), L"\"7\"")) << importPage;
  EXPECT_TRUE(Has(Control(importPage, im::kStartRow), L"\"5\"")) << importPage;
  EXPECT_FALSE(fs::exists(home_.path() / "registry" / "HKCU.reg"));
}

TEST_F(OptionsDialog, ReadingAFileSetsTheEnablingByItsWorksheetChoice) {
  // WorksheetSettings 1 and 2 both enable the header and blank-line boxes, and 0 disables all four
  // controls. In the second case FindNextBlankLine=1 takes the start row away again.
  struct Case {
    const char* file;
    bool startRow, headerAndBlankLine;
  } cases[] = {
      {"[Export]\nWorksheetSettings=2\nStartRow=9\n", true, true},
      {"[Export]\nWorksheetSettings=1\nFindNextBlankLine=1\n", false, true},
      {"[Export]\nWorksheetSettings=0\n[Import]\nStartCol=12\n", false, false},
      {"", false, false},  // a missing file: the new-worksheet state stays
  };
  for (const Case& c : cases) {
    fs::path file = dir_.path() / "case.ini";
    // The cases share one file name, so the previous file is removed first. The empty string then
    // means that no file is written, and the dialog is given a path that doesn't exist.
    fs::remove(file);
    if (*c.file) sb::test::WriteFile(file, c.file);
    DialogRun run =
        Open({L"~click SettingsButton", L"~menu ReadSettings", L"~file " + file.wstring(), L"~show", L"~cancel"});
    std::wstring page = run.Show();
    for (int id : {ex::kStartRow, ex::kStartRowSpin})
      EXPECT_EQ(Has(Control(page, id), L" enabled"), c.startRow) << c.file << page;
    for (int id : {ex::kAddHeader, ex::kFindNextBlankLine})
      EXPECT_EQ(Has(Control(page, id), L" enabled"), c.headerAndBlankLine) << c.file << page;
  }
}

TEST_F(OptionsDialog, WritingSettingsWhileTheStartRowReadsZeroStillWritesTheFile) {
  fs::path file = dir_.path() / "out.ini";
  // The order matters to the result: the worksheet choice enables the row, and the row is then
  // given a value that is out of range. The message is shown but doesn't stop the write, unlike on
  // OK.
  DialogRun run = Open({L"~check ActiveWorksheet 1", L"~check XCoord 0", L"~text StartRow 0", L"~click SettingsButton",
                        L"~menu WriteSettings", L"~file " + file.wstring(), L"~cancel"});
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_TRUE(run.Printed(L"Please enter an integer between 1 and 65536."));
  ASSERT_TRUE(fs::exists(file));
  // Taken over up to the refused edit: the worksheet choice, X and the row.
  TransferSettings expected = Defaults();
  expected.WorksheetSettings = 1;
  expected.XCoord = false;
  expected.ExportStartRow = 0;
  // Deliberately started from values that differ from the expected ones. If the file lacked
  // StartCol or AsText, the 99 or the false would survive the read and the comparison would fail.
  TransferSettings read = Defaults();
  read.Import.StartCol = 99;  // every key is in the file
  read.AsText = false;
  ReadSettingsFile(file.wstring(), read);
  EXPECT_EQ(read, expected);
  std::string text = sb::test::ReadFile(file);
  // Checks the layout of the text: the export keys stand under [Export], and that section comes
  // before [Import]. Both sections have a StartRow key, so a key's section decides which setting
  // it belongs to.
  EXPECT_LT(text.find("[Export]"), text.find("AddHeader=0"));
  EXPECT_LT(text.find("WorksheetSettings=1"), text.find("Selection=0"));
  EXPECT_LT(text.find("Selection=0"), text.find("[Import]"));
  EXPECT_LT(text.find("[Import]"), text.find("StartCol=1"));
  EXPECT_EQ(text.find("Coords="), std::string::npos);
  // The registry is not the file's.
  EXPECT_FALSE(fs::exists(home_.path() / "registry" / "HKCU.reg"));
}

TEST_F(OptionsDialog, AWrittenFileReadsBackIntoAnotherRun) {
  fs::path file = dir_.path() / "round.ini";
  DialogRun run = Open({L"~check AutoConnect 1", L"~check ActiveWorksheet 1", L"~text StartRow 33", L"~tab 1",
                        L"~check AllWorksheets 1", L"~text StartCol 5", L"~click SettingsButton",
                        L"~menu WriteSettings", L"~file " + file.wstring(), L"~cancel"});
  ASSERT_TRUE(fs::exists(file));
  // The writing run ended with ~cancel, so the registry has none of its choices. This run can get
  // them just from the file, and ~ok puts them where Stored() can read them.
  run = Open({L"~click SettingsButton", L"~menu ReadSettings", L"~file " + file.wstring(), L"~ok"});
  EXPECT_EQ(run.result, IDOK);
  TransferSettings expected = Defaults();
  expected.AutoConnect = true;
  expected.WorksheetSettings = 1;
  expected.ExportStartRow = 33;
  expected.Import.ImportSettings = 1;
  expected.Import.StartCol = 5;
  EXPECT_EQ(Stored(), expected);
}

TEST_F(OptionsDialog, DismissedMenuAndCancelledFileDialogChangeNothing) {
  // "~menu 0" dismisses the menu without a choice, and "~file" without a path cancels the file
  // dialog. The run ends with ~ok rather than ~cancel so that a setting changed by mistake would
  // reach the hive and be seen.
  DialogRun run = Open({L"~click SettingsButton", L"~menu 0", L"~click SettingsButton", L"~menu ReadSettings", L"~file",
                        L"~click SettingsButton", L"~menu WriteSettings", L"~file", L"~ok"});
  EXPECT_EQ(run.result, IDOK);
  EXPECT_EQ(Stored(), Defaults());
}

TEST_F(OptionsDialog, F1OpensTheHelp) {
  // Set before the dialog runs, because the help request is expected as a line on standard output.
  // The capture must also begin before Open(), and the exact comparison below leaves no room for
  // other output during the run.
  setenv("SHEETBOND_BATCH", "1", 1);
  testing::internal::CaptureStdout();
  DialogRun run = Open({L"~tab 1", L"~key F1", L"~cancel"});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "HTML Help: " + (sb::test::BuildBin() / "sbond.chm").string() + "\n");
  EXPECT_EQ(run.result, IDCANCEL);
}

// Needs neither the dialog nor the attached module, so it doesn't use the fixture.
TEST(ModuleFileVersion, ReadsTheVersionRecordAndIsEmptyWithoutOne) {
  HMODULE resources = LoadLibraryW((sb::test::BuildBin() / "sbond17res.dll").wstring().c_str());
  ASSERT_NE(resources, nullptr);
  // The version is read while the library is still loaded, since the handle is no longer valid to
  // use after FreeLibrary. The null handle below stands for the test program itself, which has no
  // version record.
  EXPECT_EQ(ModuleFileVersion(resources), L"1.0.0.0");
  FreeLibrary(resources);
  EXPECT_EQ(ModuleFileVersion(nullptr), L"");
}

}  // namespace
