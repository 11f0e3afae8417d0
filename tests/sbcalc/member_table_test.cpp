// The member table through proxies of `sbcalc`, as the module reaches the
// spreadsheet: the cases sbsheet passes, against LibreOffice Calc.
#include <gtest/gtest.h>

#include "../sheet_engine/automation.h"
#include "../sheet_engine/member_cases.h"
#include "calc_session.h"
#include "sheet/engine/ids.h"

namespace {

namespace d = sb::sheet::engine::dispid;

// Initialising this constant runs the lambda before main, so the environment is registered before
// RUN_ALL_TESTS. Passing false asks for an office without windows. The error source is set because
// the shared checks also run against another server.
const bool installed = [] {
  sbtest::UseSharedCalc(false);
  sbtest::SetExpectedErrorSource(L"sbcalc");
  return true;
}();

using CalcMembers = sbtest::CalcSession;

// Each case gets a fresh server and application proxy from the fixture; if its SetUp fails an
// assertion, the check is not run.
TEST_F(CalcMembers, ApplicationAndWorkbooks) { sbtest::CheckApplicationAndWorkbooks(app_); }
TEST_F(CalcMembers, WorkbookAndWorksheets) { sbtest::CheckWorkbookAndWorksheets(app_); }
TEST_F(CalcMembers, WorksheetMembers) { sbtest::CheckWorksheetMembers(app_); }
TEST_F(CalcMembers, RangeValues) { sbtest::CheckRangeValues(app_); }
TEST_F(CalcMembers, ArrayShapes) { sbtest::CheckArrayShapes(app_); }
TEST_F(CalcMembers, RangeComments) { sbtest::CheckRangeComments(app_); }
TEST_F(CalcMembers, RangeFormatting) { sbtest::CheckRangeFormatting(app_); }
TEST_F(CalcMembers, CallFailures) { sbtest::CheckCallFailures(app_); }
TEST_F(CalcMembers, SheetNameRules) { sbtest::CheckSheetNameRules(app_); }
TEST_F(CalcMembers, TypedInputGeneralAndText) { sbtest::CheckTypedInput(app_); }

}  // namespace
