// What a person does in Calc's window, typed with xdotool into a windowed
// Calc on a display server of this program's own: which actions raise
// SheetChange, the calls turned away while a cell is in edit mode, and the
// live link end to end, a typed cell reaching the drawing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/text.h"
#include "calc_session.h"
#include "sheet/engine/ids.h"
#include "sheetapp/server_ids.h"
#include "testsupport/automation.h"
#include "testsupport/event_sink.h"
#include "testsupport/host_script.h"
#include "testsupport/run_program.h"
#include "testsupport/terminal_session.h"
#include "win/message.h"

namespace fs = std::filesystem;

namespace {

namespace d = sb::sheet::engine::dispid;

const sb::Status display = [] {
  sb::Status started = sb::test::StartDisplay();
  if (started) sb::test::UseSharedCalc(true);
  return started;
}();

// xdotool as a person's keyboard; its output.
std::string Xdotool(const std::vector<std::string>& args) {
  auto r = sb::test::RunProgram("/usr/bin/xdotool", args, {}, std::chrono::seconds(30));
  EXPECT_EQ(r.exit_code, 0) << "xdotool " << args[0] << ": " << r.err;
  return r.out;
}

// Serves this thread's apartment (events arrive as calls to it) for `ms`,
// or until `done` holds.
template <class Done>
void Pump(int ms, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// sbcalc's command while this thread serves the events it raises.
sb::test::ProgramResult Sbcalc(const std::vector<std::string>& args) {
  auto done = std::async(std::launch::async, [args] { return sb::test::RunProgram(sb::test::Sbcalc(), args); });
  Pump(60000, [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  return done.get();
}

class TypedIntoCalc : public sb::test::CalcSession {
 protected:
  TypedIntoCalc() : CalcSession(true) {}
  void SetUp() override {
    if (!display) GTEST_SKIP() << sb::ToUtf8(display.message());
    CalcSession::SetUp();
  }
  // The workbook's window, focused for the keyboard.
  std::string Focus(const std::string& book) {
    std::string window = Xdotool({"search", "--sync", "--name", book});
    window = window.substr(0, window.find('\n'));
    Xdotool({"windowfocus", "--sync", window});
    return window;
  }
};

// A new workbook's Sheet1 in a window, a sink on the application: each
// person's action and the events it raised, in one table.
TEST_F(TypedIntoCalc, WhatRaisesSheetChange) {
  IDispatchPtr book(sb::test::Method(sb::test::Object(app_, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
  sb::test::Put(app_, d::kVisible, _variant_t(true));
  IDispatchPtr sheet = sb::test::Object(book, d::kActiveSheet);
  auto* sink = new sb::test::EventSink();
  const DWORD cookie = sb::test::Advise(app_, sink);
  ASSERT_NE(cookie, 0u);
  const std::string window = Focus("Book1");
  Xdotool({"key", "--window", window, "ctrl+Home"});

  struct Case {
    const char* action;
    std::function<void()> act;
    // The events it raises: none, or one with the changed range's corner.
    bool raises;
    long row, column;
  };
  const Case cases[] = {
      {"a text typed, then Enter", [] { Xdotool({"type", "--delay", "5", "42-typed"}); Xdotool({"key", "Return"}); },
       true, 1, 1},
      {"a value put through the member table",
       [&] { sb::test::Put(sb::test::Cell(sheet, 9, 5), d::kValue, _variant_t(L"by automation")); }, false, 0, 0},
      {"the cell above copied and pasted", [] { Xdotool({"key", "Up", "ctrl+c", "Down", "Right", "ctrl+v"}); },
       true, 2, 2},
      // Calc does not report these two to a changes listener.
      {"undo of the paste", [] { Xdotool({"key", "Escape", "ctrl+z"}); }, false, 0, 0},
      {"A1:A3 filled down", [] { Xdotool({"key", "ctrl+Home", "shift+Down", "shift+Down", "ctrl+d"}); }, false, 0, 0},
      {"Delete on a cell", [] { Xdotool({"key", "ctrl+Home", "Delete"}); }, true, 1, 1},
      {"the cursor moved, nothing typed", [] { Xdotool({"key", "Down", "Right"}); }, false, 0, 0},
      {"sbcalc set", [] { EXPECT_EQ(Sbcalc({"set", "Book1", "Sheet1", "D4", "set"}).exit_code, 0); }, true, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const std::size_t before = sink->seen().size();
    c.act();
    Pump(c.raises ? 5000 : 1500, [&] { return sink->seen().size() > before; });
    // Calc tells of one action once.
    Pump(300, [] { return false; });
    auto seen = sink->seen();
    if (!c.raises) {
      EXPECT_EQ(seen.size(), before);
      continue;
    }
    if (seen.size() != before + 1) {
      ADD_FAILURE() << "events: " << seen.size() - before;
      continue;
    }
    EXPECT_TRUE(seen.back().args_in_order);
    EXPECT_EQ(seen.back().book, L"Book1");
    EXPECT_EQ(seen.back().sheet, L"Sheet1");
    EXPECT_EQ(seen.back().row, c.row);
    EXPECT_EQ(seen.back().column, c.column);
  }
  // The actions happened, reported or not: the fill, the undone paste.
  EXPECT_EQ(sb::test::Text(sb::test::Get(sb::test::Cell(sheet, 3, 1), d::kValue)), L"42-typed");
  EXPECT_EQ(sb::test::Get(sb::test::Cell(sheet, 2, 2), d::kValue).vt, VT_EMPTY);
  EXPECT_EQ(sb::test::Unadvise(app_, cookie), S_OK);
  sink->Release();
}

// A person typing into a cell holds it in edit mode: meanwhile every member
// call is turned away as busy, as the spreadsheet turns them away; after
// Enter the same call goes through and finds the typed text in the cell.
TEST_F(TypedIntoCalc, CallsAreTurnedAwayWhileAPersonEditsACell) {
  IDispatchPtr book(sb::test::Method(sb::test::Object(app_, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
  sb::test::Put(app_, d::kVisible, _variant_t(true));
  IDispatchPtr cell = sb::test::Cell(sb::test::Object(book, d::kActiveSheet), 1, 1);
  const std::string window = Focus("Book1");
  Xdotool({"key", "--window", window, "ctrl+Home"});
  // Calc tells of its edit mode a moment after the first key.
  const auto answer_until = [&](auto done) {
    sb::test::Answer a;
    for (int i = 0; i < 100; ++i) {
      a = sb::test::Invoke(cell, d::kValue, DISPATCH_PROPERTYGET);
      if (done(a.hr)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return a;
  };
  Xdotool({"type", "--delay", "5", "held"});
  EXPECT_EQ(answer_until([](HRESULT hr) { return hr == RPC_E_CALL_REJECTED; }).hr, RPC_E_CALL_REJECTED);
  EXPECT_EQ(sb::test::Invoke(app_, d::kWorkbooks, DISPATCH_PROPERTYGET).hr, RPC_E_CALL_REJECTED);
  Xdotool({"key", "Return"});
  sb::test::Answer after = answer_until([](HRESULT hr) { return hr != RPC_E_CALL_REJECTED; });
  ASSERT_EQ(after.hr, S_OK);
  EXPECT_EQ(sb::test::Text(after.value), L"held");
}

// The live link end to end: the sample exported into Calc's window, the
// host at a terminal with the link on, a cell typed into Calc; about a
// second later the host applies it by itself, LIST shows it, and the
// drawing saved shows it to ezdxf.
TEST_F(TypedIntoCalc, ATypedCellReachesTheDrawing) {
  sb::test::TempDir dir;
  const fs::path sample = sb::test::SourceDir() / "samples" / "site-plan.dxf";
  auto exported = sb::test::RunHostScript(dir.path(), "sbond\nExport2\n\n", {sample.string()});
  ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  ASSERT_EQ(sb::test::RunProgram(sb::test::Sbcalc(), {"activate", "Book1", "DOOR"}).exit_code, 0);

  // At the terminal, not in a window of its own on the display.
  sb::test::TerminalSession host(sb::test::BuildBin() / "sbcad", {"--console", sample.string()});
  ASSERT_TRUE(host.started());
  const auto limit = std::chrono::seconds(30);
  ASSERT_TRUE(host.WaitFor("Command: ", limit)) << host.output();
  host.Type("sbond");
  ASSERT_TRUE(host.WaitFor("<Export>: ", limit)) << host.output();
  host.Type("Connect");
  ASSERT_TRUE(host.WaitFor("Command: ", limit, 2)) << host.output();

  // DOOR!B2: the first door's NUMBER.
  const std::string window = Focus("Book1");
  Xdotool({"key", "--window", window, "ctrl+Home", "Right", "Down"});
  Xdotool({"type", "--delay", "5", "D01-typed"});
  Xdotool({"key", "Return"});
  ASSERT_TRUE(host.WaitFor("_import2", std::chrono::seconds(10))) << host.output();
  ASSERT_TRUE(host.WaitFor("Command: ", limit, 3)) << host.output();
  host.Type("LIST");
  host.Type("4A");
  host.Type("");
  EXPECT_TRUE(host.WaitFor("Value: \"D01-typed\"", limit)) << host.output();
  const fs::path saved = dir.path() / "saved.dxf";
  host.Type("SAVEAS");
  host.Type(saved.string());
  host.Type("QUIT");
  ASSERT_EQ(host.WaitEnd(std::chrono::seconds(60)), 0) << host.output();
  auto read = sb::test::RunProgram(
      sb::test::SystemPython(),
      {(sb::test::SourceDir() / "tests/module/import" / "read_drawing.py").string(), saved.string()});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_THAT(read.out, ::testing::HasSubstr("att 4A NUMBER [D01-typed]"));
  EXPECT_THAT(read.out, ::testing::HasSubstr("att 4F NUMBER [D02]"));
}

}  // namespace
