// A Calc of the server's own: a person's unsaved workbook does not hold up
// the server's end, and a Calc that dies ends the server, so that calls fail
// as calls to a dead server and the next attach starts a new one.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

#include "testsupport/automation.h"
#include "calc_session.h"
#include "com/activation.h"
#include "com/apartment.h"
#include "com/progid.h"
#include "sheet/engine/ids.h"
#include "sheetapp/server_ids.h"

namespace {

namespace d = sb::sheet::engine::dispid;
using sb::sheet::engine::CLSID_Application;

// The Calc the server of `home` started, by the pipe file it keeps.
pid_t CalcOf(const sb::test::TempHome& home) {
  std::ifstream in(home.path() / "run" / "calc.pipe");
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

bool Ended(pid_t pid) { return ::kill(pid, 0) != 0; }

TEST(CalcLifecycle, ADeadCalcFailsTheCallsAndTheNextAttachStartsAnother) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display server";
  sb::test::TempHome home;  // a profile and a Calc of this test's own
  ASSERT_EQ(sb::test::RunProgram(sb::test::Sbcalc(), {"register"}).exit_code, 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    sb::test::ServerProcess server(sb::test::Sbcalc(), {});
    ASSERT_TRUE(server.started());
    IDispatchPtr app = sb::test::Running(CLSID_Application);
    ASSERT_TRUE(app);
    sb::test::Put(app, d::kVisible, _variant_t(true));
    IDispatchPtr book(sb::test::Method(sb::test::Object(app, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
    IDispatchPtr cell = sb::test::Cell(sb::test::Object(book, d::kActiveSheet), 1, 1);
    sb::test::Put(cell, d::kValue, _variant_t(L"unsaved"));
    const pid_t calc = CalcOf(home);
    ASSERT_GT(calc, 0);
    ASSERT_EQ(::kill(calc, SIGKILL), 0);
    EXPECT_TRUE(server.WaitEnded(30000));
    EXPECT_EQ(sb::test::Invoke(cell, d::kValue, DISPATCH_PROPERTYGET).hr, RPC_S_SERVER_UNAVAILABLE_HR);
  }
  EXPECT_FALSE(sb::test::Running(CLSID_Application));

  // As the export starts the spreadsheet: the ProgID's class, then OleRun.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, 23, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(OleRun(unknown), S_OK);
  IDispatchPtr app(unknown);
  unknown->Release();
  sb::test::Put(app, d::kVisible, _variant_t(true));
  IDispatchPtr books = sb::test::Object(app, d::kWorkbooks);
  EXPECT_EQ(static_cast<LONG>(sb::test::Get(books, d::kCount)), 0);
  IDispatchPtr book(sb::test::Method(books, d::kAdd, {sb::test::Missing()}));
  sb::test::Put(sb::test::Cell(sb::test::Object(book, d::kActiveSheet), 1, 1), d::kValue, _variant_t(L"unsaved too"));
  const pid_t calc = CalcOf(home);
  ASSERT_GT(calc, 0);
  // Quit with a workbook nobody saved, shown in a window: Calc would ask.
  sb::test::Method(sb::test::Running(sb::sheetapp::CLSID_SheetServer), sb::sheetapp::server_dispid::kQuit);
  book = nullptr;
  books = nullptr;
  app = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Ended(calc) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(Ended(calc));
  while (sb::test::Running(CLSID_Application) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(sb::test::Running(CLSID_Application));
  CoUninitialize();
}

}  // namespace
