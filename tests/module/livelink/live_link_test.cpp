// The live link as a person uses it: the host program with the module, a
// drawing file, the spreadsheet server in its own process, and cells typed
// into the server by `sbsheet set` while the link is on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com/apartment.h"
#include "testsupport/server_process.h"
#include "testsupport/terminal_session.h"
#include "testsupport/host_script.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;
using sb::test::BuildBin;
using sb::test::RunProgram;

namespace {

// A drawing with two references of block TAGS (attributes A and B, "old"),
// and a workbook in the export's layout naming them by handle.
constexpr const char* kMakeFiles = R"(import sys, ezdxf, openpyxl
from openpyxl.comments import Comment
folder = sys.argv[1]
doc = ezdxf.new()
blk = doc.blocks.new("TAGS")
blk.add_attdef("A", (0, 0))
blk.add_attdef("B", (0, 1))
handles = []
for i in range(2):
    ins = doc.modelspace().add_blockref("TAGS", (i * 10, 0))
    ins.add_attrib("A", "old", (i * 10, 0))
    ins.add_attrib("B", "old", (i * 10, 1))
    handles.append(ins.dxf.handle)
doc.saveas(folder + "/drawing.dxf")
wb = openpyxl.Workbook()
ws = wb.active
ws.title = sys.argv[2]
for c, text in enumerate(["Block name", "A", "B", "X"], 1):
    ws.cell(1, c, text)
ws.cell(1, 4).comment = Comment("X", "sbond")
for r, h in enumerate(handles, 2):
    ws.cell(r, 1, "TAGS").comment = Comment(h, "sbond")
    ws.cell(r, 2, "old")
    ws.cell(r, 3, "old")
wb.save(folder + "/" + sys.argv[3])
)";

std::string Attributes(const fs::path& drawing) {
  auto r = RunProgram(sb::test::SystemPython(),
                      {"-c",
                       "import sys, ezdxf\n"
                       "d = ezdxf.readfile(sys.argv[1])\n"
                       "print(';'.join(a.dxf.tag + '=' + a.dxf.text for i in d.modelspace().query('INSERT') "
                       "for a in i.attribs))",
                       drawing.string()},
                      {}, std::chrono::seconds(60));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class LiveLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    server_.emplace();
    ASSERT_TRUE(server_->started());
    ASSERT_EQ(Sbsheet({"register"}).exit_code, 0);
  }
  void TearDown() override {
    server_.reset();
    CoUninitialize();
  }

  void MakeFiles(const std::string& sheet, const std::string& book) {
    auto r = RunProgram(sb::test::SystemPython(), {"-c", kMakeFiles, dir_.path().string(), sheet, book}, {},
                        std::chrono::seconds(60));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto open = Sbsheet({"open", (dir_.path() / book).string()});
    ASSERT_EQ(open.exit_code, 0) << open.err;
  }

  static sb::test::ProgramResult Sbsheet(const std::vector<std::string>& args) { return sb::test::RunSbsheet(args); }

  // Runs the host on the drawing with `script` while `edits` runs once the
  // link is on: the script saves a marker copy right after connecting, then
  // waits long enough for the one-second timer to drain, then saves.
  sb::test::ProgramResult RunWithEdits(const std::string& connect, const std::function<void()>& edits) {
    const fs::path marker = dir_.path() / "connected.dxf";
    const std::string script = "sbond\n" + connect + "\nSAVEAS\n" + marker.string() + "\nDELAY 3000\nQSAVE\n";
    sb::test::ProgramResult result;
    std::thread host([&] {
      result = sb::test::RunHostScript(dir_.path(), script, {(dir_.path() / "drawing.dxf").string()},
                                     std::chrono::seconds(90));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (fs::exists(marker)) edits();
    host.join();
    return result;
  }

  // The host at a terminal on the drawing with the link on, back at
  // "Command: ".
  std::unique_ptr<sb::test::TerminalSession> StartConnected() {
    auto host = std::make_unique<sb::test::TerminalSession>(BuildBin() / "sbcad",
                                                          std::vector<std::string>{Drawing().string()});
    EXPECT_TRUE(host->started());
    EXPECT_TRUE(host->WaitFor("Command: ", kPromptLimit)) << host->output();
    host->Type("sbond");
    EXPECT_TRUE(host->WaitFor(kKeywordPrompt, kPromptLimit)) << host->output();
    host->Type("Connect");
    EXPECT_TRUE(host->WaitFor("Command: ", kPromptLimit, 2)) << host->output();
    return host;
  }
  // Saves the drawing as `file` and leaves the host; its exit status.
  static int SaveAndQuit(sb::test::TerminalSession& host, const fs::path& file) {
    host.Type("SAVEAS");
    host.Type(file.string());
    host.Type("QUIT");
    return host.WaitEnd(std::chrono::seconds(60));
  }
  fs::path Drawing() const { return dir_.path() / "drawing.dxf"; }
  fs::path Saved() const { return dir_.path() / "saved.dxf"; }

  static constexpr auto kPromptLimit = std::chrono::seconds(30);
  static constexpr const char* kKeywordPrompt = "<Export>: ";

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  std::optional<sb::test::ServerProcess> server_;
};

}  // namespace

TEST_F(LiveLink, EditedCellsReachTheDrawingThroughTheTimerAndUnloadEndsTheSinkThread) {
  MakeFiles("Blocks", "book.xlsx");
  auto r = RunWithEdits("Connect\nsbond\nConnect", [&] {
    // Three quick edits, one drain; an emptied cell; the X column and the
    // header row change nothing.
    EXPECT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "B2", "fresh"}).exit_code, 0);
    EXPECT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "C3", ""}).exit_code, 0);
    EXPECT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "D2", "77"}).exit_code, 0);
    EXPECT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "B1", "A"}).exit_code, 0);
  });
  // The host ends, the module unloads and the sink thread with it.
  ASSERT_FALSE(r.timed_out) << r.out;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("_import2"), std::string::npos) << r.out;
  EXPECT_EQ(Attributes(dir_.path() / "connected.dxf"), "A=fresh;B=old;A=old;B=\n") << r.out;
}

TEST_F(LiveLink, AWorkbookThatIsNotActiveIsFoundAndLongNamesAreKeptWhole) {
  const std::string sheet(31, 's');
  // The longest name a file of this system can carry.
  const std::string book = std::string(250, 'b') + ".xlsx";
  MakeFiles(sheet, book);
  // Another workbook opened later is the active one.
  auto other = RunProgram(sb::test::SystemPython(),
                          {"-c", "import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.save(sys.argv[1])",
                           (dir_.path() / "other.xlsx").string()},
                          {}, std::chrono::seconds(60));
  ASSERT_EQ(other.exit_code, 0) << other.err;
  ASSERT_EQ(Sbsheet({"open", (dir_.path() / "other.xlsx").string()}).exit_code, 0);
  auto r = RunWithEdits("Connect", [&] {
    EXPECT_EQ(Sbsheet({"set", book, sheet, "B3", "far"}).exit_code, 0);
  });
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Attributes(dir_.path() / "connected.dxf"), "A=old;B=old;A=far;B=old\n") << r.out;
}

TEST(LiveLinkWithoutServer, DisconnectWithoutConnectDoesNothing) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = sb::test::RunHostScript(dir.path(), "sbond\nDisconnect\nsbond\nImport2\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("[Error]"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, "Command: sbond"), 2u) << r.out;
}

TEST_F(LiveLink, AnExportOfTypedNamesLeavesTheLinkOnWhenItWasOn) {
  MakeFiles("Blocks", "book.xlsx");
  // Export2 switches the link off for its own writes, and on again after.
  auto r = RunWithEdits("Connect\nsbond\nExport2\nTAGS", [&] {
    EXPECT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "B2", "after export"}).exit_code, 0);
  });
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Attributes(dir_.path() / "connected.dxf"), "A=after export;B=old;A=old;B=old\n") << r.out;
}

TEST_F(LiveLink, APasteReachesTheDrawingWithEveryCellOfTheBlock) {
  MakeFiles("Blocks", "book.xlsx");
  sb::test::WriteFile(dir_.path() / "block.tsv", "p1\tp2\nq1\tq2\n");
  auto r = RunWithEdits("Connect", [&] {
    EXPECT_EQ(Sbsheet({"paste", "book.xlsx", "Blocks", "B2", (dir_.path() / "block.tsv").string()}).exit_code, 0);
  });
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Attributes(dir_.path() / "connected.dxf"), "A=p1;B=p2;A=q1;B=q2\n") << r.out;
}

TEST_F(LiveLink, ARestartedSpreadsheetIsFollowedAgainAndTheCommandLineSaysSo) {
  MakeFiles("Blocks", "book.xlsx");
  auto host = StartConnected();
  server_.reset();
  ASSERT_TRUE(host->WaitFor("the spreadsheet application has ended", kPromptLimit)) << host->output();
  server_.emplace();
  ASSERT_TRUE(server_->started());
  ASSERT_EQ(Sbsheet({"open", (dir_.path() / "book.xlsx").string()}).exit_code, 0);
  ASSERT_TRUE(host->WaitFor("its edits are followed again", kPromptLimit)) << host->output();
  ASSERT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "B2", "after restart"}).exit_code, 0);
  ASSERT_TRUE(host->WaitFor("_import2", kPromptLimit)) << host->output();
  EXPECT_EQ(SaveAndQuit(*host, Saved()), 0) << host->output();
  EXPECT_EQ(Attributes(Saved()), "A=after restart;B=old;A=old;B=old\n") << host->output();
}

TEST_F(LiveLink, AnEditWhileACommandWaitsForInputIsAppliedOnlyAfterTheCommand) {
  MakeFiles("Blocks", "book.xlsx");
  auto host = StartConnected();
  host->Type("SAVEAS");
  ASSERT_TRUE(host->WaitFor("Save drawing as", kPromptLimit)) << host->output();
  ASSERT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "B2", "held"}).exit_code, 0);
  // Ticks come while the prompt waits; none may reach the drawing.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(host->WaitFor("_import2", std::chrono::milliseconds(0))) << host->output();
  const fs::path during = dir_.path() / "during.dxf";
  host->Type(during.string());
  ASSERT_TRUE(host->WaitFor("_import2", kPromptLimit)) << host->output();
  EXPECT_EQ(SaveAndQuit(*host, Saved()), 0) << host->output();
  EXPECT_EQ(Attributes(during), "A=old;B=old;A=old;B=old\n") << host->output();
  EXPECT_EQ(Attributes(Saved()), "A=held;B=old;A=old;B=old\n") << host->output();
}

TEST_F(LiveLink, EditsQueuedBeforeDisconnectAreStillAppliedAndLaterOnesAreNotQueued) {
  MakeFiles("Blocks", "book.xlsx");
  auto host = StartConnected();
  // Held at the main command's prompt, the timer cannot drain before the
  // link is off.
  host->Type("sbond");
  ASSERT_TRUE(host->WaitFor(kKeywordPrompt, kPromptLimit, 2)) << host->output();
  ASSERT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "B2", "queued"}).exit_code, 0);
  host->Type("Disconnect");
  ASSERT_TRUE(host->WaitFor("_import2", kPromptLimit)) << host->output();
  ASSERT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", "C3", "late"}).exit_code, 0);
  // A typed "Import2" drains whatever is queued: nothing, after Disconnect.
  host->Type("sbond");
  host->Type("Import2");
  EXPECT_EQ(SaveAndQuit(*host, Saved()), 0) << host->output();
  EXPECT_EQ(Attributes(Saved()), "A=queued;B=old;A=old;B=old\n") << host->output();
}

TEST_F(LiveLink, ARefusedCallEndsTheDrainWithTheReportAndTheRestIsAppliedAtALaterTick) {
  MakeFiles("Blocks", "book.xlsx");
  auto host = StartConnected();
  host->Type("SAVEAS");
  ASSERT_TRUE(host->WaitFor("Save drawing as", kPromptLimit)) << host->output();
  // Queued in this order; the drain takes the last first. In the drawing's
  // order: the first reference's A and B, then the second's.
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"B2", "one"}, {"C2", "two"}, {"B3", "three"}, {"C3", "four"}};
  for (const auto& [cell, text] : edits) ASSERT_EQ(Sbsheet({"set", "book.xlsx", "Blocks", cell, text}).exit_code, 0);
  ASSERT_EQ(Sbsheet({"edit-mode", "on"}).exit_code, 0);
  host->Type((dir_.path() / "during.dxf").string());
  const std::string report = "Call was rejected by callee.";
  const bool reported = host->WaitFor(report, kPromptLimit);
  ASSERT_EQ(Sbsheet({"edit-mode", "off"}).exit_code, 0);
  ASSERT_TRUE(reported) << host->output();
  // Each refused drain lost its record (a tick may come before the edit
  // mode ends); the rest comes in at a later tick, in a drain that ends
  // at the prompt without a report.
  const auto appliedDrain = [&] {
    const std::string& out = host->output();
    for (std::size_t at = out.find("_import2"); at != std::string::npos; at = out.find("_import2", at + 1)) {
      const std::size_t end = out.find("Command: ", at);
      if (end != std::string::npos && out.substr(at, end - at).find(report) == std::string::npos) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + kPromptLimit;
  while (!appliedDrain() && std::chrono::steady_clock::now() < deadline)
    (void)host->WaitFor("Command: ", std::chrono::milliseconds(200),
                        sb::test::Occurrences(host->output(), "Command: ") + 1);
  ASSERT_TRUE(appliedDrain()) << host->output();
  EXPECT_EQ(SaveAndQuit(*host, Saved()), 0) << host->output();
  const std::size_t refused = sb::test::Occurrences(host->output(), report);
  ASSERT_GE(refused, 1u);
  ASSERT_LT(refused, edits.size()) << host->output();
  std::string expected;
  for (std::size_t i = 0; i < edits.size(); ++i)
    expected += std::string(i % 2 ? "B=" : "A=") + (i < edits.size() - refused ? edits[i].second : "old") +
                (i + 1 < edits.size() ? ";" : "\n");
  EXPECT_EQ(Attributes(Saved()), expected) << host->output();
}
