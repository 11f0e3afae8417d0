#pragma once
// Cell values between the spreadsheet's rules and Calc's cells.
//
// A text written to a cell is taken as the spreadsheet takes typed input
// (sheet/model/typed_input.h), under the cell's format: "@" keeps it as
// written, General makes "007" the number 7, "TRUE" a boolean, "50%" the
// number 0.5 shown in the format "0%". Calc stores the result as it
// stands, so both spreadsheet applications type alike. Calc has no boolean
// cell: a boolean is the number 1 or 0 in a logical format, and is read back
// as a boolean by that format. Calc has no error constant either: an error
// value is written as the formula that gives it ("=NA()" for #N/A).
#include <vector>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>

#include "books.h"
#include "sheet/model/cell_value.h"
#include "sheet/model/worksheet.h"

namespace sb::sbcalc {

// The key of a number format code in the book, added when it has none.
sal_Int32 FormatKey(Book& book, const std::wstring& code);
// The code of a cell's (or a range's first cell's) number format.
std::wstring FormatCode(Book& book, const css::uno::Reference<css::beans::XPropertySet>& cell);

sb::sheet::CellValue ReadCell(Book& book, const css::uno::Reference<css::table::XCell>& cell);
// The text the cell shows.
std::wstring DisplayText(const css::uno::Reference<css::table::XCell>& cell);

void WriteCell(Book& book, const css::uno::Reference<css::table::XCell>& cell, const sb::sheet::CellInput& input);
// `inputs` row by row over the whole range, in one write where Calc takes
// them so (texts and numbers), cell by cell for the rest.
void WriteBlock(Book& book, const css::uno::Reference<css::table::XCellRange>& range, sal_Int32 rows, sal_Int32 columns,
                std::vector<sb::sheet::CellInput> inputs);
// The values of a block, row by row. Calc gives a block's values without
// their formats, so a boolean reads as its number and an error as empty.
std::vector<sb::sheet::CellValue> ReadBlock(const css::uno::Reference<css::table::XCellRange>& range);

}  // namespace sb::sbcalc
