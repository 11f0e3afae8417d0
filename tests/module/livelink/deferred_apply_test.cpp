// "Import2": changes queued by hand, drained into a drawing built in the
// test, each changed cell read back from a spreadsheet server in its own
// process, laid out as the export writes it (header in row 1, the handle as
// the comment of column 1).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/dbmain.h"
#include "cmd/cmdsbond.h"
#include "com/apartment.h"
#include "com/com.h"
#include "excel/excel_app.h"
#include "exported_book.h"
#include "livelink/deferred_apply.h"
#include "testsupport/server_process.h"
#include "base/text.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

class DeferredApply : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ApplyBusyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    server_.emplace();  // waits for its application through this apartment
    ASSERT_TRUE(server_->started());
    auto r = sb::test::RunProgram(sb::test::Sbsheet(), {"register"}, {}, std::chrono::seconds(30));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    ASSERT_EQ(AttachExcel(kExcelProgId, app_), S_OK);
    BuildDrawing();
  }
  void TearDown() override {
    TheChangeQueue().Clear();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    app_.Release();
    server_.reset();
    (void)CloseHandle(ApplyBusyEvent);
    ApplyBusyEvent = nullptr;
    CoUninitialize();
  }

  // Block "TAGS" with attributes A and B; two references of it.
  void BuildDrawing() {
    db_ = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    std::vector<std::wstring> handles = livelinktest::AddTaggedReferences(*db_, 2);
    ASSERT_EQ(handles.size(), 2u);
    first_ = handles[0];
    second_ = handles[1];
  }
  std::wstring Text(const std::wstring& handle, const wchar_t* tag) { return livelinktest::AttributeText(handle, tag); }
  WorkbookPtr Book(const wchar_t* sheetName = L"Blocks") {
    return livelinktest::AddExportedBook(app_, sheetName, {first_, second_});
  }
  static void Put(WorkbookPtr& book, LONG row, LONG column, const _variant_t& value) {
    book.GetActiveSheet().GetCells().GetItem(row, column).PutValue(value);
  }
  static void Queue(WorkbookPtr& book, LONG row, LONG column) {
    WorksheetPtr sheet = book.GetActiveSheet();
    TheChangeQueue().Append(MakeChangeInfo(column, row, sheet.GetName(), book.GetName()));
  }

  sb::test::TempHome home_;
  std::optional<sb::test::ServerProcess> server_;
  ExcelAppPtr app_;
  std::unique_ptr<AcDbDatabase> db_;
  std::wstring first_, second_;
};

bool Busy() { return WaitForSingleObject(ApplyBusyEvent, 0) == WAIT_OBJECT_0; }

}  // namespace

TEST_F(DeferredApply, AnEditedAttributeCellReachesItsReferenceAndTheQueueEmpties) {
  WorkbookPtr book = Book();
  Put(book, 2, 2, _variant_t(L"new A"));
  Put(book, 3, 3, _variant_t(42.0));
  Queue(book, 2, 2);
  Queue(book, 3, 3);
  EXPECT_TRUE(DrainChangeQueue());
  EXPECT_EQ(Text(first_, L"A"), L"new A");
  EXPECT_EQ(Text(second_, L"B"), L"42");
  EXPECT_EQ(Text(first_, L"B"), L"old");
  EXPECT_TRUE(TheChangeQueue().IsEmpty());
  EXPECT_FALSE(Busy());
}

TEST_F(DeferredApply, TheSameCellQueuedTwiceEndsWithItsContentAndAnEmptiedCellEmptiesTheAttribute) {
  WorkbookPtr book = Book();
  Queue(book, 2, 2);
  Queue(book, 2, 2);
  Put(book, 2, 2, _variant_t(L"last"));
  EXPECT_TRUE(DrainChangeQueue());
  EXPECT_EQ(Text(first_, L"A"), L"last");
  Put(book, 2, 2, _variant_t());
  Queue(book, 2, 2);
  EXPECT_TRUE(DrainChangeQueue());
  EXPECT_EQ(Text(first_, L"A"), L"");
}

TEST_F(DeferredApply, EditsOutsideAttributeCellsOfDataRowsChangeNothing) {
  WorkbookPtr book = Book();
  Put(book, 2, 4, _variant_t(L"99"));   // the X column
  Put(book, 1, 2, _variant_t(L"B"));    // the header row
  Put(book, 5, 2, _variant_t(L"stray")); // a row without a handle
  // The X column reaches the drawing with no tag at all, which it takes as
  // fully matched; the other two never get that far.
  struct Case {
    LONG row, column;
    bool result;
  };
  for (Case c : {Case{2, 4, true}, Case{1, 2, false}, Case{5, 2, false}}) {
    Queue(book, c.row, c.column);
    EXPECT_EQ(DrainChangeQueue(), c.result) << c.row << "," << c.column;
  }
  EXPECT_EQ(Text(first_, L"A"), L"old");
  EXPECT_EQ(Text(first_, L"B"), L"old");
  EXPECT_EQ(Text(second_, L"A"), L"old");
}

TEST_F(DeferredApply, AnEditOfAnAttributeNoReferenceCarriesIsSaidNotApplied) {
  WorkbookPtr book = Book();
  Put(book, 1, 5, _variant_t(L"WIDTH"));  // a column the block has no attribute for
  Put(book, 2, 5, _variant_t(L"0.9"));
  Queue(book, 2, 5);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DrainChangeQueue());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The edit of cell Blocks!E2 is not applied: no reference with handle " + sb::ToUtf8(first_) +
                     " carries an attribute WIDTH."),
            std::string::npos)
      << out;
  EXPECT_EQ(Text(first_, L"A"), L"old");
}

TEST_F(DeferredApply, AWorkbookAndSheetThatAreNotActiveAreFoundByNameIgnoringCase) {
  WorkbookPtr book = Book(L"Blocks");
  Put(book, 3, 2, _variant_t(L"found"));
  _bstr_t bookName = book.GetName();
  // Another workbook becomes the active one; a second sheet the book's active one.
  WorksheetPtr other = book.GetWorksheets().Add();
  other.PutName(L"Other");
  other.Activate();
  WorkbookPtr second = app_.GetWorkbooks().Add();
  second.Activate();
  std::wstring upperBook(static_cast<const wchar_t*>(bookName));
  for (wchar_t& ch : upperBook) ch = static_cast<wchar_t>(towupper(ch));
  TheChangeQueue().Append(MakeChangeInfo(2, 3, L"BLOCKS", upperBook.c_str()));
  EXPECT_TRUE(DrainChangeQueue());
  EXPECT_EQ(Text(second_, L"A"), L"found");
  // A sheet renamed meanwhile: the change is dropped.
  TheChangeQueue().Append(MakeChangeInfo(2, 3, L"Gone", bookName));
  EXPECT_FALSE(DrainChangeQueue());
}

TEST_F(DeferredApply, AValueWithNoTextEndsTheDrainAndLeavesTheOlderChangesQueued) {
  WorkbookPtr book = Book();
  Put(book, 2, 2, _variant_t(L"kept for later"));
  Queue(book, 2, 2);
  VARIANT na;
  VariantInit(&na);
  na.vt = VT_ERROR;
  na.scode = static_cast<SCODE>(0x800A07FA);  // #N/A
  Put(book, 3, 2, _variant_t(na));
  Queue(book, 3, 2);
  EXPECT_THROW((void)DrainChangeQueue(), _com_error);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(TheChangeQueue().Count(), 1u);
  EXPECT_TRUE(DrainChangeQueue());
  EXPECT_EQ(Text(first_, L"A"), L"kept for later");
}

TEST_F(DeferredApply, WithoutTheSpreadsheetTheQueuedChangesAreDropped) {
  TheChangeQueue().Append(MakeChangeInfo(2, 2, L"Blocks", L"Book1"));
  app_.Release();
  auto r = sb::test::RunSbsheet({"quit"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(server_->WaitEnded(10000));
  EXPECT_FALSE(DrainChangeQueue());
  EXPECT_TRUE(TheChangeQueue().IsEmpty());
  EXPECT_FALSE(Busy());
}

TEST_F(DeferredApply, TheTagIsReadFromTheHeaderOfTheEditedRowsOwnSection) {
  WorkbookPtr book = Book();
  // A second section below the first: its header names B above column 2.
  RangePtr cells = book.GetActiveSheet().GetCells();
  const wchar_t* header[] = {L"Block name", L"B", L"A"};
  for (LONG c = 1; c <= 3; ++c) cells.GetItem(5, c).PutValue(_variant_t(header[c - 1]));
  cells.GetItem(6, 1).PutValue(_variant_t(L"TAGS"));
  (void)cells.GetItem(6, 1).AddComment(_variant_t(second_.c_str()));
  Put(book, 6, 2, _variant_t(L"second's B"));
  Put(book, 2, 2, _variant_t(L"first's A"));
  Queue(book, 6, 2);
  Queue(book, 2, 2);
  EXPECT_TRUE(DrainChangeQueue());
  EXPECT_EQ(Text(first_, L"A"), L"first's A");
  EXPECT_EQ(Text(second_, L"B"), L"second's B");
  EXPECT_EQ(Text(second_, L"A"), L"old");
}
