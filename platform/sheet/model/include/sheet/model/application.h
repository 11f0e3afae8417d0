#pragma once
// The spreadsheet application's state: the open workbooks in order, the
// active one, the Visible and Interactive switches, and the listener told of
// every change of cell values (the engine's SheetChange source).
//
// Used from one thread (the engine's); the listener is called on that thread,
// after the change is complete, and may read the model.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "sheet/model/cell_ref.h"
#include "sheet/model/status.h"
#include "sheet/model/workbook.h"

namespace sb::sheet {

class Application {
 public:
  using ChangeListener = std::function<void(Worksheet& sheet, const RangeRef& changed)>;

  Application() = default;
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  std::size_t WorkbookCount() const { return workbooks_.size(); }
  // 0-based; null beyond the count.
  Workbook* WorkbookAt(std::size_t index) const;
  std::shared_ptr<Workbook> WorkbookPtr(std::size_t index) const;
  std::shared_ptr<Workbook> SharedWorkbook(const Workbook* book) const;
  // By name, ignoring case; null when none is open with that name.
  Workbook* FindWorkbook(std::wstring_view name) const;

  // Null when no workbook is open.
  Workbook* ActiveWorkbook() const { return active_; }
  // The active workbook's active sheet; null when no workbook is open.
  Worksheet* ActiveSheet() const;
  // Refused for a workbook not open here.
  Status Activate(Workbook* book);

  // Workbooks.Add: a new "BookN" (N counts up over the session) with three
  // sheets, appended and made active.
  Workbook* AddWorkbook();
  // Opens a workbook made elsewhere (read from a file), appended and made
  // active; refused when a workbook of the same name is open already, as the
  // spreadsheet refuses opening two workbooks of one name.
  Result<Workbook*> AdoptWorkbook(std::shared_ptr<Workbook> book);
  // Gives an open workbook a new name (a save under another file name does);
  // refused when another open workbook has that name, ignoring case.
  Status RenameWorkbook(Workbook* book, std::wstring name);
  // Closes it; the workbook opened last before it becomes active.
  Status CloseWorkbook(Workbook* book);

  bool visible() const { return visible_; }
  void set_visible(bool v) { visible_ = v; }
  bool interactive() const { return interactive_; }
  void set_interactive(bool v) { interactive_ = v; }

  void SetChangeListener(ChangeListener listener) { listener_ = std::move(listener); }
  // Called by the sheets of open workbooks after each change of values.
  void NotifyChange(Worksheet& sheet, const RangeRef& changed);

 private:
  std::vector<std::shared_ptr<Workbook>> workbooks_;
  Workbook* active_ = nullptr;
  int next_book_number_ = 1;
  bool visible_ = false;
  bool interactive_ = true;
  ChangeListener listener_;
};

}  // namespace sb::sheet
