// The member table, its failures and the events through proxies of a
// server in another process, as the module reaches the spreadsheet.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "../sheet_engine/automation.h"
#include "../sheet_engine/event_sink.h"
#include "../sheet_engine/member_cases.h"
#include "com/activation.h"
#include "com/apartment.h"
#include "com/progid.h"
#include "com/running_object_table.h"
#include "server_process.h"
#include "sheet/engine/ids.h"
#include "testsupport/temp_home.h"

namespace {

namespace d = sb::sheet::engine::dispid;
using sb::sheet::engine::CLSID_Application;

// The server's own object (apps/sheet_common/include/sheetapp/server_ids.h).
constexpr CLSID CLSID_SheetServer = {0x9F4B7E21, 0x6A3C, 0x4D58, {0xB0, 0xE2, 0x3C, 0x71, 0xA8, 0xD4, 0x5F, 0x96}};
constexpr DISPID kEditMode = 0x10008;
constexpr DISPID kQuit = 0x10009;

class OutOfProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    server_ = std::make_unique<sbtest::ServerProcess>();
    ASSERT_TRUE(server_->started());
    app_ = sbtest::Running(CLSID_Application);
    ASSERT_TRUE(app_);
  }
  void TearDown() override {
    app_ = nullptr;
    server_.reset();
    CoUninitialize();
  }
  sbtest::TempHome home_;
  std::unique_ptr<sbtest::ServerProcess> server_;
  IDispatchPtr app_;
};

TEST_F(OutOfProcess, ApplicationAndWorkbooks) { sbtest::CheckApplicationAndWorkbooks(app_); }
TEST_F(OutOfProcess, WorkbookAndWorksheets) { sbtest::CheckWorkbookAndWorksheets(app_); }
TEST_F(OutOfProcess, WorksheetMembers) { sbtest::CheckWorksheetMembers(app_); }
TEST_F(OutOfProcess, RangeValues) { sbtest::CheckRangeValues(app_); }
TEST_F(OutOfProcess, ArrayShapes) { sbtest::CheckArrayShapes(app_); }
TEST_F(OutOfProcess, RangeComments) { sbtest::CheckRangeComments(app_); }
TEST_F(OutOfProcess, RangeFormatting) { sbtest::CheckRangeFormatting(app_); }
TEST_F(OutOfProcess, CallFailures) { sbtest::CheckCallFailures(app_); }
TEST_F(OutOfProcess, SheetNameRules) { sbtest::CheckSheetNameRules(app_); }
TEST_F(OutOfProcess, TypedInputGeneralAndText) { sbtest::CheckTypedInput(app_); }
TEST_F(OutOfProcess, FormulasCalculateAndReadBack) { sbtest::CheckFormulas(app_); }

// A sink in this process hears the server's SheetChange, and reads the
// event's objects back across while the event is delivered.
TEST_F(OutOfProcess, SheetChangeReachesASinkInAnotherProcess) {
  IDispatchPtr books = sbtest::Object(app_, d::kWorkbooks);
  IDispatchPtr book(sbtest::Method(books, d::kAdd, {sbtest::Missing()}));
  IDispatchPtr sheet = sbtest::Object(book, d::kActiveSheet);
  auto* sink = new sbtest::EventSink();
  DWORD cookie = sbtest::Advise(app_, sink);
  ASSERT_NE(cookie, 0u);
  sbtest::Put(sbtest::Cell(sheet, 7, 2), d::kValue, _variant_t(L"edited"));
  auto seen = sink->seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].args_in_order);
  EXPECT_EQ(seen[0].sheet, L"Sheet1");
  EXPECT_EQ(seen[0].book, L"Book1");
  EXPECT_EQ(seen[0].row, 7);
  EXPECT_EQ(seen[0].column, 2);
  EXPECT_EQ(sbtest::Unadvise(app_, cookie), S_OK);
  sbtest::Put(sbtest::Cell(sheet, 7, 2), d::kValue, _variant_t(L"again"));
  EXPECT_EQ(sink->seen().size(), 1u);
  sink->Release();
}

// While a person holds a cell in edit mode every call is turned away; the
// call is an ordinary failed call, and the server takes calls again after.
TEST_F(OutOfProcess, EditModeRejectsEveryCall) {
  IDispatchPtr server = sbtest::Running(CLSID_SheetServer);
  ASSERT_TRUE(server);
  IDispatchPtr books = sbtest::Object(app_, d::kWorkbooks);
  sbtest::Put(server, kEditMode, _variant_t(true));
  EXPECT_EQ(sbtest::Invoke(books, d::kCount, DISPATCH_PROPERTYGET).hr, RPC_E_CALL_REJECTED);
  EXPECT_EQ(sbtest::Invoke(app_, d::kActiveWorkbook, DISPATCH_PROPERTYGET).hr, RPC_E_CALL_REJECTED);
  EXPECT_EQ(sbtest::Invoke(server, kQuit, DISPATCH_METHOD).hr, RPC_E_CALL_REJECTED);
  // Finding the running application still works, as the module's attach does.
  EXPECT_TRUE(sbtest::Running(CLSID_Application));
  auto off = sbtest::RunSbsheet({"edit-mode", "off"});
  EXPECT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(static_cast<LONG>(sbtest::Get(books, d::kCount)), 0);
}

// The way the module starts the spreadsheet when none runs: the ProgID's
// class through LocalServer32, CoCreateInstance, then OleRun.
TEST(Activation, StartsTheRegisteredServerAsTheModuleDoes) {
  sbtest::TempHome home;
  auto reg = sbtest::RunProgram(sbtest::Sbsheet(), {"register"});
  ASSERT_EQ(reg.exit_code, 0) << reg.err;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Application);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, 23, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(OleRun(unknown), S_OK);
    IDispatch* app = nullptr;
    EXPECT_EQ(unknown->QueryInterface(sb::sheet::engine::IID__Application, reinterpret_cast<void**>(&app)), S_OK);
    unknown->Release();
    ASSERT_NE(app, nullptr);
    IDispatchPtr book(sbtest::Method(sbtest::Object(app, d::kWorkbooks), d::kAdd, {sbtest::Missing()}));
    app->Release();
    // It is now the running spreadsheet: attaching finds the same application.
    IDispatchPtr attached = sbtest::Running(CLSID_Application);
    ASSERT_TRUE(attached);
    EXPECT_EQ(sbtest::Text(sbtest::Get(sbtest::Object(attached, d::kActiveWorkbook), d::kName)), L"Book1");
    book = nullptr;
    attached = nullptr;
    IDispatchPtr server = sbtest::Running(CLSID_SheetServer);
    ASSERT_TRUE(server);
    sbtest::Method(server, kQuit);
  }
  // It ends; afterwards nothing is running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sbtest::Running(CLSID_Application) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(sbtest::Running(CLSID_Application));
  CoUninitialize();
}

}  // namespace
