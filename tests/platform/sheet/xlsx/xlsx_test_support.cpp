/*
 * Turns a workbook held by the model, and the same workbook as openpyxl reads it, into one
 * tab-separated line format, so that a test can compare two strings. DumpWorkbook walks the model
 * itself, while the other two functions run workbook_dump.py through RunScript and pass it a mode
 * and a file. Text goes through Esc and fractional values through Number, because both sides must
 * spell a value alike for the strings to match. A change to the order or form of the lines here
 * has to be made in the script too.
 */
#include "xlsx_test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "base/text.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace sb::test {

namespace {

using namespace sb::sheet;

// Keeps each record on one line and each field between its tabs: a cell text of a, newline, b
// comes out as a\nb with a literal backslash. The backslash is doubled so that text which already
// holds \n stays distinct.
std::string Esc(const std::wstring& text) {
  std::string out;
  for (char c : sb::ToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Whole values below 1e15 print without a fraction, so 3.0 gives 3, and the bound keeps the cast
// within long long. The rest, infinities and NaN included, get to_chars' shortest form that reads
// back as the same double.
std::string Number(double v) {
  if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string Script() { return (SourceDir() / "tests/platform/sheet/xlsx/workbook_dump.py").string(); }

// A failing script marks the test as failed with its error text, yet the output so far is still
// returned.
std::string RunScript(const std::string& mode, const std::filesystem::path& file) {
  auto r = RunProgram(SystemPython(), {Script(), mode, file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

}  // namespace

std::string DumpWorkbook(const Workbook& book) {
  std::string out = "active\t" + Esc(book.ActiveSheet()->name());
  for (std::size_t i = 0; i < book.SheetCount(); ++i) {
    const Worksheet& s = *book.Sheet(i);
    out += "\nsheet\t" + Esc(s.name());
    for (std::int32_t r : s.bold_rows()) out += "\nboldrow\t" + std::to_string(r);
    for (const auto& [col, w] : s.column_widths()) out += "\nwidth\t" + Esc(ColumnLetters(col)) + "\t" + Number(w);
    for (const auto& [r, row] : s.rows()) {
      for (const auto& e : row) {
        CellRef at{r, e.column};
        const CellValue& v = e.data.value;
        // A stored cell may carry only a format. It gets no cell line, and a comment on it is left
        // to the loop after the rows.
        if (v.empty()) continue;
        std::string kind, text;
        switch (v.kind()) {
          case CellValue::Kind::Text: kind = "s", text = Esc(v.text()); break;
          case CellValue::Kind::Number: kind = "n", text = Number(v.number()); break;
          case CellValue::Kind::Boolean: kind = "b", text = v.boolean() ? "TRUE" : "FALSE"; break;
          case CellValue::Kind::Error: kind = "e", text = Esc(std::wstring(ErrorText(v.error()))); break;
          case CellValue::Kind::Empty: break;
        }
        out += "\ncell\t" + Esc(FormatA1(at)) + "\t" + kind + "\t" + text + "\t" + Esc(s.FormatText(e.data.format)) +
               "\t" + (s.Bold(at) ? "1" : "0");
        if (const Comment* c = s.FindComment(at))
          out += "\ncomment\t" + Esc(FormatA1(at)) + "\t" + Esc(c->text) + "\t" + Esc(c->author);
      }
    }
    // Adds the comments the row loop passed over, those on cells without a value. The test for an
    // empty value keeps a comment from being written twice.
    for (const auto& [at, c] : s.comments())
      if (s.Value(at).empty()) out += "\ncomment\t" + Esc(FormatA1(at)) + "\t" + Esc(c.text) + "\t" + Esc(c.author);
  }
  return out + "\n";
}

std::string OpenpyxlDump(const std::filesystem::path& file) { return RunScript("dump", file); }

void OpenpyxlMake(const std::filesystem::path& file) { RunScript("make", file); }

}  // namespace sb::test
