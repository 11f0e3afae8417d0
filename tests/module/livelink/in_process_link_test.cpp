// The live link inside the test program: a spreadsheet engine of this
// thread's apartment registered as the running spreadsheet, so that the test
// names workbooks as no file name can, makes single calls fail, and counts
// the records the module's sink thread queues.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "app/module_attach.h"
#include "res/res_string.h"
#include "app/sbond_app.h"
#include "base/text.h"
#include "com/apartment.h"
#include "com/com.h"
#include "com/running_object_table.h"
#include "excel/excel_app.h"
#include "exported_book.h"
#include "livelink/app_event_handler.h"
#include "livelink/com_module.h"
#include "livelink/deferred_apply.h"
#include "livelink/link_keywords.h"
#include "testsupport/server_process.h"
#include "sheet/engine/application.h"
#include "sheet/engine/ids.h"
#include "testsupport/dispatch_between.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "win/msgbox_sink.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace xl = sb::sheet::engine::dispid;

// When each read of a comment's text came, and how many are still refused.
struct CommentTextReads {
  int refusalsLeft = 0;
  std::vector<Clock::time_point> at;
};

// Every call passes through to the engine, except that the first reads of a
// comment's text (Comment.Text on an object Range.Comment gave) are refused
// as the spreadsheet refuses a call.
IDispatch* RefusingCommentReads(IDispatch* engine, std::shared_ptr<CommentTextReads> reads) {
  auto hook = std::make_shared<sb::test::DispatchBetween::Hook>(
      [reads](DISPID madeBy, DISPID id, WORD, EXCEPINFO* excep) -> std::optional<HRESULT> {
        if (madeBy != xl::kComment || id != xl::kText) return std::nullopt;
        reads->at.push_back(Clock::now());
        if (reads->refusalsLeft == 0) return std::nullopt;
        --reads->refusalsLeft;
        if (excep) {
          *excep = EXCEPINFO{};
          excep->bstrDescription = SysAllocString(L"The comment cannot be read now.");
          excep->scode = sb::sheet::engine::kRefused;
        }
        return DISP_E_EXCEPTION;
      });
  return new sb::test::DispatchBetween(engine, std::move(hook));
}

class InProcessLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ApplyBusyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The resource strings, from the resource module beside the tests.
    ASSERT_TRUE(AttachModule(nullptr));
    // The sink's interface is marshalled through the registered type
    // library; this program cannot be loaded as one, so the library's own
    // copy beside the tests stands in for the module's file.
    ASSERT_EQ(TheComModule().RegisterServer((sb::test::BuildBin() / "sbondlib_testing.tlb").wstring().c_str()), S_OK);
    auto r = sb::test::RunProgram(sb::test::Sbsheet(), {"register"}, {}, std::chrono::seconds(30));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    engine_ = sb::sheet::engine::CreateApplication();
    ASSERT_NE(engine_, nullptr);
    boxes_ = std::make_shared<sb::win::HeadlessMessageBoxSink>();
    previousBoxes_ = sb::win::SetMessageBoxSink(boxes_);
    db_ = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db_.get());
    handles_ = livelinktest::AddTaggedReferences(*db_, 2);
    ASSERT_EQ(handles_.size(), 2u);
  }
  void TearDown() override {
    // Unsubscribed while this thread serves the sink's calls into the
    // engine; then the thread ends.
    CSbondApp& app = TheSbondApp();
    app.DisconnectLiveLink();
    app.EndLiveLink();
    if (running_) (void)RevokeActiveObject(running_, nullptr);
    if (engine_) engine_->Release();
    TheChangeQueue().Clear();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    (void)sb::win::SetMessageBoxSink(previousBoxes_);
    DetachModule();
    (void)CloseHandle(ApplyBusyEvent);
    ApplyBusyEvent = nullptr;
    CoUninitialize();
  }

  // Makes `application` the running spreadsheet.
  void Run(IUnknown* application) {
    ASSERT_EQ(RegisterActiveObject(application, CLSID_ExcelApplication, ACTIVEOBJECT_STRONG, &running_), S_OK);
  }
  sb::sheet::Application& Model() { return *sb::sheet::engine::ModelOf(engine_); }

  sb::test::TempHome home_;
  IDispatch* engine_ = nullptr;
  DWORD running_ = 0;
  std::shared_ptr<sb::win::HeadlessMessageBoxSink> boxes_;
  std::shared_ptr<sb::win::MessageBoxSink> previousBoxes_;
  std::unique_ptr<AcDbDatabase> db_;
  std::vector<std::wstring> handles_;
};

}  // namespace

TEST_F(InProcessLink, ARefusedHandleReadIsTriedThreeTimesAHundredMillisecondsApartThenDropped) {
  auto reads = std::make_shared<CommentTextReads>();
  IDispatch* refusing = RefusingCommentReads(engine_, reads);
  refusing->AddRef();
  Run(refusing);
  refusing->Release();
  ExcelAppPtr app;
  ASSERT_EQ(AttachExcel(kExcelProgId, app), S_OK);
  WorkbookPtr book = livelinktest::AddExportedBook(app, L"Blocks", handles_);
  RangePtr cells = book.GetActiveSheet().GetCells();
  cells.GetItem(2, 2).PutValue(_variant_t(L"applied"));
  cells.GetItem(3, 2).PutValue(_variant_t(L"refused"));
  const _bstr_t sheetName = book.GetActiveSheet().GetName();
  const _bstr_t bookName = book.GetName();
  TheChangeQueue().Append(MakeChangeInfo(2, 2, sheetName, bookName));
  TheChangeQueue().Append(MakeChangeInfo(2, 3, sheetName, bookName));  // drained first

  reads->refusalsLeft = 3;
  EXPECT_TRUE(DrainChangeQueue());
  // Three refused reads of row 3's handle, each followed by the pause, then
  // row 2's read, which goes through, and the key of its header's X column.
  ASSERT_EQ(reads->at.size(), 5u);
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_GE(reads->at[i] - reads->at[i - 1], std::chrono::milliseconds(100)) << "before read " << i;
  EXPECT_EQ(livelinktest::AttributeText(handles_[1], L"A"), L"old");
  EXPECT_EQ(livelinktest::AttributeText(handles_[0], L"A"), L"applied");
  EXPECT_TRUE(boxes_->Boxes().empty()) << "the dropped change is silent";
}

TEST_F(InProcessLink, ASheetChangeWhoseRangeReadsFromNeitherArgumentShowsTheBoxWithTheLinksCaption) {
  Run(engine_);
  (void)Model().AddWorkbook();
  ExcelAppPtr app;
  ASSERT_EQ(AttachExcel(kExcelProgId, app), S_OK);
  WorksheetPtr sheet = app.GetActiveWorkbook().GetActiveSheet();
  RangePtr cell = sheet.GetCells().GetItem(2, 3);
  auto* handler = new CAppEventHandler;
  handler->AddRef();

  // The spreadsheet's order: the sheet, which is no range, then the range.
  handler->OnSheetChange(sheet.GetInterfacePtr(), cell.GetInterfacePtr());
  std::optional<XLChangeInfo> queued = TheChangeQueue().TakeLast();
  ASSERT_TRUE(queued.has_value());
  EXPECT_EQ(queued->Column, 3);
  EXPECT_EQ(queued->Row, 2);
  EXPECT_TRUE(boxes_->Boxes().empty());

  handler->OnSheetChange(sheet.GetInterfacePtr(), app.GetInterfacePtr());
  EXPECT_TRUE(TheChangeQueue().IsEmpty());
  const std::vector<sb::win::MessageBoxRecord> boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].caption, theResString.LoadResourceString(4));
  EXPECT_EQ(boxes[0].type, MB_OK);
  // The application has no Column: the engine's answer is in the text.
  EXPECT_NE(boxes[0].text.find(L"80020003"), std::wstring::npos) << sb::ToUtf8(boxes[0].text);
  handler->Release();
}

TEST_F(InProcessLink, ConnectTwiceQueuesOneRecordPerEditAndLongNamesAreKeptToTheirLimit) {
  Run(engine_);
  sb::sheet::Workbook* book = Model().AddWorkbook();
  const std::wstring bookName(259, L'b');
  ASSERT_TRUE(Model().RenameWorkbook(book, bookName).ok());
  sb::sheet::Worksheet* sheet = book->Sheet(0);
  const std::wstring sheetName(31, L's');
  ASSERT_TRUE(sheet->Rename(sheetName).ok());
  ASSERT_TRUE(ConnectKeyword());
  ASSERT_TRUE(ConnectKeyword());
  ASSERT_NE(TheSbondApp().m_hEventThread, nullptr);

  // The event reaches the sink thread and is queued before the edit returns.
  ASSERT_TRUE(sheet->SetInput({2, 3}, L"x").ok());
  ASSERT_EQ(TheChangeQueue().Count(), 1u);
  XLChangeInfo change = *TheChangeQueue().TakeLast();
  EXPECT_EQ(change.Column, 3);
  EXPECT_EQ(change.Row, 2);
  EXPECT_EQ(change.SheetName, sheetName);
  EXPECT_EQ(change.BookName, bookName);

  // The model lets a workbook name run longer than the record holds.
  ASSERT_TRUE(Model().RenameWorkbook(book, std::wstring(300, L'c')).ok());
  ASSERT_TRUE(sheet->SetInput({4, 2}, L"y").ok());
  ASSERT_EQ(TheChangeQueue().Count(), 1u);
  change = *TheChangeQueue().TakeLast();
  EXPECT_EQ(change.BookName, std::wstring(259, L'c'));

  ASSERT_TRUE(DisconnectKeyword());
  ASSERT_TRUE(sheet->SetInput({5, 2}, L"z").ok());
  EXPECT_TRUE(TheChangeQueue().IsEmpty());
}
