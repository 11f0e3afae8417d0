#pragma once
// A burst: the run of member calls a client makes in one go (an export makes
// tens of thousands, a few microseconds apart). While it lasts, every
// workbook it touches is held still in Calc: its undo manager records
// nothing, its views are not redrawn (lockControllers) and its document's
// own deferred work waits (an action lock). Calc then does each write alone,
// not the bookkeeping for a person watching; an insertion of a note costs
// about half as much.
//
// A note inserted into the sheet a view shows costs Calc a walk over every
// note the view knows (1.5 ms a note at 10,000 of them, 0.25 ms otherwise):
// while a burst inserts notes into the shown sheet, the view shows another
// sheet of the workbook. The workbook's active sheet stays the one it was for
// the member table, and the view shows it again at the burst's end.
//
// The burst ends when no call has come for kQuiet, before a save, and when
// the server ends; its workbooks are let go then and Calc redraws them once.
// The server's writes are not in Calc's undo history, as an automation
// client's writes are not undoable in the spreadsheet.
#include <chrono>
#include <vector>

#include "objects.h"
#include "win/timer.h"

namespace sb::sbcalc {

class Burst {
 public:
  static constexpr std::chrono::milliseconds kQuiet{30};

  Burst() = default;
  ~Burst();
  Burst(const Burst&) = delete;
  Burst& operator=(const Burst&) = delete;

  // A call is about to reach `book` (server's thread).
  void Touch(const BookPtr& book);
  // A note is about to go into `sheet`, at `index` in its workbook.
  void Park(const SheetRef& sheet, sal_Int32 index);
  // Lets every workbook go.
  void End();

 private:
  static void Tick(HWND, UINT, UINT_PTR, DWORD);

  std::vector<BookPtr> held_;
  std::chrono::steady_clock::time_point last_call_;
  UINT_PTR timer_ = 0;
};

}  // namespace sb::sbcalc
