#pragma once
// The formulas of one workbook, calculated by libixion: every value of the
// workbook's sheets is mirrored into an ixion document, every formula too,
// and a change of cells calculates what depends on them. Results are
// written into the formula cells (only those whose result changed, so that
// a formula the file stored a result for keeps that result until one of its
// inputs changes).
//
// A formula ixion cannot evaluate (a function it does not implement or
// know, a defined name, another workbook's cells) keeps the result it had,
// and stands in with it for what depends on it; a file saved after changes
// asks the next application to calculate its formulas again. Array formulas
// are not the model's (ixion's document has none; only its lower-level
// model context groups formula cells), so they too keep their results.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sheet/model/cell_ref.h"
#include "sheet/model/cell_value.h"
#include "sheet/model/formula_text.h"

namespace ixion {
class document;
}

namespace sb::sheet {

class Workbook;
class Worksheet;

class FormulaEngine {
 public:
  explicit FormulaEngine(Workbook& book);
  ~FormulaEngine();
  FormulaEngine(const FormulaEngine&) = delete;
  FormulaEngine& operator=(const FormulaEngine&) = delete;

  // Whether the engine still mirrors the workbook's sheet list.
  bool Matches(const Workbook& book) const;
  // Formulas without a result get one.
  void CalculateMissing();
  // The cells of `sheet` in `range` were written.
  void Changed(Worksheet& sheet, const RangeRef& range);
  // The formulas standing in with their last results, as (sheet, cell).
  std::vector<std::pair<std::size_t, CellRef>> Uncalculated() const;

 private:
  struct Key {
    std::size_t sheet;
    CellRef cell;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  // The cell's content into ixion; `as_value`: a formula as its last result.
  void Mirror(std::size_t sheet, CellRef c, bool as_value = false);
  // The formula of `key` as ixion is to calculate it, or nothing when ixion
  // cannot give the spreadsheet's result (text_operands.cpp).
  std::optional<std::string> ForIxion(const Key& key, const std::string& formula);
  // The formulas whose arithmetic takes cells of `sheet` in `range`.
  std::set<Key> ArithmeticOn(std::size_t sheet, const RangeRef& range) const;
  // A new ixion document with every cell and formula, calculated.
  void Build();
  void BuildDocument();
  // Takes note of the function an ixion failure names; false when it names none anew.
  bool Refused(const std::string& what);
  bool Calculable(const std::string& formula) const;
  void Calculate();
  std::optional<CellValue> Result(const Key& key, const CellValue& now) const;
  // Writes the results that changed since the last calculation into their
  // cells (`missing`: only those of cells without a result yet).
  void Collect(bool missing);

  Workbook& book_;
  std::vector<std::wstring> sheet_names_;
  std::unique_ptr<ixion::document> doc_;
  std::map<Key, CellValue> results_;  // of the formulas ixion calculates, as last calculated
  std::set<Key> uncalculable_;
  // The cells formulas take in their arithmetic, with those formulas: how
  // ixion is to calculate them depends on whether those cells hold texts.
  std::map<Key, std::set<Key>> arithmetic_on_;
  // Formulas whose failure in ixion is the spreadsheet's #VALUE! (a text
  // that is no number taken in arithmetic).
  std::set<Key> value_errors_;
  // Formulas given to ixion otherwise than written (texts in arithmetic).
  std::map<Key, std::string> given_;
  // Formulas ixion gave no result: they stand in with their last results
  // until they are written anew.
  std::set<Key> as_values_;
  bool building_ = false;  // the document is being built
  bool stale_ = false;     // the document no longer mirrors the workbook: built anew before calculating
  std::set<std::string> unimplemented_;  // functions ixion refused, upper case
  bool calculate_nothing_ = false;       // ixion failed beyond a function
};

}  // namespace sb::sheet
