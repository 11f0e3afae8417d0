/*
 * Turns a Worksheet into a worksheet part and back. Writing streams the rows as text and adds the
 * styles and strings it meets to the caller's tables, whose indexes the cells carry. Reading needs
 * the workbook's strings and cell styles loaded beforehand, as cells name them by index, and keeps
 * a current row and column to place rows and cells without references. A fault ends the walk and
 * comes back as the status, and the sheet then keeps what was loaded before it.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "base/text.h"
#include "package.h"
#include "sheet/model/column_width.h"
#include "sheet/model/formula_text.h"
#include "xstring.h"

namespace sb::sheet::xlsx {

namespace {

// ---- writing

void AppendNumber(std::string& out, double v) {
  char buf[32];
  // to_chars gives the shortest text that reads back as the same double, at most 24 characters,
  // whatever the locale.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendInt(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The cell format of each of the sheet's (format, bold) pairs, asked once.
class SheetStyles {
 public:
  SheetStyles(const Worksheet& sheet, StyleTable& table) : sheet_(sheet), table_(table) {}
  std::uint32_t Of(std::uint32_t format, bool bold) {
    // Two slots per format, plain then bold: format 3 takes slots 6 and 7. A slot of -1 has not
    // been asked yet, which is why the cache is signed and wider than the ids it holds.
    std::size_t key = std::size_t(format) * 2 + (bold ? 1 : 0);
    if (key >= cache_.size()) cache_.resize(key + 1, -1);
    if (cache_[key] < 0) cache_[key] = table_.Intern(sheet_.FormatText(format), bold);
    return static_cast<std::uint32_t>(cache_[key]);
  }

 private:
  const Worksheet& sheet_;
  StyleTable& table_;
  std::vector<std::int64_t> cache_;
};

// Columns 2, 3 and 4 of width 9.5 become one element with min 2 and max 4; column 6 of the same
// width starts another, as the gap ends the run.
void WriteCols(XmlWriter& xml, const Worksheet& sheet) {
  const auto& widths = sheet.column_widths();
  if (widths.empty()) return;
  xml.Start("cols");
  for (auto it = widths.begin(); it != widths.end();) {
    auto run_end = it;
    // Neighbouring columns of one width become one <col> element.
    while (std::next(run_end) != widths.end() && std::next(run_end)->first == run_end->first + 1 &&
           std::next(run_end)->second == it->second)
      ++run_end;
    std::string width;
    AppendNumber(width, it->second);
    xml.Start("col");
    xml.Attr("min", static_cast<std::int64_t>(it->first));
    xml.Attr("max", static_cast<std::int64_t>(run_end->first));
    xml.Attr("width", std::string_view(width));
    xml.Attr("customWidth", "1");
    xml.End();
    it = std::next(run_end);
  }
  xml.End();
}

}  // namespace

// Appends the value alone; the cell's type is left to the caller. An empty value appends nothing,
// and an infinite or NaN number becomes 0.
void AppendValue(std::string& out, const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::Empty: return;
    case CellValue::Kind::Text:
      out += "<v>";
      AppendXmlTextUtf8(out, value.text_utf8());
      break;
    case CellValue::Kind::Number:
      out += "<v>";
      AppendNumber(out, std::isfinite(value.number()) ? value.number() : 0);
      break;
    case CellValue::Kind::Boolean: out += value.boolean() ? "<v>1" : "<v>0"; break;
    case CellValue::Kind::Error:
      out += "<v>";
      for (wchar_t ch : ErrorText(value.error())) out.push_back(static_cast<char>(ch));
      break;
  }
  out += "</v>";
}

namespace {

// A formula's cell carries its formula and its last result (a text result
// inline, as the format wants it for formulas).
void AppendCell(std::string& out, const std::wstring& letters, std::int32_t row, const CellValue& value,
                std::uint32_t style, SharedStringTable& strings, const std::string* formula = nullptr) {
  out += "<c r=\"";
  for (wchar_t ch : letters) out.push_back(static_cast<char>(ch));
  AppendInt(out, row);
  out += '"';
  if (style != 0) {
    out += " s=\"";
    AppendInt(out, style);
    out += '"';
  }
  if (formula) {
    if (value.kind() == CellValue::Kind::Text) out += " t=\"str\"";
    else if (value.kind() == CellValue::Kind::Boolean) out += " t=\"b\"";
    else if (value.kind() == CellValue::Kind::Error) out += " t=\"e\"";
    out += "><f>";
    AppendXmlTextUtf8(out, *formula);
    out += "</f>";
    AppendValue(out, value);
    out += "</c>";
    return;
  }
  switch (value.kind()) {
    case CellValue::Kind::Empty: out += "/>"; return;
    case CellValue::Kind::Text:
      out += " t=\"s\"><v>";
      // The cell holds the index that Add returns, not the text, so the shared strings have to be
      // written from this same table once the cells are done.
      AppendInt(out, strings.Add(value.text_utf8()));
      out += "</v></c>";
      return;
    case CellValue::Kind::Number: out += '>'; break;
    case CellValue::Kind::Boolean: out += " t=\"b\">"; break;
    case CellValue::Kind::Error: out += " t=\"e\">"; break;
  }
  AppendValue(out, value);
  out += "</c>";
}

}  // namespace

void AppendCellXml(std::string& out, std::int32_t column, std::int32_t row, const CellValue& value,
                   std::uint32_t style, SharedStringTable& strings, const std::string* formula) {
  AppendCell(out, ColumnLetters(column), row, value, style, strings, formula);
}

namespace {

// Walks two lists at once, the rows with cells and the bold rows, both in ascending order, and
// writes one row element per distinct number. With cells in rows 2 and 5 and bold rows 2 and 3 it
// writes 2 (both lists move on), 3 (bold, no cells) and 5.
void WriteSheetData(XmlWriter& xml, const Worksheet& sheet, StyleTable& table, SharedStringTable& strings) {
  SheetStyles styles(sheet, table);
  std::vector<std::wstring> letters(1);  // by column, filled on demand
  auto letters_of = [&](std::int32_t col) -> const std::wstring& {
    if (static_cast<std::size_t>(col) >= letters.size()) letters.resize(col + 1);
    if (letters[col].empty()) letters[col] = ColumnLetters(col);
    return letters[col];
  };
  const std::uint32_t bold_row_style = table.Intern(L"General", true);
  const bool formulas = !sheet.formulas().empty();
  xml.Start("sheetData");
  std::string out;
  const auto& rows = sheet.rows();
  const auto& bold_rows = sheet.bold_rows();
  auto r = rows.begin();
  auto b = bold_rows.begin();
  static const Worksheet::Row kNoCells;
  while (r != rows.end() || b != bold_rows.end()) {
    // An exhausted list counts as row kMaxRows + 1, past the last row there is, so the other
    // list's row wins the minimum.
    std::int32_t row = std::min(r != rows.end() ? r->first : kMaxRows + 1, b != bold_rows.end() ? *b : kMaxRows + 1);
    const Worksheet::Row& cells = (r != rows.end() && r->first == row) ? r->second : kNoCells;
    bool bold_row = b != bold_rows.end() && *b == row;
    out += "<row r=\"";
    AppendInt(out, row);
    out += '"';
    if (bold_row) {
      out += " s=\"";
      AppendInt(out, bold_row_style);
      out += "\" customFormat=\"1\"";
    }
    if (cells.empty()) {
      out += "/>";
    } else {
      out += '>';
      // A cell in a bold row is written with a bold style even when its own flag is off, because a
      // cell's style replaces the row's instead of adding to it.
      for (const auto& e : cells)
        AppendCell(out, letters_of(e.column), row, e.data.value, styles.Of(e.data.format, e.data.bold || bold_row),
                   strings, formulas ? sheet.Formula({row, e.column}) : nullptr);
      out += "</row>";
    }
    if (r != rows.end() && r->first == row) ++r;
    if (bold_row) ++b;
    // Handing the text on once it passes 64 KiB keeps this buffer from growing with the sheet. The
    // check comes between rows, so a row is never split.
    if (out.size() > (1u << 16)) {
      xml.Raw(out);
      out.clear();
    }
  }
  xml.Raw(out);
  xml.End();
}

// ---- reading

std::optional<std::int64_t> ToInt(std::string_view s) {
  std::int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// A cell's number as XML Schema reads a double: blanks around it collapse,
// a "+" may lead. INF and NaN are doubles there but no cell can hold them.
std::optional<double> ParseXsdDouble(std::string_view v) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  // from_chars takes no leading "+", so one is dropped: " +1.5 " gives 1.5. A "+" before "-" stays
  // and is refused below, or "+-1" would read as -1.
  if (v.size() > 1 && v.front() == '+' && v[1] != '-') v.remove_prefix(1);
  std::string_view body = !v.empty() && v.front() == '-' ? v.substr(1) : v;
  // from_chars would accept "inf" and "nan", so the first character after the sign has to be a
  // digit or a point.
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) return std::nullopt;
  double number = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), number);
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

// Reads the letters as base 26 with A as 1, then the row: "AB12" gives column 1 * 26 + 2 = 28 and
// row 12. Each loop stops once its number passes the sheet's limit, so long input cannot overflow;
// the excess is then refused. Letters alone, digits alone and "$" signs are refused too.
std::optional<CellRef> ParseCellAscii(std::string_view s) {
  std::size_t i = 0;
  std::int64_t col = 0, row = 0;
  while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')) && col <= kMaxColumns)
    col = col * 26 + ((s[i] | 0x20) - 'a' + 1), ++i;
  std::size_t digits_at = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && row <= kMaxRows) row = row * 10 + (s[i] - '0'), ++i;
  if (i != s.size() || digits_at == 0 || digits_at == s.size()) return std::nullopt;
  CellRef c{static_cast<std::int32_t>(row), static_cast<std::int32_t>(col)};
  if (!IsValidCell(c)) return std::nullopt;
  return c;
}

// Fills one sheet in document order. The element methods check their input, call Fail and return;
// Fail stops the XML reader, so the loop in Run ends at its next step and the status carries the
// message.
class SheetReader {
 public:
  SheetReader(ZipReader& zip, const std::string& part, Worksheet& sheet, const std::vector<std::string>& strings,
              const std::vector<CellStyle>& styles, ReadBudget& budget)
      : xml_(zip, part), part_(part), sheet_(sheet), strings_(strings), styles_(styles), budget_(budget),
        format_of_style_(styles.size(), -1) {}

  Status Run() {
    // By their place under the root: other elements of those names stand
    // elsewhere (a control's anchor holds an <xdr:col>).
    int root = -1;
    // Counted from the root, sheetData and cols have depth 1, row and col 2, and c 3. Cell
    // consumes its element through to the end, so the children of a cell do not reach this loop.
    while (xml_.Next()) {
      if (!xml_.IsStart()) continue;
      if (root < 0) root = xml_.Depth();
      const int depth = xml_.Depth() - root;
      std::string_view n = xml_.Name();
      if (n == "c" && depth == 3) Cell();
      else if (n == "row" && depth == 2) Row();
      else if (n == "col" && depth == 2) Col();
      else if (n == "dimension" && depth == 1) Dimension();
    }
    return xml_.status();
  }

 private:
  void Fail(const std::wstring& what) { xml_.Fail(what + L" " + xml_.Where()); }

  void Dimension() {
    std::string ref = xml_.Attr("ref").value_or("");
    // The declared size is only checked: nothing is allocated from it.
    if (!ParseA1Range(FromUtf8(ref)).ok()) Fail(L"the sheet's dimension \"" + FromUtf8(ref) + L"\" is out of range");
  }

  void Col() {
    std::optional<std::int64_t> min, max;
    std::optional<double> width;
    xml_.ForEachAttr([&](std::string_view name, std::string_view value) {
      if (name == "min") min = ToInt(value);
      else if (name == "max") max = ToInt(value);
      else if (name == "width") {
        double w = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), w);
        if (r.ec == std::errc()) width = w;
      }
    });
    if (!min || !max || *min < 1 || *max > kMaxColumns || *min > *max) {
      Fail(L"a column definition lies outside columns 1 to 16384");
      return;
    }
    if (!width) return;
    // Counts over all definitions of the sheet, before the loop that does the work. The limit of 4
    // * 16384 = 65536 admits four definitions across all columns and refuses a fifth, so
    // overlapping ones cannot multiply the time.
    column_assignments_ += *max - *min + 1;
    if (column_assignments_ > 4 * kMaxColumns) {
      Fail(L"the sheet defines too many column widths");
      return;
    }
    double w = std::clamp(*width, 0.0, kMaxColumnWidth);
    for (std::int64_t c = *min; c <= *max; ++c) (void)sheet_.SetColumnWidth(static_cast<std::int32_t>(c), w);
  }

  void Row() {
    std::optional<std::int64_t> r;
    std::optional<std::int64_t> style;
    bool custom_format = false;
    xml_.ForEachAttr([&](std::string_view name, std::string_view value) {
      if (name == "r") r = ToInt(value);
      else if (name == "s") style = ToInt(value);
      else if (name == "customFormat") custom_format = value == "1" || value == "true";
    });
    // A row without a number follows the one before it, and the first is row 1. Numbers may go
    // backwards: only the range is checked.
    std::int64_t row = r ? *r : row_ + 1;
    if (row < 1 || row > kMaxRows) {
      Fail(L"the row number " + std::to_wstring(row) + L" is outside rows 1 to 1048576");
      return;
    }
    row_ = static_cast<std::int32_t>(row);
    column_ = 0;
    // A row's style counts only with customFormat set. Bold is all that is taken from it, for
    // every column of the row; its number format is passed over.
    if (custom_format && style) {
      if (*style < 0 || static_cast<std::size_t>(*style) >= styles_.size()) {
        Fail(L"the row " + std::to_wstring(row) + L" names a cell format that does not exist");
        return;
      }
      if (styles_[*style].bold) (void)sheet_.SetBold({{row_, 1}, {row_, kMaxColumns}}, true);
    }
  }

  void Cell() {
    std::string_view ref_text, type;
    std::optional<std::int64_t> style;
    bool has_ref = false;
    // The views given to the lambda point into the reader's buffer, which moving on to the child
    // nodes may clear, so the reference and the type are copied.
    std::string ref_copy, type_copy;
    xml_.ForEachAttr([&](std::string_view name, std::string_view value) {
      if (name == "r") ref_copy = value, has_ref = true;
      else if (name == "t") type_copy = value;
      else if (name == "s") style = ToInt(value);
    });
    ref_text = ref_copy;
    type = type_copy;
    // The place of a cell without a reference: after C5 it is D5.
    CellRef at{row_, column_ + 1};
    if (has_ref) {
      auto parsed = ParseCellAscii(ref_text);
      if (!parsed) {
        Fail(L"the cell reference \"" + FromUtf8(ref_text) + L"\" is out of range or malformed");
        return;
      }
      at = *parsed;
    } else if (row_ < 1 || at.column > kMaxColumns) {
      Fail(L"a cell without a reference lies outside the sheet");
      return;
    }
    if (row_ >= 1 && at.row != row_) {
      Fail(L"the cell " + FormatA1(at) + L" lies outside its row " + std::to_wstring(row_));
      return;
    }
    row_ = at.row;
    column_ = at.column;

    std::string v, inline_text, formula;
    bool has_v = false, has_inline = false, has_formula = false;
    const int depth = xml_.Depth();
    // Ends on the cell's own end node. ReadText and ReadRichText stop on a child's end, one level
    // deeper, and other children are skipped whole, so a v nested in an extension is not taken for
    // the cell's value.
    while (xml_.Next()) {
      if (xml_.IsEnd() && xml_.Depth() == depth) break;
      if (!xml_.IsStart()) continue;
      if (xml_.Name() == "v") v = xml_.ReadText(), has_v = true;
      else if (xml_.Name() == "is") inline_text = xml_.ReadRichText(), has_inline = true;
      else if (xml_.Name() == "f") {
        // The other cells of a shared formula hold its first cell's formula
        // moved to them. Array formulas are read as their stored results
        // (the file keeps them).
        std::string kind = xml_.Attr("t").value_or("normal");
        // The attributes have to be read before ReadText, which leaves the reader on the end node,
        // where there are none.
        std::optional<std::string> shared = kind == "shared" ? xml_.Attr("si") : std::nullopt;
        formula = xml_.ReadText();
        if (shared && !formula.empty()) {
          shared_[*shared] = {at, formula};
        } else if (shared) {
          // With A2*2 kept for B2, the cell B4 is moved by 2 rows and 0 columns and gets A4*2. If
          // the first cell has not been read yet, the formula stays empty and the cell keeps just
          // its stored result.
          if (auto master = shared_.find(*shared); master != shared_.end())
            formula = MoveFormula(master->second.second, at.row - master->second.first.row,
                                  at.column - master->second.first.column);
        }
        has_formula = !formula.empty() && (kind == "normal" || kind == "shared");
      }
      else xml_.Skip();
    }

    Worksheet::CellData data;
    if (style) {
      if (*style < 0 || static_cast<std::size_t>(*style) >= styles_.size()) {
        Fail(L"the cell " + FormatA1(at) + L" names a cell format that does not exist");
        return;
      }
      data.format = FormatOf(static_cast<std::size_t>(*style));
      data.bold = styles_[*style].bold;
      data.style = static_cast<std::uint32_t>(*style);
    }
    if (!Value(at, type, has_v, v, has_inline, inline_text, data.value)) return;
    if (has_formula) sheet_.LoadFormula(at, DecodeXStringUtf8(std::move(formula)));
    // Counts text per cell, not per distinct string: a shared string of 1,000 bytes used by 1,000
    // cells costs 1,000,000. The budget is the caller's, so the total can run across sheets.
    if (data.value.kind() == CellValue::Kind::Text &&
        (budget_.text_bytes += data.value.text_utf8().size()) > budget_.limits.max_text_bytes) {
      Fail(L"the workbook's cell texts exceed the limit of " + std::to_wstring(budget_.limits.max_text_bytes) +
           L" bytes");
      return;
    }
    // A formula cell is stored even without a value or format, because WriteSheetData reaches
    // formulas only through the stored cells. Cells dropped here do not count against the limit.
    if (data.bare() && !has_formula) return;
    if (++budget_.cells > budget_.limits.max_cells) {
      Fail(L"the workbook has more than " + std::to_wstring(budget_.limits.max_cells) + L" cells");
      return;
    }
    sheet_.LoadCell(at, std::move(data));
  }

  // Returns false only after calling Fail. A cell without a value leaves "out" as it came and
  // returns true. Blanks count as no value except for type "str", where they are the text itself.
  bool Value(CellRef at, std::string_view type, bool has_v, const std::string& v, bool has_inline,
             const std::string& inline_text, CellValue& out) {
    if (type == "inlineStr") {
      out = CellValue::TextUtf8(DecodeXStringUtf8(inline_text));
      return true;
    }
    // An empty <v/> (openpyxl writes one for every formula) is no value.
    if (has_v && type != "str" && v.find_first_not_of(" \t\r\n") == std::string::npos) has_v = false;
    if (!has_v) return true;  // a formula without a stored result is calculated once the file is read
    if (type == "s") {
      auto index = ToInt(v);
      if (!index || *index < 0 || static_cast<std::size_t>(*index) >= strings_.size()) {
        Fail(L"the cell " + FormatA1(at) + L" refers to a shared string that does not exist");
        return false;
      }
      out = CellValue::TextUtf8(strings_[static_cast<std::size_t>(*index)]);
    } else if (type == "b") {
      out = CellValue::Boolean(v == "1" || v == "true");
    } else if (type == "e") {
      std::wstring text = FromUtf8(v);
      auto e = ParseErrorText(text);
      // An error text that is not recognised is kept as plain text.
      out = e ? CellValue::Error(*e) : CellValue::Text(text);
    } else if (type == "str" || type == "d") {
      out = CellValue::TextUtf8(DecodeXStringUtf8(v));
    } else {
      // Type "n", no type and an unknown type all end up here.
      auto number = ParseXsdDouble(v);
      if (!number) {
        Fail(L"the cell " + FormatA1(at) + L" holds \"" + FromUtf8(v) + L"\", which is not a number");
        return false;
      }
      out = CellValue::Number(*number);
    }
    return true;
  }

  // Gives a style's number format an id in this sheet on first use, so formats that no cell names
  // are not added. The caller has already checked the index.
  std::uint32_t FormatOf(std::size_t style) {
    if (format_of_style_[style] < 0) format_of_style_[style] = sheet_.InternFormat(styles_[style].number_format);
    return static_cast<std::uint32_t>(format_of_style_[style]);
  }

  XmlReader xml_;
  // The first cell of each shared formula, by its number, with its formula.
  std::map<std::string, std::pair<CellRef, std::string>> shared_;
  std::string part_;
  Worksheet& sheet_;
  const std::vector<std::string>& strings_;
  const std::vector<CellStyle>& styles_;
  ReadBudget& budget_;
  std::vector<std::int64_t> format_of_style_;
  // Row 0 means that no row has been met yet.
  std::int32_t row_ = 0;
  std::int32_t column_ = 0;
  std::int64_t column_assignments_ = 0;
};

}  // namespace

void WriteWorksheetPart(XmlWriter& xml, const Worksheet& sheet, StyleTable& styles, SharedStringTable& strings,
                        const SheetWriteOptions& options) {
  // The format fixes the order of the children written below, cols before sheetData and
  // legacyDrawing after it, so a new element has to go in its place in that sequence.
  xml.Start("worksheet");
  xml.Attr("xmlns", kMainNs);
  xml.Attr("xmlns:r", kRelNs);
  auto used = sheet.UsedRange();
  xml.Start("dimension");
  xml.Attr("ref", std::wstring_view(used ? FormatA1(*used) : L"A1"));
  xml.End();
  xml.Start("sheetViews");
  xml.Start("sheetView");
  if (options.selected) xml.Attr("tabSelected", "1");
  xml.Attr("workbookViewId", "0");
  xml.End();
  xml.End();
  xml.Start("sheetFormatPr");
  xml.Attr("defaultRowHeight", "15");
  xml.End();
  WriteCols(xml, sheet);
  WriteSheetData(xml, sheet, styles, strings);
  if (options.has_comments) {
    xml.Start("legacyDrawing");
    xml.Attr("r:id", std::string_view(options.drawing_rel_id));
    xml.End();
  }
  xml.End();
}

Status ReadWorksheetPart(ZipReader& zip, const std::string& part, Worksheet& sheet,
                         const std::vector<std::string>& strings, const std::vector<CellStyle>& styles,
                         ReadBudget& budget) {
  if (auto s = zip.OpenPart(part); !s) return s;
  SheetReader reader(zip, part, sheet, strings, styles, budget);
  return reader.Run();
}

}  // namespace sb::sheet::xlsx
