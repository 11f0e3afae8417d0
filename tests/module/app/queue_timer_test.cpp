// The one-second timer's procedure: it sends the deferred import only when
// changes wait, no drain runs and the current drawing is idle.
#include <gtest/gtest.h>

#include "cad/accmd.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "livelink/change_queue.h"
#include "livelink/queue_timer.h"
#include "testsupport/temp_home.h"

namespace {

// Calls the timer procedure directly, with no real timer to wait for, and reads what it sent from
// the document's list of input. The procedure works on process-wide state: the shared change
// queue, the busy event and the host's current document. The fixture therefore prepares the queue
// and the event before a test and clears all three after it.
class QueueTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    TheChangeQueue().Clear();
    // A manual-reset event, not signalled at first: once set, it stays set through a tick until
    // ResetEvent, even if the procedure waits on it.
    ApplyBusyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(ApplyBusyEvent, nullptr);
  }
  void TearDown() override {
    CloseHandle(ApplyBusyEvent);
    ApplyBusyEvent = nullptr;
    TheChangeQueue().Clear();
    // The host outlives the fixture, so open drawings are closed here; a test that starts with no
    // drawing depends on it.
    auto& docs = sb::cad::host::Host::Get().documents();
    while (docs.current()) docs.Close(docs.current());
  }
  static void Tick() { QueueTimerProc(nullptr, 0x0113, 1, 0); }

  sb::test::TempHome home_;
};

}  // namespace

TEST_F(QueueTimer, SendsOnlyWhenChangesWaitNoDrainRunsAndTheDrawingIsIdle) {
  auto& docs = sb::cad::host::Host::Get().documents();
  // No drawing at all: nothing to send to.
  TheChangeQueue().Append(MakeChangeInfo(2, 3, L"Sheet1", L"Book1"));
  // With no document there is no list to look at; the tick only has to return.
  Tick();

  sb::cad::host::Document* doc = docs.New();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->isQuiescent());
  // Input the new drawing may already hold is dropped, so the checks below see only what a tick
  // sent.
  doc->sent_input().clear();

  TheChangeQueue().Clear();
  Tick();
  EXPECT_TRUE(doc->sent_input().empty()) << "empty queue";

  TheChangeQueue().Append(MakeChangeInfo(2, 3, L"Sheet1", L"Book1"));
  SetEvent(ApplyBusyEvent);
  Tick();
  EXPECT_TRUE(doc->sent_input().empty()) << "drain running";

  ResetEvent(ApplyBusyEvent);
  Tick();
  ASSERT_FALSE(doc->sent_input().empty());
  std::wstring sent;
  for (const auto& input : doc->sent_input()) {
    sent += input.text + L"\n";
    EXPECT_TRUE(input.echo);
  }
  EXPECT_EQ(sent, L"sbond\n_import2\n");
  // The timer only sends: the records wait for the drain.
  EXPECT_EQ(TheChangeQueue().Count(), 1u);
}

TEST(ChangeQueue, TakesTheLatestFirstAndCutsLongNames) {
  ChangeQueue q;
  EXPECT_FALSE(q.TakeLast().has_value());
  q.Append(MakeChangeInfo(1, 2, L"A", L"Book"));
  q.Append(MakeChangeInfo(3, 4, L"B", L"Book"));
  auto last = q.TakeLast();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->Column, 3);
  EXPECT_EQ(last->Row, 4);
  EXPECT_STREQ(last->SheetName, L"B");
  EXPECT_EQ(q.Count(), 1u);

  std::wstring longName(400, L'x');
  XLChangeInfo info = MakeChangeInfo(1, 1, longName.c_str(), longName.c_str());
  // A name keeps at most 259 characters: of the 400 given, the first 259 remain and the rest are
  // dropped without an error.
  EXPECT_EQ(std::wstring(info.SheetName), longName.substr(0, 259));
  EXPECT_EQ(std::wstring(info.BookName), longName.substr(0, 259));
}

namespace {
// It starts at 99 so that a command that did not run cannot pass for one during which nothing was
// sent.
size_t g_sentDuringCommand = 99;
void TickInsideACommand() {
  QueueTimerProc(nullptr, 0x0113, 1, 0);
  // The count is taken inside the command, because the drawing is busy only while it runs.
  g_sentDuringCommand = sb::cad::host::Host::Get().documents().current()->sent_input().size();
}
}  // namespace

TEST_F(QueueTimer, WaitsWhileACommandRunsInTheDrawing) {
  auto& docs = sb::cad::host::Host::Get().documents();
  sb::cad::host::Document* doc = docs.New();
  ASSERT_NE(doc, nullptr);
  doc->sent_input().clear();
  TheChangeQueue().Append(MakeChangeInfo(2, 3, L"Sheet1", L"Book1"));
  ASSERT_EQ(acedRegCmds->addCommand(L"QUEUE_TIMER_TEST", L"TICKNOW", L"TICKNOW", ACRX_CMD_MODAL, &TickInsideACommand),
            kCmdOk);
  EXPECT_TRUE(sb::cad::host::Host::Get().RunCommandByName(L"TICKNOW"));
  acedRegCmds->removeGroup(L"QUEUE_TIMER_TEST");
  EXPECT_EQ(g_sentDuringCommand, 0u) << "the drawing was busy with the command";
}
