/*
 * Tries to attach to a running spreadsheet, starts one only when that fails, then drives it to an
 * active workbook. The last checkpoint printed tells how far a run came.
 */
#include "cmd/cmdtest.h"

#include "app/host/host_api.h"
#include "excel/excel_app.h"
#include "win/windows.h"

namespace {

// The unit's name as the checkpoints have always printed it.
constexpr const wchar_t* kUnit = L"cmd\\cmdtest";

void Checkpoint(int n) { (void)acutPrintf(L"\nDEBUG: %s (%d)", kUnit, n); }

}  // namespace

bool RunExcelTest() {
  ExcelAppPtr excel;
  Checkpoint(1);
  HRESULT hr = AttachExcel(kExcelProgId, excel);
  if (FAILED(hr)) {
    // A run whose attach succeeds prints 1, 4, 5, 6, 7; a 2 means the attach failed, a 3 that the
    // start failed too.
    Checkpoint(2);
    hr = StartExcel(kExcelProgId, excel, nullptr, kExcelServerContext);
  }
  if (FAILED(hr)) {
    Checkpoint(3);
    (void)MessageBoxW(adsw_acadMainWnd(), L"ERROR: Failed to to obtain Excel object.", L"Error", MB_ICONERROR);
    return false;
  }
  Checkpoint(4);
  if (!excel) {
    (void)acutPrintf(L"\nDEBUG: pExcel == NULL");
    return false;
  }
  excel.PutInteractive(true);
  excel.PutVisible(true);
  Checkpoint(5);
  WorkbookPtr book = excel.GetActiveWorkbook();
  if (!book) book = excel.GetWorkbooks().Add();
  Checkpoint(6);
  book.Activate();
  Checkpoint(7);
  return true;
}
