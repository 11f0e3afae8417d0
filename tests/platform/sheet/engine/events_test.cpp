// SheetChange through the application's AppEvents connection point.
#include <gtest/gtest.h>

#include "testsupport/automation.h"
#include "com/safearray.h"
#include "com/connection_point.h"
#include "testsupport/event_sink.h"
#include "sheet/engine/application.h"
#include "sheet/engine/ids.h"

namespace {

namespace d = sb::sheet::engine::dispid;
using sb::sheet::engine::DIID_AppEvents;

// Every test starts with its own application, one added workbook and a sink already advised on the
// application. The sink goes on last in SetUp, so seen() holds only what the test itself causes.
class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = sb::sheet::engine::CreateApplication();
    IDispatchPtr books = sb::test::Object(app_, d::kWorkbooks);
    book_ = IDispatchPtr(sb::test::Method(books, d::kAdd, {sb::test::Missing()}));
    sheet_ = sb::test::Object(book_, d::kActiveSheet);
    sink_ = new sb::test::EventSink();
    cookie_ = sb::test::Advise(app_, sink_);
    ASSERT_NE(cookie_, 0u);
  }
  void TearDown() override {
    // The fixture's smart pointers would otherwise let go only when the fixture is destroyed,
    // which is after TearDown. Clearing them here drops the sheet and the book before the
    // application's own reference goes.
    sheet_ = nullptr;
    book_ = nullptr;
    sink_->Release();
    app_->Release();
  }
  // app_ and sink_ are raw pointers that each hold one reference, given back by hand in TearDown;
  // the IDispatchPtr members count for themselves.
  IDispatch* app_ = nullptr;
  IDispatchPtr book_, sheet_;
  sb::test::EventSink* sink_ = nullptr;
  DWORD cookie_ = 0;
};

TEST_F(Events, ValueWriteFiresOnceWithSheetThenRange) {
  // Row 4 and column 3 differ on purpose: swapped coordinates would fail the checks below.
  sb::test::Put(sb::test::Cell(sheet_, 4, 3), d::kValue, _variant_t(L"new text"));
  auto seen = sink_->seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].args_in_order);
  EXPECT_EQ(seen[0].sheet, L"Sheet1");
  EXPECT_EQ(seen[0].book, L"Book1");
  EXPECT_EQ(seen[0].row, 4);
  EXPECT_EQ(seen[0].column, 3);
  EXPECT_EQ(seen[0].cells, 1);
}

TEST_F(Events, BlockWriteFiresOnceForTheBlock) {
  // Three rows by two columns, both counted from 1, which is the shape of B2:C4 and gives the 3 *
  // 2 = 6 cells expected below.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 1}};
  _variant_t array;
  array.vt = VT_ARRAY | VT_VARIANT;
  // SafeArrayCreate leaves the elements as empty variants, so this write puts nothing into empty
  // cells and must still be reported. The _variant_t owns the array and destroys it.
  array.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  sb::test::Put(sb::test::Object(sheet_, d::kRange, {_variant_t(L"B2"), _variant_t(L"C4")}), d::kValue, array);
  auto seen = sink_->seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].row, 2);
  EXPECT_EQ(seen[0].column, 2);
  EXPECT_EQ(seen[0].cells, 6);
}

TEST_F(Events, FormatsCommentsAndBoldAreNoValueChanges) {
  IDispatchPtr cell = sb::test::Cell(sheet_, 1, 1);
  sb::test::Put(cell, d::kNumberFormat, _variant_t(L"@"));
  sb::test::Method(cell, d::kAddComment, {_variant_t(L"key")});
  sb::test::Put(sb::test::Object(cell, d::kFont), d::kBold, _variant_t(true));
  sb::test::Method(sb::test::Object(sheet_, d::kColumns), d::kAutoFit);
  EXPECT_TRUE(sink_->seen().empty());
}

TEST_F(Events, UnadviseStopsTheEventsAndOtherSheetsReport) {
  IDispatchPtr sheets = sb::test::Object(book_, d::kWorksheets);
  // Item counts from 1, so 3 is Sheet3, which is not the sheet the fixture took as active. The
  // sink sits on the application and hears of it all the same.
  IDispatchPtr third = sb::test::Object(sheets, d::kItem, {_variant_t(static_cast<LONG>(3))});
  sb::test::Put(sb::test::Cell(third, 9, 9), d::kValue, _variant_t(1.0));
  ASSERT_EQ(sink_->seen().size(), 1u);
  EXPECT_EQ(sink_->seen()[0].sheet, L"Sheet3");
  EXPECT_EQ(sb::test::Unadvise(app_, cookie_), S_OK);
  // The first Unadvise used up the cookie, so the same cookie now names no connection.
  EXPECT_EQ(sb::test::Unadvise(app_, cookie_), CONNECT_E_NOCONNECTION);
  sb::test::Put(sb::test::Cell(third, 9, 9), d::kValue, _variant_t(2.0));
  // Still the one event from before Unadvise: the write of 2.0 added none.
  EXPECT_EQ(sink_->seen().size(), 1u);
}

TEST_F(Events, OnlyAppEventsIsOffered) {
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(app_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  // A sink is called through IDispatch, yet asking for that general interface finds nothing; the
  // point is found under the event interface's own id.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID_AppEvents, &point), S_OK);
  IID iid{};
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID_AppEvents);
  // Both pointers came back with a reference for the caller, and no smart pointer holds them here.
  point->Release();
  container->Release();
}

}  // namespace
