#pragma once
// Formulas as files write them (A1 references, UTF-8, no leading "="), read
// token by token: enough to move a formula to another cell as the
// spreadsheet does when it fills or shares one, and to see which operands
// of its arithmetic are texts or single cells. Calculating is libixion's
// (formula_engine.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sb::sheet {

struct FormulaToken {
  enum class Kind {
    Text,       // "a ""quoted"" text"
    Number,     // 1.5e3
    Reference,  // A1, $A$1:B2, A:C, 1:3, each maybe after a sheet ("Sums!", "'A b'!")
    Function,   // SUM, the name before "("
    Name,       // a defined name, a table's name, TRUE
    Error,      // #REF!
    Operator,   // + - * / ^ & = <> <= >= < > % ( ) , ; :
    Space,
    Other,      // [...] of structured and external references, { }
  };
  Kind kind;
  std::size_t begin, end;  // in the formula
  // For a reference: where its cells start, after the sheet and its "!".
  std::size_t cells = 0;
};

std::vector<FormulaToken> TokenizeFormula(std::string_view formula);

// The formula as it reads in a cell `rows` down and `columns` right of its
// own: relative rows and columns move, those written with "$" stay; a
// reference moved off the sheet becomes #REF!.
std::string MoveFormula(std::string_view formula, std::int32_t rows, std::int32_t columns);

// The operands of the formula's arithmetic (+ - * / ^ %, unary too) that
// are a text or a single cell, as tokens.
std::vector<FormulaToken> ArithmeticOperands(std::string_view formula, const std::vector<FormulaToken>& tokens);

}  // namespace sb::sheet
