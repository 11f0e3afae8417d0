#include "formula_engine.h"

#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/document.hpp>
#include <ixion/exceptions.hpp>
#include <ixion/formula_function_opcode.hpp>
#include <ixion/formula_result.hpp>

#include <cctype>
#include <iterator>

#include "base/text.h"
#include "sheet/model/workbook.h"

namespace sb::sheet {

namespace {

// The largest block of written cells mirrored cell by cell; a larger one
// mirrors the whole workbook again.
constexpr std::int64_t kMaxMirroredCells = 1 << 16;

ixion::abs_address_t Address(std::size_t sheet, CellRef c) {
  return ixion::abs_address_t(static_cast<ixion::sheet_t>(sheet), c.row - 1, c.column - 1);
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The functions a formula calls, upper case, string literals skipped.
std::vector<std::string> FunctionsOf(const std::string& formula) {
  std::vector<std::string> names;
  bool quoted = false;
  std::size_t start = std::string::npos;
  for (std::size_t i = 0; i < formula.size(); ++i) {
    char c = formula[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    bool word = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    if (word && start == std::string::npos) start = i;
    if (!word) {
      if (c == '(' && start != std::string::npos) names.push_back(Upper(formula.substr(start, i - start)));
      start = std::string::npos;
    }
  }
  return names;
}

}  // namespace

FormulaEngine::FormulaEngine(Workbook& book) : book_(book) {
  Build();
  // The first results are the baseline: a result the file stored stays
  // until an input of its formula changes.
  bool lost = false;
  for (auto& [key, last] : results_) {
    auto r = Result(key, book.Sheet(key.sheet)->Value(key.cell));
    if (r) last = *r;
    else lost = as_values_.insert(key).second || lost;
  }
  if (lost) Build();
}

void FormulaEngine::Build() {
  building_ = true;
  BuildDocument();
  building_ = false;
  stale_ = false;
}

void FormulaEngine::BuildDocument() {
  // A function ixion knows but does not implement yet stops a whole
  // calculation, and leaves the document unusable: the document is built
  // again with that function's formulas as values.
  for (int tries = 0; tries < 64; ++tries) {
    doc_ = std::make_unique<ixion::document>();
    sheet_names_.clear();
    for (std::size_t s = 0; s < book_.SheetCount(); ++s) {
      sheet_names_.push_back(book_.Sheet(s)->name());
      doc_->append_sheet(ToUtf8(book_.Sheet(s)->name()));
    }
    for (std::size_t s = 0; s < book_.SheetCount(); ++s) {
      const Worksheet& sheet = *book_.Sheet(s);
      for (const auto& [r, row] : sheet.rows())
        for (const auto& e : row)
          if (!sheet.Formula({r, e.column})) Mirror(s, {r, e.column});
      for (const auto& [c, formula] : sheet.formulas()) Mirror(s, c, calculate_nothing_);
    }
    if (calculate_nothing_) return;
    try {
      doc_->calculate(0);
      return;
    } catch (const std::exception& e) {
      if (!Refused(e.what())) break;
    }
  }
  calculate_nothing_ = true;
  BuildDocument();
}

bool FormulaEngine::Refused(const std::string& what) {
  auto at = what.find("name=");
  if (at == std::string::npos) return false;
  std::string name = Upper(what.substr(at + 5, what.find(')', at) - at - 5));
  return !name.empty() && unimplemented_.insert(name).second;
}

FormulaEngine::~FormulaEngine() = default;

bool FormulaEngine::Matches(const Workbook& book) const {
  if (book.SheetCount() != sheet_names_.size()) return false;
  for (std::size_t s = 0; s < sheet_names_.size(); ++s)
    if (book.Sheet(s)->name() != sheet_names_[s]) return false;
  return true;
}

bool FormulaEngine::Calculable(const std::string& formula) const {
  if (formula.find('[') != std::string::npos) return false;  // another workbook's cells
  for (const auto& name : FunctionsOf(formula))
    if (unimplemented_.count(name) ||
        ixion::get_formula_function_opcode(name) == ixion::formula_function_t::func_unknown)
      return false;
  return true;
}

void FormulaEngine::Mirror(std::size_t s, CellRef c, bool as_value) {
  const Worksheet& sheet = *book_.Sheet(s);
  const Key key{s, c};
  const auto address = Address(s, c);
  const std::string* formula = sheet.Formula(c);
  // ixion's dependency tracking fails (an assertion in its range index) when
  // a formula cell is replaced: the document is built anew instead.
  if (!building_ && results_.count(key)) {
    stale_ = true;
    return;
  }
  std::optional<std::string> for_ixion;
  if (formula && !as_value && !as_values_.count(key) && Calculable(*formula)) for_ixion = ForIxion(key, *formula);
  if (for_ixion && *for_ixion != *formula) given_[key] = *for_ixion;
  else given_.erase(key);
  if (for_ixion) {
    try {
      doc_->set_formula_cell(address, *for_ixion);
      uncalculable_.erase(key);
      results_.try_emplace(key);
      return;
    } catch (const std::exception&) {
      // not a formula ixion can read: kept as a value below
    }
  }
  results_.erase(key);
  if (formula) uncalculable_.insert(key);
  else uncalculable_.erase(key);
  // A formula ixion cannot calculate stands in with its last result, so that
  // what depends on it is calculated from that.
  const CellValue v = sheet.Value(c);
  switch (v.kind()) {
    case CellValue::Kind::Number: doc_->set_numeric_cell(address, v.number()); break;
    case CellValue::Kind::Text: doc_->set_string_cell(address, v.text_utf8()); break;
    case CellValue::Kind::Boolean: doc_->set_boolean_cell(address, v.boolean()); break;
    case CellValue::Kind::Empty:
    case CellValue::Kind::Error: doc_->empty_cell(address); break;
  }
}

void FormulaEngine::Calculate() {
  if (stale_) Build();
  if (calculate_nothing_) return;
  try {
    doc_->calculate(0);
  } catch (const std::exception& e) {
    if (!Refused(e.what())) calculate_nothing_ = true;
    Build();
  }
}

std::optional<CellValue> FormulaEngine::Result(const Key& key, const CellValue& now) const {
  try {
    auto result = doc_->get_cell_access(Address(key.sheet, key.cell)).get_formula_result();
    switch (result.get_type()) {
      case ixion::formula_result::result_type::value:
        // A comparison's result is a number to ixion, a boolean to the spreadsheet.
        if (now.kind() == CellValue::Kind::Boolean && (result.get_value() == 0 || result.get_value() == 1))
          return CellValue::Boolean(result.get_value() != 0);
        return CellValue::Number(result.get_value());
      case ixion::formula_result::result_type::string: return CellValue::TextUtf8(result.get_string());
      case ixion::formula_result::result_type::error:
        switch (result.get_error()) {
          case ixion::formula_error_t::division_by_zero: return CellValue::Error(CellError::Div0);
          case ixion::formula_error_t::ref_result_not_available: return CellValue::Error(CellError::Ref);
          case ixion::formula_error_t::invalid_value_type: return CellValue::Error(CellError::Value);
          case ixion::formula_error_t::invalid_expression:
            if (value_errors_.count(key)) return CellValue::Error(CellError::Value);
            return std::nullopt;
          case ixion::formula_error_t::no_range_intersection: return CellValue::Error(CellError::Null);
          case ixion::formula_error_t::name_not_found:
            // A defined name ixion does not know, unless the file said so too.
            if (now == CellValue::Error(CellError::Name)) return now;
            return std::nullopt;
          default: return std::nullopt;
        }
      case ixion::formula_result::result_type::matrix: return std::nullopt;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

void FormulaEngine::Collect(bool missing) {
  bool lost = false;
  for (auto& [key, last] : results_) {
    Worksheet& sheet = *book_.Sheet(key.sheet);
    const CellValue now = sheet.Value(key.cell);
    if (missing && !now.empty()) continue;
    auto r = Result(key, now);
    if (!r) {
      lost = as_values_.insert(key).second || lost;
      continue;
    }
    if (!missing && *r == last && !now.empty()) continue;
    last = *r;
    sheet.StoreResult(key.cell, std::move(*r));
  }
  // What depends on a formula ixion gave no result calculates from its last one.
  if (lost) {
    Build();
    Collect(missing);
  }
}

void FormulaEngine::CalculateMissing() { Collect(true); }

std::vector<std::pair<std::size_t, CellRef>> FormulaEngine::Uncalculated() const {
  std::vector<std::pair<std::size_t, CellRef>> out;
  for (const Key& key : uncalculable_) out.emplace_back(key.sheet, key.cell);
  return out;
}

void FormulaEngine::Changed(Worksheet& sheet, const RangeRef& range) {
  const long s = book_.IndexOf(&sheet);
  if (s < 0) return;
  const auto index = static_cast<std::size_t>(s);
  // A formula written anew gets its chance with ixion again.
  for (auto it = as_values_.lower_bound({index, range.first}); it != as_values_.end() && it->sheet == index &&
                                                               it->cell.row <= range.last.row;)
    it = range.contains(it->cell) ? as_values_.erase(it) : std::next(it);
  if (std::int64_t(range.rows()) * range.columns() > kMaxMirroredCells) {
    for (const auto& [r, row] : sheet.rows())
      for (const auto& e : row)
        if (r >= range.first.row && r <= range.last.row && e.column >= range.first.column &&
            e.column <= range.last.column)
          Mirror(index, {r, e.column});
  } else {
    for (std::int32_t r = range.first.row; r <= range.last.row; ++r)
      for (std::int32_t c = range.first.column; c <= range.last.column; ++c) Mirror(index, {r, c});
  }
  // Formulas taking the written cells in their arithmetic, when what ixion
  // is to calculate of them changes with what the cells now hold.
  for (const Key& f : ArithmeticOn(index, range)) {
    const std::string* formula = book_.Sheet(f.sheet)->Formula(f.cell);
    if (!formula || as_values_.count(f) || !Calculable(*formula)) continue;
    auto given = given_.find(f);
    const std::optional<std::string> before =
        uncalculable_.count(f) ? std::nullopt
                               : std::optional<std::string>(given != given_.end() ? given->second : *formula);
    if (ForIxion(f, *formula) != before) stale_ = true;
  }
  Calculate();
  Collect(false);
}

}  // namespace sb::sheet
