#pragma once
// A workbook: its name, its sheets in order and the active one. A new
// workbook of the application is "Book1", "Book2", ... with the sheets
// "Sheet1" to "Sheet3"; one read from a file is named by the file's name
// ("plan.xlsx"). A workbook always has at least one sheet once it is in use.
//
// Sheets are held by shared pointers so that the engine's automation objects
// can keep a sheet alive; a sheet's parent() becomes null when its workbook
// goes away.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/model/kept_content.h"
#include "sheet/model/status.h"
#include "sheet/model/worksheet.h"

namespace sb::sheet {

class Application;
class FormulaEngine;

class Workbook {
 public:
  // An empty workbook (no sheets yet): the file reader's start.
  explicit Workbook(std::wstring name);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // A workbook with the sheets "Sheet1" to "Sheet3", the first one active.
  static std::shared_ptr<Workbook> CreateNew(std::wstring name);

  const std::wstring& name() const { return name_; }
  void set_name(std::wstring name) { name_ = std::move(name); }
  // The file it was read from or last saved to; empty for a new one.
  const std::filesystem::path& path() const { return path_; }
  void set_path(std::filesystem::path p) { path_ = std::move(p); }
  // No change of values since it was made, read or saved (the spreadsheet's
  // Saved): a change of values reported to the application clears it, a
  // save sets it again.
  bool saved() const { return saved_; }
  void set_saved(bool saved) { saved_ = saved; }

  // Dates count days from 1904-01-01 instead of 1900-01-00: the date system
  // a file declares, kept with it (its dates are stored as those numbers).
  bool date1904() const { return date1904_; }
  void set_date1904(bool on) { date1904_ = on; }

  // What the file it was read from held beyond the model; null for a new one.
  const std::shared_ptr<const KeptContent>& kept() const { return kept_; }
  void set_kept(std::shared_ptr<const KeptContent> kept) { kept_ = std::move(kept); }

  // The application it is open in; null when it is not (yet) open.
  Application* application() const { return application_; }
  // Makes this the application's active workbook.
  void Activate();

  std::size_t SheetCount() const { return sheets_.size(); }
  // 0-based; null beyond the count.
  Worksheet* Sheet(std::size_t index) const;
  std::shared_ptr<Worksheet> SheetPtr(std::size_t index) const;
  std::shared_ptr<Worksheet> SharedSheet(const Worksheet* sheet) const;
  // By name, ignoring case as sheet names compare; null when there is none.
  Worksheet* FindSheet(std::wstring_view name) const;
  // 0-based position, or -1 for a sheet of another workbook.
  long IndexOf(const Worksheet* sheet) const;

  // Null only while the workbook has no sheets.
  Worksheet* ActiveSheet() const;
  // Refused for a sheet of another workbook.
  Status SetActiveSheet(const Worksheet* sheet);

  // Appends a sheet with this name, checked by the sheet-name rules; the
  // first sheet appended becomes the active one.
  Result<Worksheet*> AppendSheet(std::wstring_view name);
  // Worksheets.Add with every argument left out: a new sheet placed before
  // the active one, named "Sheet" and one more than the highest number of
  // the sheets so named, made active.
  Worksheet* AddSheet();

  // ---- formulas
  // Calculates the formulas that have no result yet (a file's formulas
  // whose results were not stored): the file reader's last step.
  void CalculateMissing();
  // After cells of `sheet` in `range` were written: their dependants are
  // calculated. Called by the sheets.
  void Recalculate(Worksheet& sheet, const RangeRef& range);
  // The sheet list changed (a sheet added or renamed): the formula engine
  // follows it before the next change is calculated.
  void SheetsChanged();
  // The formulas the engine cannot calculate, which keep their last
  // results (formula_engine.h), in sheet and cell order.
  std::vector<std::pair<const Worksheet*, CellRef>> UncalculatedFormulas() const;

  // Whether `name` may become the name of `sheet` (null: of a new sheet).
  Status CheckSheetName(std::wstring_view name, const Worksheet* sheet) const;

 private:
  friend class Application;
  std::wstring name_;
  std::filesystem::path path_;
  bool date1904_ = false;
  std::shared_ptr<const KeptContent> kept_;
  std::unique_ptr<FormulaEngine> formulas_;
  Application* application_ = nullptr;
  bool saved_ = true;
  std::vector<std::shared_ptr<Worksheet>> sheets_;
  std::size_t active_ = 0;
};

}  // namespace sb::sheet
