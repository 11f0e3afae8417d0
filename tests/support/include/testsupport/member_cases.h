#pragma once
// The member table's cases, written against any application object: the
// engine's own (in process) or a proxy of a server's (out of process). Each
// starts from an application with no workbook open.
#include "com/dispatch.h"

namespace sb::test {

// The source text the application's refusals carry (the program's name).
void SetExpectedErrorSource(const wchar_t* source);

void CheckApplicationAndWorkbooks(IDispatch* app);
void CheckWorkbookAndWorksheets(IDispatch* app);
void CheckWorksheetMembers(IDispatch* app);
void CheckRangeValues(IDispatch* app);
void CheckArrayShapes(IDispatch* app);
void CheckRangeComments(IDispatch* app);
void CheckRangeFormatting(IDispatch* app);
void CheckCallFailures(IDispatch* app);
void CheckSheetNameRules(IDispatch* app);
void CheckTypedInput(IDispatch* app);
// Formulas typed in, calculated, and read back through Range.Formula.
void CheckFormulas(IDispatch* app);

}  // namespace sb::test
