// The member table, its failures and the events through proxies of a
// server in another process, as the module reaches the spreadsheet.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "testsupport/automation.h"
#include "testsupport/event_sink.h"
#include "testsupport/member_cases.h"
#include "com/activation.h"
#include "com/apartment.h"
#include "com/progid.h"
#include "com/running_object_table.h"
#include "testsupport/server_process.h"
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
    server_ = std::make_unique<sb::test::ServerProcess>();
    ASSERT_TRUE(server_->started());
    app_ = sb::test::Running(CLSID_Application);
    ASSERT_TRUE(app_);
  }
  void TearDown() override {
    app_ = nullptr;
    server_.reset();
    CoUninitialize();
  }
  sb::test::TempHome home_;
  std::unique_ptr<sb::test::ServerProcess> server_;
  IDispatchPtr app_;
};

TEST_F(OutOfProcess, ApplicationAndWorkbooks) { sb::test::CheckApplicationAndWorkbooks(app_); }
TEST_F(OutOfProcess, WorkbookAndWorksheets) { sb::test::CheckWorkbookAndWorksheets(app_); }
TEST_F(OutOfProcess, WorksheetMembers) { sb::test::CheckWorksheetMembers(app_); }
TEST_F(OutOfProcess, RangeValues) { sb::test::CheckRangeValues(app_); }
TEST_F(OutOfProcess, ArrayShapes) { sb::test::CheckArrayShapes(app_); }
TEST_F(OutOfProcess, RangeComments) { sb::test::CheckRangeComments(app_); }
TEST_F(OutOfProcess, RangeFormatting) { sb::test::CheckRangeFormatting(app_); }
TEST_F(OutOfProcess, CallFailures) { sb::test::CheckCallFailures(app_); }
TEST_F(OutOfProcess, SheetNameRules) { sb::test::CheckSheetNameRules(app_); }
TEST_F(OutOfProcess, TypedInputGeneralAndText) { sb::test::CheckTypedInput(app_); }
TEST_F(OutOfProcess, FormulasCalculateAndReadBack) { sb::test::CheckFormulas(app_); }

// A sink in this process hears the server's SheetChange, and reads the
// event's objects back across while the event is delivered.
TEST_F(OutOfProcess, SheetChangeReachesASinkInAnotherProcess) {
  IDispatchPtr books = sb::test::Object(app_, d::kWorkbooks);
  IDispatchPtr book(sb::test::Method(books, d::kAdd, {sb::test::Missing()}));
  IDispatchPtr sheet = sb::test::Object(book, d::kActiveSheet);
  auto* sink = new sb::test::EventSink();
  DWORD cookie = sb::test::Advise(app_, sink);
  ASSERT_NE(cookie, 0u);
  sb::test::Put(sb::test::Cell(sheet, 7, 2), d::kValue, _variant_t(L"edited"));
  auto seen = sink->seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].args_in_order);
  EXPECT_EQ(seen[0].sheet, L"Sheet1");
  EXPECT_EQ(seen[0].book, L"Book1");
  EXPECT_EQ(seen[0].row, 7);
  EXPECT_EQ(seen[0].column, 2);
  EXPECT_EQ(sb::test::Unadvise(app_, cookie), S_OK);
  sb::test::Put(sb::test::Cell(sheet, 7, 2), d::kValue, _variant_t(L"again"));
  EXPECT_EQ(sink->seen().size(), 1u);
  sink->Release();
}

// While a person holds a cell in edit mode every call is turned away; the
// call is an ordinary failed call, and the server takes calls again after.
TEST_F(OutOfProcess, EditModeRejectsEveryCall) {
  IDispatchPtr server = sb::test::Running(CLSID_SheetServer);
  ASSERT_TRUE(server);
  IDispatchPtr books = sb::test::Object(app_, d::kWorkbooks);
  sb::test::Put(server, kEditMode, _variant_t(true));
  EXPECT_EQ(sb::test::Invoke(books, d::kCount, DISPATCH_PROPERTYGET).hr, RPC_E_CALL_REJECTED);
  EXPECT_EQ(sb::test::Invoke(app_, d::kActiveWorkbook, DISPATCH_PROPERTYGET).hr, RPC_E_CALL_REJECTED);
  EXPECT_EQ(sb::test::Invoke(server, kQuit, DISPATCH_METHOD).hr, RPC_E_CALL_REJECTED);
  // Finding the running application still works, as the module's attach does.
  EXPECT_TRUE(sb::test::Running(CLSID_Application));
  auto off = sb::test::RunSbsheet({"edit-mode", "off"});
  EXPECT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(static_cast<LONG>(sb::test::Get(books, d::kCount)), 0);
}

// The way the module starts the spreadsheet when none runs: the ProgID's
// class through LocalServer32, CoCreateInstance, then OleRun.
TEST(Activation, StartsTheRegisteredServerAsTheModuleDoes) {
  sb::test::TempHome home;
  auto reg = sb::test::RunProgram(sb::test::Sbsheet(), {"register"});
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
    IDispatchPtr book(sb::test::Method(sb::test::Object(app, d::kWorkbooks), d::kAdd, {sb::test::Missing()}));
    app->Release();
    // It is now the running spreadsheet: attaching finds the same application.
    IDispatchPtr attached = sb::test::Running(CLSID_Application);
    ASSERT_TRUE(attached);
    EXPECT_EQ(sb::test::Text(sb::test::Get(sb::test::Object(attached, d::kActiveWorkbook), d::kName)), L"Book1");
    book = nullptr;
    attached = nullptr;
    IDispatchPtr server = sb::test::Running(CLSID_SheetServer);
    ASSERT_TRUE(server);
    sb::test::Method(server, kQuit);
  }
  // It ends; afterwards nothing is running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (sb::test::Running(CLSID_Application) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(sb::test::Running(CLSID_Application));
  CoUninitialize();
}

}  // namespace
