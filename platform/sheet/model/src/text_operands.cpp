// Texts in a formula's arithmetic, taken as the spreadsheet takes them.
// ixion fails on a text added or subtracted and takes a multiplied one as
// 0; the spreadsheet takes a text that reads as a number as that number
// ("3"+1 is 4) and any other as #VALUE! ("a"+1). Before ixion calculates a
// formula, each text among its arithmetic's operands (a literal, or a cell
// holding a text) is replaced by its number, or by an expression ixion
// fails on, whose failure then reads as #VALUE!. A cell stays in the
// formula ("(A1*0+3)") so that ixion still knows what the formula depends
// on; the formula is given to ixion again whenever such a cell is written.
//
// ixion calculates every argument of IF and lets a failure through any
// function, ISERROR included, so where a formula could step around the
// failing operand its result is not ixion's to give: it keeps its last one.
// So does a text with digits that is no plain number ("2024-01-01",
// "$5"), which the spreadsheet may read as a date or an amount.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/text.h"
#include "formula_engine.h"
#include "sheet/model/typed_input.h"
#include "sheet/model/workbook.h"

namespace sb::sheet {

namespace {

constexpr std::string_view kSteppingAround[] = {"IF",    "IFS",   "IFERROR", "IFNA",   "CHOOSE",    "SWITCH",
                                                "ISERR", "ISERROR", "ISNA",  "ISTEXT", "ISNONTEXT", "ISNUMBER",
                                                "ISLOGICAL", "ISBLANK", "ISREF", "ERROR.TYPE"};

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return "(" + std::string(buffer) + ")";
}

// A text's number as arithmetic takes it: the plain decimal forms typed
// input reads, or a percentage; nothing when it is none.
std::optional<double> NumberOf(const std::wstring& text) {
  if (auto n = ParseDecimal(text)) return n;
  std::wstring trimmed = text;
  while (!trimmed.empty() && trimmed.back() == L' ') trimmed.pop_back();
  if (trimmed.size() > 1 && trimmed.back() == L'%')
    if (auto n = ParseDecimal(std::wstring_view(trimmed).substr(0, trimmed.size() - 1))) return *n / 100;
  return std::nullopt;
}

std::string Unquoted(std::string_view literal) {
  std::string out;
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    out += literal[i];
    if (literal[i] == '"') ++i;
  }
  return out;
}

}  // namespace

std::optional<std::string> FormulaEngine::ForIxion(const Key& key, const std::string& formula) {
  value_errors_.erase(key);
  if (formula.find('"') == std::string::npos && formula.find_first_of("+-*/^%") == std::string::npos) return formula;
  const auto tokens = TokenizeFormula(formula);
  std::string out;
  std::size_t copied = 0;
  bool fails = false, unsure = false;
  for (const FormulaToken& t : ArithmeticOperands(formula, tokens)) {
    const std::string_view text(formula.data() + t.begin, t.end - t.begin);
    std::optional<std::wstring> operand;
    if (t.kind == FormulaToken::Kind::Text) {
      operand = FromUtf8(Unquoted(text));
    } else {
      // The cell, on this sheet or the one named before it.
      std::size_t sheet = key.sheet;
      if (t.cells > t.begin) {
        std::string name(formula.data() + t.begin, t.cells - t.begin - 1);
        if (name.size() >= 2 && name.front() == '\'') {
          std::string plain;
          for (std::size_t i = 1; i + 1 < name.size(); ++i) plain += name[i], i += name[i] == '\'';
          name = plain;
        }
        const long found = book_.IndexOf(book_.FindSheet(FromUtf8(name)));
        if (found < 0) continue;
        sheet = static_cast<std::size_t>(found);
      }
      std::wstring cell = FromUtf8(std::string(formula.data() + t.cells, t.end - t.cells));
      cell.erase(std::remove(cell.begin(), cell.end(), L'$'), cell.end());
      auto at = ParseA1(cell);
      if (!at) continue;
      arithmetic_on_[{sheet, *at}].insert(key);
      const CellValue v = book_.Sheet(sheet)->Value(*at);
      if (v.kind() != CellValue::Kind::Text) continue;
      operand = v.text();
    }
    std::string replacement;
    if (auto n = NumberOf(*operand)) {
      replacement = Number(*n);
    } else if (std::any_of(operand->begin(), operand->end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
      unsure = true;
      break;
    } else {
      replacement = "(\"\"+0)";
      fails = true;
    }
    if (t.kind == FormulaToken::Kind::Reference) replacement = "(" + std::string(text) + "*0+" + replacement + ")";
    out.append(formula, copied, t.begin - copied);
    out += replacement;
    copied = t.end;
  }
  if (unsure) return std::nullopt;
  if (fails) {
    for (const auto& t : tokens) {
      if (t.kind != FormulaToken::Kind::Function) continue;
      const std::wstring name = FromUtf8(std::string_view(formula).substr(t.begin, t.end - t.begin));
      for (std::string_view f : kSteppingAround)
        if (EqualsNoCase(name, FromUtf8(f))) return std::nullopt;
    }
    value_errors_.insert(key);
  }
  if (copied == 0) return formula;
  out.append(formula, copied);
  return out;
}

std::set<FormulaEngine::Key> FormulaEngine::ArithmeticOn(std::size_t sheet, const RangeRef& range) const {
  std::set<Key> formulas;
  for (auto it = arithmetic_on_.lower_bound({sheet, {range.first.row, 1}});
       it != arithmetic_on_.end() && it->first.sheet == sheet && it->first.cell.row <= range.last.row; ++it)
    if (range.contains(it->first.cell)) formulas.insert(it->second.begin(), it->second.end());
  return formulas;
}

}  // namespace sb::sheet
