// sbsheet's commands end to end, as a person runs them next to a running
// server, with a sink in this process hearing the edits they make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "testsupport/automation.h"
#include "testsupport/event_sink.h"
#include "com/apartment.h"
#include "testsupport/terminal_session.h"
#include "testsupport/server_process.h"
#include "sheet/engine/ids.h"
#include "testsupport/other_user.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

namespace d = sb::sheet::engine::dispid;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using sb::test::RunSbsheet;

TEST(SbsheetCommands, WithoutAServerEveryClientCommandFailsClearly) {
  sb::test::TempHome home;
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"books"}, {"sheets", "Book1"}, {"get", "Book1", "Sheet1", "A1"}, {"edit-mode", "off"}, {"quit"}}) {
    auto r = sb::test::RunProgram(sb::test::Sbsheet(), args);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_THAT(r.err, HasSubstr("no spreadsheet server is running")) << args[0];
  }
  auto usage = sb::test::RunProgram(sb::test::Sbsheet(), {"frobnicate"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_THAT(usage.err, HasSubstr("usage: sbsheet"));
}

// A server that may not use its runtime folder (open to others, or another
// user's) says which folder and what to do, and does not start.
TEST(SbsheetCommands, AServerRefusesARuntimeFolderOthersCanReachAndSaysWhy) {
  sb::test::TempHome home;
  const auto run = home.path() / "run";
  std::filesystem::create_directory(run);
  std::filesystem::permissions(run, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
  auto open = sb::test::RunProgram(sb::test::Sbsheet(), {"serve"}, {}, std::chrono::seconds(10));
  EXPECT_EQ(open.exit_code, 1) << open.err;
  EXPECT_THAT(open.err, HasSubstr("sbsheet: the folder " + run.string() +
                                  " is open to other users (mode 755); make it private with: chmod 700 " +
                                  run.string()));
  sb::test::OtherUser other;
  if (!other) GTEST_SKIP() << other.why_not();
  std::filesystem::permissions(run, std::filesystem::perms::owner_all);
  other.Own(run);
  auto theirs = sb::test::RunProgram(sb::test::Sbsheet(), {"serve"}, {}, std::chrono::seconds(10));
  EXPECT_EQ(theirs.exit_code, 1) << theirs.err;
  EXPECT_THAT(theirs.err, HasSubstr("sbsheet: the folder " + run.string() + " belongs to user id " +
                                    std::to_string(other.uid())));
}

class SbsheetSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    server_ = std::make_unique<sb::test::ServerProcess>();
    ASSERT_TRUE(server_->started());
    app_ = sb::test::Running(sb::sheet::engine::CLSID_Application);
    ASSERT_TRUE(app_);
  }
  void TearDown() override {
    app_ = nullptr;
    server_.reset();
    CoUninitialize();
  }
  sb::test::ProgramResult Ok(const std::vector<std::string>& args) {
    auto r = RunSbsheet(args);
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
    return r;
  }
  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  std::unique_ptr<sb::test::ServerProcess> server_;
  IDispatchPtr app_;
};

TEST_F(SbsheetSession, EditsPastesAndReadsWithEventsInAnotherProcess) {
  // A workbook made as the export makes one.
  IDispatchPtr book(sb::test::Method(sb::test::Object(app_, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
  EXPECT_EQ(Ok({"books"}).out, "Book1\n");
  EXPECT_EQ(Ok({"sheets", "Book1"}).out, "Sheet1\nSheet2\nSheet3\n");

  auto* sink = new sb::test::EventSink();
  DWORD cookie = sb::test::Advise(app_, sink);
  ASSERT_NE(cookie, 0u);

  // A person's edit: typed input, and one change event in this process.
  Ok({"set", "Book1", "Sheet1", "B2", "007"});
  auto seen = sink->seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].book, L"Book1");
  EXPECT_EQ(seen[0].sheet, L"Sheet1");
  EXPECT_EQ(seen[0].row, 2);
  EXPECT_EQ(seen[0].column, 2);
  EXPECT_EQ(Ok({"get", "Book1", "Sheet1", "B2"}).out,
            "value: 7 (number)\ntext: 7\nformat: General\ncomment: (none)\n");

  // A paste of a block: one event for the block, at its first cell.
  sb::test::WriteFile(dir_.path() / "block.tsv", "Door\t007\r\nWindow\tTRUE\n");
  Ok({"paste", "Book1", "Sheet1", "C4", (dir_.path() / "block.tsv").string()});
  seen = sink->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].row, 4);
  EXPECT_EQ(seen[1].column, 3);
  EXPECT_EQ(seen[1].cells, 4);
  EXPECT_THAT(Ok({"get", "Book1", "Sheet1", "D5"}).out, HasSubstr("value: TRUE (boolean)"));

  sb::test::Method(sb::test::Cell(sb::test::Object(book, d::kActiveSheet), 4, 3), d::kAddComment, {_variant_t(L"1F3")});
  EXPECT_THAT(Ok({"get", "Book1", "Sheet1", "C4"}).out, HasSubstr("comment: 1F3\n"));
  auto shown = Ok({"show", "Book1"}).out;
  EXPECT_THAT(shown, HasSubstr("Sheet1\n"));
  EXPECT_THAT(shown, HasSubstr("  | B | C      | D\n"));
  EXPECT_THAT(shown, HasSubstr("4 |   | Door*  | 7\n"));
  EXPECT_THAT(shown, HasSubstr("5 |   | Window | TRUE\n"));
  EXPECT_THAT(shown, HasSubstr("comments:\n  C4: 1F3\n"));
  EXPECT_EQ(Ok({"show", "Book1", "Sheet2"}).out, "Sheet2\n(empty)\n");

  EXPECT_EQ(sb::test::Unadvise(app_, cookie), S_OK);
  sink->Release();
}

// A save over a workbook keeps the file's permissions: a private workbook
// stays private.
TEST_F(SbsheetSession, ASaveOverAWorkbookKeepsItsPermissions) {
  IDispatchPtr book(sb::test::Method(sb::test::Object(app_, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
  const auto file = dir_.path() / "private.xlsx";
  Ok({"save", "Book1", file.string()});
  for (auto mode : {fs::perms::owner_read | fs::perms::owner_write,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}) {
    fs::permissions(file, mode);
    Ok({"save", "Book1", file.string()});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, mode);
  }
}

TEST_F(SbsheetSession, SavesOpensAndNamesWorkbooksByTheirFile) {
  // A workbook openpyxl made opens with its values, formats and comments.
  const auto made = dir_.path() / "plan.xlsx";
  auto py = sb::test::RunProgram(
      sb::test::SystemPython(),
      {"-c",
       "import sys, openpyxl\nfrom openpyxl.comments import Comment\n"
       "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Blocks'\n"
       "ws['A1'] = 'Block name'; ws['B2'] = '007'; ws['B2'].number_format = '@'\n"
       "ws['A2'] = 'Door'; ws['A2'].comment = Comment('1F3', 'me'); wb.create_sheet('Other')\n"
       "wb.save(sys.argv[1])\n",
       made.string()});
  ASSERT_EQ(py.exit_code, 0) << py.err;
  EXPECT_EQ(Ok({"open", made.string()}).out, "plan.xlsx\n");
  EXPECT_EQ(Ok({"sheets", "plan.xlsx"}).out, "Blocks\nOther\n");
  EXPECT_EQ(Ok({"get", "plan.xlsx", "Blocks", "B2"}).out, "value: 007 (text)\ntext: 007\nformat: @\ncomment: (none)\n");
  EXPECT_THAT(Ok({"get", "plan.xlsx", "Blocks", "A2"}).out, HasSubstr("comment: 1F3\n"));

  // Typed input under "@" stays text; saved and read by openpyxl.
  Ok({"set", "plan.xlsx", "Blocks", "B3", "0042"});
  Ok({"set", "plan.xlsx", "Blocks", "C3", "0042"});
  const auto saved = dir_.path() / "saved.xlsx";
  Ok({"save", "plan.xlsx", saved.string()});
  auto read = sb::test::RunProgram(
      sb::test::SystemPython(),
      {"-c",
       "import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1])['Blocks']\n"
       "print(repr(ws['B2'].value), ws['B2'].number_format, repr(ws['C3'].value), ws['A2'].comment.text)\n",
       saved.string()});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(read.out, "'007' @ 42 1F3\n");

  // Two workbooks of one name cannot be open together.
  auto again = RunSbsheet({"open", made.string()});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_THAT(again.err, HasSubstr("is open already"));
  EXPECT_EQ(Ok({"open", saved.string()}).out, "saved.xlsx\n");
  EXPECT_EQ(Ok({"books"}).out, "plan.xlsx\nsaved.xlsx\n");
  // A click on another workbook's sheet tab: the application's active
  // workbook and sheet are those, as an import reads them.
  Ok({"activate", "plan.xlsx", "Other"});
  EXPECT_EQ(sb::test::Text(sb::test::Get(sb::test::Object(app_, d::kActiveWorkbook), d::kName)), L"plan.xlsx");
  EXPECT_EQ(sb::test::Text(sb::test::Get(sb::test::Object(app_, d::kActiveSheet), d::kName)), L"Other");
  EXPECT_THAT(RunSbsheet({"activate", "plan.xlsx", "Nope"}).err, HasSubstr("has no sheet named \"Nope\""));
  // A file that is no workbook is refused with the reader's reason.
  sb::test::WriteFile(dir_.path() / "junk.xlsx", "not a zip");
  auto junk = RunSbsheet({"open", (dir_.path() / "junk.xlsx").string()});
  EXPECT_EQ(junk.exit_code, 1);
  EXPECT_THAT(junk.err, HasSubstr("Cannot open"));
}

// What a save cannot keep of a workbook's file is said at the save, by the
// client that asked for it (the server's log has it too).
TEST_F(SbsheetSession, ASaveSaysWhatItCouldNotKeep) {
  auto made = sb::test::RunProgram(sb::test::SystemPython(),
                                 {(sb::test::SourceDir() / "tests/platform/sheet/xlsx/corpus/make_corpus.py").string(),
                                  dir_.path().string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  Ok({"open", (dir_.path() / "calc_chain.xlsx").string()});
  EXPECT_EQ(Ok({"save", "calc_chain.xlsx", (dir_.path() / "same.xlsx").string()}).err, "");
  Ok({"set", "calc_chain.xlsx", "Sums", "B3", "20"});
  auto saved = Ok({"save", "calc_chain.xlsx", (dir_.path() / "edited.xlsx").string()});
  EXPECT_THAT(saved.err, HasSubstr("sbsheet: warning: xl/calcChain.xml: left out, since cells changed"));
  EXPECT_TRUE(fs::exists(dir_.path() / "edited.xlsx"));
}

TEST_F(SbsheetSession, UnknownNamesEditModeAndQuit) {
  IDispatchPtr book(sb::test::Method(sb::test::Object(app_, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"sheets", "Nope.xlsx"}, "no workbook named \"Nope.xlsx\" is open"},
      {{"get", "Book1", "Nope", "A1"}, "has no sheet named \"Nope\""},
      {{"set", "Book1", "Sheet1", "A0", "x"}, "no cell"},
      {{"get", "Book1", "Sheet1", "XFE1"}, "no cell"},
      {{"save", "Nope", (dir_.path() / "x.xlsx").string()}, "no workbook named"},
      {{"save", "Book1", (dir_.path() / "missing-folder" / "x.xlsx").string()}, "Cannot save"},
      {{"edit-mode", "sideways"}, "unknown command"},
  };
  for (const Case& c : cases) {
    auto r = RunSbsheet(c.args);
    EXPECT_NE(r.exit_code, 0) << c.args[0];
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args[0];
  }

  // One server per user session: a second one refuses to start.
  auto second = sb::test::RunProgram(sb::test::Sbsheet(), {"serve"}, {}, std::chrono::seconds(30));
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_THAT(second.err, HasSubstr("running already"));

  Ok({"edit-mode", "on"});
  auto busy = RunSbsheet({"books"});
  EXPECT_EQ(busy.exit_code, 1);
  EXPECT_THAT(busy.err, HasSubstr("busy"));
  EXPECT_EQ(sb::test::Invoke(app_, d::kWorkbooks, DISPATCH_PROPERTYGET).hr, RPC_E_CALL_REJECTED);
  Ok({"edit-mode", "off"});
  EXPECT_EQ(Ok({"books"}).out, "Book1\n");

  book = nullptr;
  app_ = nullptr;
  Ok({"quit"});
  EXPECT_TRUE(server_->WaitEnded(30000));
  auto after = sb::test::RunProgram(sb::test::Sbsheet(), {"books"});
  EXPECT_EQ(after.exit_code, 1);
  EXPECT_THAT(after.err, HasSubstr("no spreadsheet server is running"));
}

TEST_F(SbsheetSession, QuitKeepsUnsavedWorkbooksUnlessTheyAreDiscarded) {
  IDispatchPtr book(sb::test::Method(sb::test::Object(app_, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
  book = nullptr;
  Ok({"set", "Book1", "Sheet1", "A1", "Door"});
  // A script: refused, naming the workbook.
  auto refused = RunSbsheet({"quit"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, HasSubstr("unsaved changes in \"Book1\""));
  // A person at a terminal is asked; "n" keeps the server.
  {
    sb::test::TerminalSession terminal(sb::test::Sbsheet(), {"quit"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.WaitFor("Unsaved changes in \"Book1\". Quit and discard them? [y/N] ",
                                 std::chrono::seconds(30)))
        << terminal.output();
    terminal.Type("n");
    EXPECT_EQ(terminal.WaitEnd(std::chrono::seconds(30)), 1);
  }
  EXPECT_EQ(Ok({"books"}).out, "Book1\n");
  // Saved: the quit goes through.
  Ok({"save", "Book1", (dir_.path() / "kept.xlsx").string()});
  app_ = nullptr;
  Ok({"quit"});
  EXPECT_TRUE(server_->WaitEnded(30000));
}

// The open workbooks together stay within the server's memory limit: one
// that would take them past it is refused before it is read, saying so.
// (Each workbook here inflates to 6 MB: 200 cells of 30,000 characters.)
TEST(SbsheetCommands, AWorkbookThatWouldTakeTheServerPastItsMemoryLimitIsRefused) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  for (const char* name : {"one.xlsx", "two.xlsx", "three.xlsx"}) {
    auto made = sb::test::RunProgram(
        sb::test::SystemPython(),
        {"-c",
         "import sys, openpyxl\nwb = openpyxl.Workbook()\n"
         "for row in range(1, 201):\n    wb.active.cell(row, 1, 'x' * 30000)\nwb.save(sys.argv[1])\n",
         (dir.path() / name).string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  setenv("SBSHEET_MEMORY_LIMIT", "16M", 1);
  auto server = std::make_unique<sb::test::ServerProcess>();
  unsetenv("SBSHEET_MEMORY_LIMIT");
  ASSERT_TRUE(server->started());
  EXPECT_EQ(RunSbsheet({"open", (dir.path() / "one.xlsx").string()}).exit_code, 0);
  EXPECT_EQ(RunSbsheet({"open", (dir.path() / "two.xlsx").string()}).exit_code, 0);
  auto third = RunSbsheet({"open", (dir.path() / "three.xlsx").string()});
  EXPECT_EQ(third.exit_code, 1);
  EXPECT_THAT(third.err, HasSubstr("Cannot open \"" + (dir.path() / "three.xlsx").string() + "\": it takes 6 MB"));
  EXPECT_THAT(third.err, HasSubstr("open workbooks' 12 MB that is more than the server's limit of 16 MB"));
  EXPECT_EQ(RunSbsheet({"books"}).out, "one.xlsx\ntwo.xlsx\n");
  server.reset();
  CoUninitialize();
}

}  // namespace
