/*
 * Carries values between the model's CellValue and Calc's cells, one at a time or as a block.
 * WriteCell reads the cell's format, has typed text parsed under it and leaves the storing to
 * WriteValue; WriteBlock sends numbers and texts in one call and then hands WriteCell what that
 * call cannot carry. Reading goes by Calc's content type, with the number format telling booleans
 * from numbers. Keys and types of formats are kept in the Book, so a repeated lookup needs no call
 * to Calc.
 */
#include "cell_io.h"

#include <com/sun/star/i18n/NumberFormatIndex.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/NumberFormat.hpp>

#include "sheet/model/typed_input.h"
#include "uno_text.h"

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using sb::sheet::CellError;
using sb::sheet::CellInput;
using sb::sheet::CellValue;

constexpr sal_Int32 kGeneral = 0;

// A type that cannot be extracted stays 0, which neither IsText nor IsLogical matches.
sal_Int16 FormatType(Book& book, sal_Int32 key) {
  auto known = book.format_types.find(key);
  if (known != book.format_types.end()) return known->second;
  sal_Int16 type = 0;
  book.formats->getByKey(key)->getPropertyValue("Type") >>= type;
  book.format_types.emplace(key, type);
  return type;
}

// A property that holds no number leaves the key at General.
sal_Int32 KeyOf(const Reference<beans::XPropertySet>& cell) {
  sal_Int32 key = kGeneral;
  cell->getPropertyValue("NumberFormat") >>= key;
  return key;
}

// The type is a set of bits (a user's own format has DEFINED beside its kind), so the bit is
// tested, not the whole value.
bool IsText(Book& book, sal_Int32 key) { return (FormatType(book, key) & util::NumberFormat::TEXT) != 0; }
bool IsLogical(Book& book, sal_Int32 key) { return (FormatType(book, key) & util::NumberFormat::LOGICAL) != 0; }

// Calc's error codes as the spreadsheet's error values.
CellError ErrorOf(sal_Int32 code) {
  // Codes without a case of their own, 502 for one, come back as Value.
  switch (code) {
    case 32767: return CellError::NA;
    case 532: return CellError::Div0;
    case 524: return CellError::Ref;
    case 525: return CellError::Name;
    case 503: return CellError::Num;
    case 521: return CellError::Null;
    default: return CellError::Value;
  }
}

// A formula whose result is the error.
const char* ErrorFormula(CellError e) {
  switch (e) {
    case CellError::NA: return "=NA()";
    case CellError::Div0: return "=1/0";
    case CellError::Num: return "=SQRT(-1)";
    case CellError::Ref: return "=#REF!";
    case CellError::Name: return "=SHEETBOND.NO.SUCH.NAME()";
    case CellError::Null: return "=A1 B2";
    case CellError::Value: break;
  }
  // Value comes here from the switch: adding a text that is no number gives that error.
  return "=\"\"+\"x\"";
}

// Any number but 0 in a logical format is true: 2 reads as true there, and as 2 in General.
CellValue Number(Book& book, const Reference<beans::XPropertySet>& props, double v) {
  if (IsLogical(book, KeyOf(props))) return CellValue::Boolean(v != 0);
  return CellValue::Number(v);
}

// `key` is the format the cell had before the write. A number or a boolean may change it: 5
// written to a logical cell resets it to General, true written to a General cell makes it logical.
void WriteValue(Book& book, const Reference<table::XCell>& cell, const Reference<beans::XPropertySet>& props,
                sal_Int32 key, const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      // The flags leave out notes and formatting, so emptying a cell keeps both.
      Reference<css::sheet::XSheetOperation>(cell, UNO_QUERY_THROW)
          ->clearContents(css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                          css::sheet::CellFlags::STRING | css::sheet::CellFlags::FORMULA);
      return;
    case CellValue::Kind::Text:
      // setString stores the characters unparsed, so an exact "007" stays a text of three
      // characters.
      Reference<text::XText>(cell, UNO_QUERY_THROW)->setString(ToOffice(value.text()));
      return;
    case CellValue::Kind::Number:
      cell->setValue(value.number());
      // A number is no boolean, whatever the cell showed before.
      if (IsLogical(book, key)) props->setPropertyValue("NumberFormat", uno::Any(kGeneral));
      return;
    case CellValue::Kind::Boolean:
      cell->setValue(value.boolean() ? 1.0 : 0.0);
      // Without the logical format ReadCell would give back the number 1 or 0.
      if (!IsLogical(book, key)) props->setPropertyValue("NumberFormat", uno::Any(FormatKey(book, L"BOOLEAN")));
      return;
    case CellValue::Kind::Error:
      cell->setFormula(rtl::OUString::createFromAscii(ErrorFormula(value.error())));
      return;
  }
}

}  // namespace

sal_Int32 FormatKey(Book& book, const std::wstring& code) {
  auto known = book.format_keys.find(code);
  if (known != book.format_keys.end()) return known->second;
  // The formats the spreadsheet's typing gives are the document's own, so
  // that they are saved as plain codes; any other code is read in the
  // spreadsheet's own (English) spelling.
  const lang::Locale local;  // the office's own (the system's) locale
  Reference<util::XNumberFormatTypes> types(book.formats, UNO_QUERY_THROW);
  // -1 stands for no key yet; a code that none of the branches below names keeps it and goes on to
  // the query.
  sal_Int32 key = -1;
  if (code == L"General")
    key = kGeneral;
  else if (code == L"@")
    key = types->getStandardFormat(util::NumberFormat::TEXT, local);
  else if (code == L"BOOLEAN")
    key = types->getStandardFormat(util::NumberFormat::LOGICAL, local);
  else if (code == L"0%")
    key = types->getFormatIndex(i18n::NumberFormatIndex::PERCENT_INT, local);
  else if (code == L"0.00%")
    key = types->getFormatIndex(i18n::NumberFormatIndex::PERCENT_DEC2, local);
  // A code such as "0.00" gets here. The document is asked first, so that a format it already has
  // is not added twice. When addNew throws on a malformed code, nothing has been cached.
  if (key < 0) {
    const lang::Locale english("en", "US", "");
    const rtl::OUString text = ToOffice(code);
    key = book.formats->queryKey(text, english, false);
    if (key < 0) key = book.formats->addNew(text, english);
  }
  book.format_keys.emplace(code, key);
  return key;
}

std::wstring FormatCode(Book& book, const Reference<beans::XPropertySet>& cell) {
  const sal_Int32 key = KeyOf(cell);
  // Calc spells this format in its locale's language ("Standard" in German), so it is answered
  // here by its key.
  if (key == kGeneral) return L"General";
  rtl::OUString code;
  book.formats->getByKey(key)->getPropertyValue("FormatString") >>= code;
  return FromOffice(code);
}

CellValue ReadCell(Book& book, const Reference<table::XCell>& cell) {
  switch (cell->getType()) {
    case table::CellContentType_EMPTY:
      return CellValue();
    case table::CellContentType_VALUE:
      return Number(book, Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW), cell->getValue());
    case table::CellContentType_TEXT:
      return CellValue::Text(FromOffice(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString()));
    default: {
      // The error is tested before the result type, or a failed formula would be read as a value
      // or a text.
      if (sal_Int32 error = cell->getError()) return CellValue::Error(ErrorOf(error));
      Reference<beans::XPropertySet> props(cell, UNO_QUERY_THROW);
      sal_Int32 result = 0;
      props->getPropertyValue("FormulaResultType2") >>= result;
      if (result == css::sheet::FormulaResult::VALUE) return Number(book, props, cell->getValue());
      return CellValue::Text(FromOffice(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString()));
    }
  }
}

// A number comes as its format shows it: 0.5 under "0%" gives "50%".
std::wstring DisplayText(const Reference<table::XCell>& cell) {
  return FromOffice(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString());
}

void WriteCell(Book& book, const Reference<table::XCell>& cell, const CellInput& input) {
  Reference<beans::XPropertySet> props(cell, UNO_QUERY_THROW);
  const sal_Int32 key = KeyOf(props);
  if (!input.typed) return WriteValue(book, cell, props, key, input.value);
  sb::sheet::TypedInput typed =
      sb::sheet::ParseTypedInput(input.value.text(), IsText(book, key) ? std::wstring_view(L"@") : L"General");
  // The value goes first, because WriteValue may itself reset the format. "50%" typed into a
  // logical cell stores 0.5 and resets the cell to General, and then the next line sets "0%"; the
  // other way round, the reset would wipe out the percent format.
  WriteValue(book, cell, props, key, typed.value);
  if (typed.number_format) props->setPropertyValue("NumberFormat", uno::Any(FormatKey(book, *typed.number_format)));
}

// The range must be exactly `rows` by `columns`, with at least one cell, and `inputs` must hold
// rows * columns entries. With 3 columns, row 1 and column 2 is entry 1 * 3 + 2 = 5.
void WriteBlock(Book& book, const Reference<table::XCellRange>& range, sal_Int32 rows, sal_Int32 columns,
                std::vector<CellInput> inputs) {
  // One write empties the block's notes with its cells (the header row's
  // key comments come before its texts): a block that has notes is written
  // cell by cell, which keeps them.
  if (Reference<css::sheet::XCellRangesQuery>(range, UNO_QUERY_THROW)
          ->queryContentCells(css::sheet::CellFlags::ANNOTATION)
          ->getCount() > 0) {
    // Here each text is parsed under its own cell's format, not the first cell's.
    for (sal_Int32 r = 0; r < rows; ++r)
      for (sal_Int32 c = 0; c < columns; ++c)
        WriteCell(book, range->getCellByPosition(c, r), inputs[static_cast<std::size_t>(r) * columns + c]);
    return;
  }
  // The block takes the format of its first cell: the export formats a
  // whole block before it writes it.
  const bool as_text =
      IsText(book, KeyOf(Reference<beans::XPropertySet>(range->getCellByPosition(0, 0), UNO_QUERY_THROW)));
  // A cell that needs more than the block write, kept with its position until that write is done.
  struct Rest {
    sal_Int32 row, column;
    CellInput input;
  };
  std::vector<Rest> rest;
  uno::Sequence<uno::Sequence<uno::Any>> data(rows);
  auto* out_rows = data.getArray();
  for (sal_Int32 r = 0; r < rows; ++r) {
    out_rows[r].realloc(columns);
    uno::Any* out = out_rows[r].getArray();
    for (sal_Int32 c = 0; c < columns; ++c) {
      CellInput& input = inputs[static_cast<std::size_t>(r) * columns + c];
      CellValue value;
      if (input.typed) {
        sb::sheet::TypedInput typed = sb::sheet::ParseTypedInput(input.value.text(), as_text ? L"@" : L"General");
        if (typed.number_format) {
          // The array could carry the 0.5 of "50%" but not its format. The unparsed input is kept,
          // so WriteCell parses it again and sets both; an empty string holds the place until
          // then.
          rest.push_back({r, c, input});
          out[c] <<= rtl::OUString();
          continue;
        }
        value = std::move(typed.value);
      } else {
        value = input.value;
      }
      switch (value.kind()) {
        case CellValue::Kind::Text:
          out[c] <<= ToOffice(value.text());
          break;
        case CellValue::Kind::Number:
          out[c] <<= value.number();
          break;
        case CellValue::Kind::Empty:
          out[c] <<= rtl::OUString();
          break;
        // Booleans and errors: one needs a logical format, the other a formula, and the array
        // carries neither.
        default:
          out[c] <<= rtl::OUString();
          rest.push_back({r, c, CellInput::Exact(value)});
          break;
      }
    }
  }
  // The block write replaces every cell of the range, so the kept ones must follow it, or their
  // placeholders would empty them again.
  Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
  for (const Rest& r : rest) WriteCell(book, range->getCellByPosition(r.column, r.row), r.input);
}

// The order is the one WriteBlock takes: row r, column c is at r * columns + c. A formula whose
// result is an empty text reads as Empty here, where ReadCell gives a Text.
std::vector<CellValue> ReadBlock(const Reference<table::XCellRange>& range) {
  const uno::Sequence<uno::Sequence<uno::Any>> data =
      Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
  std::vector<CellValue> values;
  for (const auto& row : data)
    for (const uno::Any& element : row) {
      double number = 0;
      rtl::OUString text;
      if (element >>= number)
        values.push_back(CellValue::Number(number));
      else if ((element >>= text) && !text.isEmpty())
        values.push_back(CellValue::Text(FromOffice(text)));
      else
        values.push_back(CellValue());
    }
  return values;
}

}  // namespace sb::sbcalc
