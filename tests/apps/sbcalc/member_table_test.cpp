// The member table through proxies of `sbcalc`, as the module reaches the
// spreadsheet: the cases sbsheet passes, against LibreOffice Calc.
#include <gtest/gtest.h>

#include "testsupport/automation.h"
#include "testsupport/member_cases.h"
#include "calc_session.h"
#include "sheet/engine/ids.h"

namespace {

namespace d = sb::sheet::engine::dispid;

// The initialiser runs before main, so the environment is registered by the time GoogleTest starts
// the tests. The value itself only gives the lambda something to initialise. Passing false asks
// for an office without windows, which matches the fixture's own default.
const bool installed = [] {
  sb::test::UseSharedCalc(false);
  sb::test::SetExpectedErrorSource(L"sbcalc");
  return true;
}();

using CalcMembers = sb::test::CalcSession;

// GoogleTest skips the body when SetUp fails fatally, so app_ is set here. Workbooks a check
// leaves open are closed by the fixture's TearDown.
TEST_F(CalcMembers, ApplicationAndWorkbooks) { sb::test::CheckApplicationAndWorkbooks(app_); }
TEST_F(CalcMembers, WorkbookAndWorksheets) { sb::test::CheckWorkbookAndWorksheets(app_); }
TEST_F(CalcMembers, WorksheetMembers) { sb::test::CheckWorksheetMembers(app_); }
TEST_F(CalcMembers, RangeValues) { sb::test::CheckRangeValues(app_); }
TEST_F(CalcMembers, ArrayShapes) { sb::test::CheckArrayShapes(app_); }
TEST_F(CalcMembers, RangeComments) { sb::test::CheckRangeComments(app_); }
TEST_F(CalcMembers, RangeFormatting) { sb::test::CheckRangeFormatting(app_); }
TEST_F(CalcMembers, CallFailures) { sb::test::CheckCallFailures(app_); }
TEST_F(CalcMembers, SheetNameRules) { sb::test::CheckSheetNameRules(app_); }
TEST_F(CalcMembers, TypedInputGeneralAndText) { sb::test::CheckTypedInput(app_); }

}  // namespace
