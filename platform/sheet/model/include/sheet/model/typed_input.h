#pragma once
// How a written text becomes a cell value, as the spreadsheet takes what a
// person types (and what automation writes into Range.Value as a text).
//
// Under the text format "@" the text is kept exactly as written. Under any
// other format (General by default):
//   - ""                         -> the cell becomes empty
//   - "'rest"                    -> the text "rest" (the apostrophe forces text)
//   - a decimal number, blanks around it allowed: "007" -> 7, "1.5", "-2",
//     "+3", ".5", "1e3" -> 1000, " 12 " -> 12; beyond the double range stays text
//   - "TRUE" / "false" (any case) -> a boolean
//   - an error text ("#N/A", "#div/0!", any case) -> that error value
//   - a number followed by "%": "50%" -> 0.5; under General the cell takes
//     the format "0%" ("0.00%" when decimals were typed), as the spreadsheet does
//   - everything else stays text, as written. In particular:
//       formulas ("=A1", "=1+2"): here a text; the worksheet takes them as
//         formulas before this parse (worksheet.h);
//       dates and times ("3/15/2023", "12:30"), fractions ("1/2", which the
//         real spreadsheet would read as a date), currency ("$12.50") and
//         numbers with thousands separators ("1,000"): kept as text, so what
//         was typed is what is read back and nothing is guessed from a locale.
#include <optional>
#include <string>
#include <string_view>

#include "sheet/model/cell_value.h"

namespace sb::sheet {

struct TypedInput {
  CellValue value;
  // The number format the cell takes with this input; nothing keeps its format.
  std::optional<std::wstring> number_format;
};

TypedInput ParseTypedInput(std::wstring_view text, std::wstring_view number_format);

// The number a text spells in the plain decimal form above (no percent), or
// nothing. Shared by the typed input and the file reader.
std::optional<double> ParseDecimal(std::wstring_view text);

}  // namespace sb::sheet
