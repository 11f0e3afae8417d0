/*
 * Checks how the application, its workbooks and their sheets hang together. The application finds
 * workbooks by name and tracks the active one, and each workbook tracks its own active sheet, so
 * the application's active sheet is reached through both. The tests add, adopt, rename, activate
 * and close workbooks and look at names, order and active objects after each step.
 */
#include "sheet/model/application.h"

#include <gtest/gtest.h>

namespace sb::sheet {
namespace {

std::vector<std::wstring> SheetNames(const Workbook& b) {
  std::vector<std::wstring> names;
  for (std::size_t i = 0; i < b.SheetCount(); ++i) names.push_back(b.Sheet(i)->name());
  return names;
}

TEST(Workbook, NewWorkbooksCountUpAndBecomeActive) {
  Application app;
  EXPECT_EQ(app.ActiveWorkbook(), nullptr);
  EXPECT_EQ(app.ActiveSheet(), nullptr);
  Workbook* one = app.AddWorkbook();
  Workbook* two = app.AddWorkbook();
  EXPECT_EQ(one->name(), L"Book1");
  EXPECT_EQ(two->name(), L"Book2");
  EXPECT_EQ(app.ActiveWorkbook(), two);
  EXPECT_EQ(SheetNames(*one), (std::vector<std::wstring>{L"Sheet1", L"Sheet2", L"Sheet3"}));
  EXPECT_EQ(one->ActiveSheet()->name(), L"Sheet1");
  EXPECT_EQ(app.FindWorkbook(L"book1"), one);
  // Closing the active workbook hands activity to the one still open.
  ASSERT_TRUE(app.CloseWorkbook(two).ok());
  EXPECT_EQ(app.ActiveWorkbook(), one);
  EXPECT_EQ(app.AddWorkbook()->name(), L"Book3");  // numbers are not reused
}

TEST(Workbook, AddSheetGoesBeforeTheActiveOneWithTheNextNumber) {
  Application app;
  Workbook* book = app.AddWorkbook();
  // Sheet indexes start at 0, so Sheet(1) is the second sheet; making it active fixes where the
  // next one is inserted.
  ASSERT_TRUE(book->SetActiveSheet(book->Sheet(1)).ok());  // Sheet2
  Worksheet* added = book->AddSheet();
  EXPECT_EQ(added->name(), L"Sheet4");
  EXPECT_EQ(book->ActiveSheet(), added);
  EXPECT_EQ(SheetNames(*book), (std::vector<std::wstring>{L"Sheet1", L"Sheet4", L"Sheet2", L"Sheet3"}));
  ASSERT_TRUE(added->Rename(L"Doors").ok());
  // Renaming the added sheet freed "Sheet4", so it is given out again, unlike a workbook number.
  // Counting the four sheets and adding one would have given "Sheet5".
  EXPECT_EQ(book->AddSheet()->name(), L"Sheet4");
  EXPECT_EQ(book->FindSheet(L"doors"), added);
}

TEST(Workbook, ActivatingASheetActivatesItsWorkbook) {
  Application app;
  Workbook* one = app.AddWorkbook();
  Workbook* two = app.AddWorkbook();
  // Activating a sheet sets both levels: it becomes active in its workbook, and that workbook
  // becomes active in the application.
  one->Sheet(2)->Activate();
  EXPECT_EQ(app.ActiveWorkbook(), one);
  EXPECT_EQ(app.ActiveSheet(), one->Sheet(2));
  two->Activate();
  // The second workbook still has its first sheet active, as the activation in the other workbook
  // did not touch it.
  EXPECT_EQ(app.ActiveSheet(), two->Sheet(0));
}

TEST(Workbook, AdoptedWorkbooksKeepTheirNameAndRefuseDuplicates) {
  Application app;
  auto book = std::make_shared<Workbook>(L"plan.xlsx");
  ASSERT_TRUE(book->AppendSheet(L"Doors").ok());
  EXPECT_FALSE(book->AppendSheet(L"doors").ok());
  auto adopted = app.AdoptWorkbook(book);
  ASSERT_TRUE(adopted.ok());
  EXPECT_EQ(app.ActiveWorkbook()->name(), L"plan.xlsx");
  auto twin = std::make_shared<Workbook>(L"PLAN.xlsx");
  // The twin gets a sheet so that its name, equal but for case, is the only ground for refusal;
  // the next workbook has a free name but no sheets, and is refused for that.
  ASSERT_TRUE(twin->AppendSheet(L"x").ok());
  EXPECT_FALSE(app.AdoptWorkbook(twin).ok());
  EXPECT_FALSE(app.AdoptWorkbook(std::make_shared<Workbook>(L"empty.xlsx")).ok());

  Workbook* fresh = app.AddWorkbook();
  EXPECT_FALSE(app.RenameWorkbook(fresh, L"Plan.XLSX").ok());
  EXPECT_TRUE(app.RenameWorkbook(fresh, L"other.xlsx").ok());
  EXPECT_EQ(app.FindWorkbook(L"OTHER.xlsx"), fresh);
}

TEST(Workbook, SheetsOutliveTheirClosedWorkbookSafely) {
  Application app;
  int reports = 0;
  app.SetChangeListener([&](Worksheet&, const RangeRef&) { ++reports; });
  std::shared_ptr<Worksheet> kept;
  {
    Workbook* book = app.AddWorkbook();
    // The shared pointer keeps the sheet alive after its workbook closes; the raw workbook pointer
    // must not be used after that.
    kept = book->SheetPtr(0);
    ASSERT_TRUE(app.CloseWorkbook(book).ok());
  }
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_TRUE(kept->SetInput({1, 1}, L"x").ok());  // no report: the sheet is in no open workbook
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace sb::sheet
