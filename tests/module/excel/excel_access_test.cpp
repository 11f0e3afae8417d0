// Attaching to and starting the spreadsheet server, and the typed pointers
// over a real server in another process.
#include <gtest/gtest.h>

#include <memory>

#include "com/com.h"
#include "com/apartment.h"
#include "excel/excel_app.h"
#include "testsupport/server_process.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

// Runs AttachExcel and StartExcel against the real sbsheet program, each test in its own COM
// apartment and temporary home. Attaching needs a server that already runs, while starting
// launches one through the registration, so the tests set up neither, both or only the
// registration. A server started through the registration outlives the pointers to it and has to
// be ended with Quit.
constexpr const char* kClassIdText = "{00024500-0000-0000-C000-000000000046}";

class ExcelAccess : public ::testing::Test {
 protected:
  // S_OK is demanded exactly: CoInitialize answers S_FALSE when the thread is already initialized,
  // so an apartment left open by an earlier test shows up here.
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  // Runs after the test body's locals are gone, so their pointers are released while COM is still
  // up.
  void TearDown() override { CoUninitialize(); }
  // Needed before a program id is used: without it the lookup ends in CO_E_CLASSSTRING, as the
  // first test shows.
  void Register() {
    auto r = sb::test::RunProgram(sb::test::Sbsheet(), {"register"}, {}, std::chrono::seconds(30));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  }
  // Ends a server this test started through the registration, with the
  // workbooks the test made.
  void Quit() {
    auto r = sb::test::RunSbsheet({"quit", "--discard"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  }
  sb::test::TempHome home_;
};

}  // namespace

TEST_F(ExcelAccess, WithoutARegistrationOrAServerBothFailWithTheirCodes) {
  ExcelAppPtr app;
  EXPECT_EQ(AttachExcel(kExcelProgId, app), CO_E_CLASSSTRING);
  EXPECT_FALSE(app);
  // A class id in text form needs no program id lookup, so the failure comes from the next step:
  // no running object here, no registered class for StartExcel below.
  EXPECT_EQ(AttachExcel(kClassIdText, app), MK_E_UNAVAILABLE);
  EXPECT_EQ(StartExcel(kExcelProgId, app), CO_E_CLASSSTRING);
  EXPECT_EQ(StartExcel(kClassIdText, app), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(AttachExcel("{not a guid}", app), CO_E_CLASSSTRING);
  // Not a text of the ANSI code page (UTF-8 here): the system's last error.
  EXPECT_EQ(AttachExcel("Excel\xff.Application", app), static_cast<HRESULT>(0x80070459));
  // None of the failed calls put anything into app.
  EXPECT_FALSE(app);
}

TEST_F(ExcelAccess, AttachGivesTheRunningServer) {
  sb::test::ServerProcess server;
  ASSERT_TRUE(server.started());
  Register();
  ExcelAppPtr app;
  ASSERT_EQ(AttachExcel(kExcelProgId, app), S_OK);
  ASSERT_TRUE(app);
  ExcelAppPtr again;
  ASSERT_EQ(AttachExcel(kClassIdText, again), S_OK);
  EXPECT_FALSE(app.GetActiveWorkbook());  // none open yet
  WorkbookPtr book = app.GetWorkbooks().Add();
  ASSERT_TRUE(book);
  // Both pointers reach the one server.
  EXPECT_EQ(again.GetWorkbooks().GetCount(), 1);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(again.GetActiveWorkbook().GetName())),
            std::wstring(static_cast<const wchar_t*>(book.GetName())));
}

TEST_F(ExcelAccess, StartRunsTheRegisteredServerAndItsObjectsAnswer) {
  Register();
  ExcelAppPtr app;
  ASSERT_EQ(StartExcel(kExcelProgId, app), S_OK);
  ASSERT_TRUE(app);
  {
    // The pointers made from here on live in an inner block, so they are released before app is
    // cleared below.
    app.PutVisible(true);
    app.PutInteractive(true);
    WorkbookPtr book = app.GetWorkbooks().Add();
    book.Activate();
    WorksheetsPtr sheets = book.GetWorksheets();
    ASSERT_GE(sheets.GetCount(), 1);
    // Collections count from 1.
    WorksheetPtr sheet = sheets.GetItem(1);
    ASSERT_TRUE(sheet);
    sheet.PutName(L"Blocks");
    // Read back through the application instead of sheet, which shows that the new name reached
    // the server.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(app.GetActiveSheet().GetName())), L"Blocks");
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(sheet.GetParent().GetName())),
              std::wstring(static_cast<const wchar_t*>(book.GetName())));

    // Row 2, column 3 is the cell C2, which is read back by that address below.
    RangePtr cell = sheet.GetCells().GetItem(2, 3);
    cell.PutValue(_variant_t(L"door"));
    EXPECT_EQ(cell.GetRow(), 2);
    EXPECT_EQ(cell.GetColumn(), 3);
    _variant_t value = sheet.GetRange(_variant_t(L"C2")).GetValue();
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(value.bstrVal), L"door");
    cell.GetFont().PutBold(true);

    EXPECT_FALSE(cell.GetComment());
    cell.AddComment(_variant_t(L"Sheetbond:Handle"));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(cell.GetComment().Text())), L"Sheetbond:Handle");

    // The server refuses index 0 of a collection: its texts and its code.
    try {
      (void)sheets.GetItem(0);
      // ADD_FAILURE does not leave the test, so Quit still runs.
      ADD_FAILURE() << "index 0 was not refused";
    } catch (const _com_error& e) {
      EXPECT_TRUE(FAILED(e.Error()));
      // DISP_E_EXCEPTION only says that exception details were filled in; the error has to carry
      // the code from those details.
      EXPECT_NE(e.Error(), DISP_E_EXCEPTION);
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(e.Source())), L"sbsheet");
      EXPECT_NE(static_cast<const wchar_t*>(e.Description()), nullptr);
    }
  }
  // Releasing the pointer leaves the server running.
  app = nullptr;
  ExcelAppPtr attached;
  EXPECT_EQ(AttachExcel(kExcelProgId, attached), S_OK);
  // The one workbook is the one added above, so this is the same server and not a fresh one.
  EXPECT_EQ(attached.GetWorkbooks().GetCount(), 1);
  // Let go first, so the test holds no pointer into the server when Quit ends it.
  attached = nullptr;
  Quit();
}
