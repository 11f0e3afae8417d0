// Workbooks read from files keep what the model does not hold: edits change
// their cells and nothing beside them, and follow the spreadsheet's rules
// where they touch kept parts (a renamed sheet, comments on a sheet that had
// none, a new sheet). The fixtures are the corpus's rich workbooks.
#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "sheet/xlsx/xlsx_file.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "xlsx_test_support.h"
#include "zip_archive.h"

namespace sb::sheet::xlsx {
namespace {

// Python script output is the input here: the suite runs make_corpus.py once and its workbooks
// serve every test from one shared folder. A test loads a fixture, edits it through the model and
// saves the result into a temporary folder of its own, so that later tests still find the fixture
// as it was made. The saved file is then examined from up to three sides: loaded again with the
// reader, read part by part as raw XML, and dumped through openpyxl. The raw parts matter most,
// since they show content that the model cannot report.
class KeptPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new sb::test::TempDir();
    auto r = sb::test::RunProgram(sb::test::SystemPython(),
                                {(sb::test::SourceDir() / "tests/platform/sheet/xlsx/corpus/make_corpus.py").string(),
                                 dir_->path().string()});
    // A fatal failure only leaves this function. The folder is already assigned by then, so
    // TearDownTestSuite still has it to delete.
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    // The suite can be set up again in the same process, as with --gtest_repeat, so the pointer
    // must not outlive its folder.
    dir_ = nullptr;
  }
  static std::filesystem::path File(const char* name) { return dir_->path() / name; }
  static std::shared_ptr<Workbook> Load(const std::filesystem::path& file) {
    auto book = LoadWorkbook(file);
    // ASSERT_TRUE does not compile in a function that returns a value. The failure is recorded
    // here with its message, and the null result lets the caller's own ASSERT_TRUE end the test
    // before the pointer is used.
    EXPECT_TRUE(book.ok()) << ToUtf8(book.message());
    return book.ok() ? *book : nullptr;
  }
  // A part of a saved package as text ("" when it has none).
  static std::string Part(const std::filesystem::path& file, const std::string& part) {
    std::string bytes = sb::test::ReadFile(file);
    ZipReader zip;
    // An unreadable archive, an absent part and an empty part all give the same empty text. A
    // check that some text is gone therefore needs a check beside it that finds something in the
    // same part.
    if (!zip.OpenMemory(bytes, {}).ok() || !zip.Has(part) || !zip.OpenPart(part).ok()) return "";
    std::string text;
    char buffer[4096];
    // A read may fill less than the buffer, so only n bytes are appended. Zero and negative
    // results both end the loop.
    for (int n; (n = zip.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  static sb::test::TempDir* dir_;
};
sb::test::TempDir* KeptPackage::dir_ = nullptr;

TEST_F(KeptPackage, AnEditChangesItsCellAndKeepsTheLookAndFormulasAround) {
  auto book = Load(File("xlsxwriter_rich.xlsx"));
  ASSERT_TRUE(book);
  Worksheet* sums = book->FindSheet(L"Sums");
  // Cells are given as {row, column}, so {3, 2} is B3. It feeds the formula B3+C3 in D3, whose
  // number format is changed two lines below.
  ASSERT_TRUE(sums->SetInput({3, 2}, L"20").ok());
  ASSERT_TRUE(sums->SetBold(RangeRef::Cell({2, 3}), true).ok());              // italic green percent
  ASSERT_TRUE(sums->SetNumberFormat(RangeRef::Cell({3, 4}), L"0.0").ok());    // a formula's cell
  ASSERT_TRUE(sums->SetValue({30, 1}, CellValue::Text(L"a new row")).ok());
  sb::test::TempDir out;
  auto file = out.path() / "edited.xlsx";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());

  auto back = Load(file);
  ASSERT_TRUE(back);
  const Worksheet& s = *back->FindSheet(L"Sums");
  EXPECT_EQ(s.Value({3, 2}), CellValue::Number(20));
  EXPECT_TRUE(s.Bold({2, 3}));
  EXPECT_EQ(s.NumberFormat({2, 3}), L"0.00%");
  EXPECT_EQ(s.NumberFormat({3, 4}), L"0.0");
  EXPECT_EQ(s.Value({30, 1}), CellValue::Text(L"a new row"));
  // The 1904 date system is a flag of the whole workbook. If it were lost, the same serial numbers
  // would show dates about four years off.
  EXPECT_TRUE(back->date1904());

  const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
  // Setting a format rewrites the cell's style, and the formula element has to survive that.
  EXPECT_NE(sheet.find("<f>B3+C3</f>"), std::string::npos) << "the formula stays with its new format";
  EXPECT_NE(sheet.find("<mergeCell ref=\"F1:H1\"/>"), std::string::npos);
  EXPECT_NE(sheet.find("<dataValidation"), std::string::npos);
  // Sparklines sit in the worksheet's extension list, in a namespace of their own, so a writer
  // that emits only the standard elements would drop them.
  EXPECT_NE(sheet.find("x14:sparklineGroup"), std::string::npos);
  // The bold cell keeps its italic green font: a new font, both.
  const std::string styles = Part(file, "xl/styles.xml");
  // Cells refer to fonts by index and may share one. Bold therefore needs a further font that
  // combines both properties, as changing the old one in place would embolden other cells too.
  EXPECT_NE(styles.find("<font><b/><i/>"), std::string::npos) << styles;
  // Untouched parts are the file's own bytes.
  for (const char* part : {"xl/charts/chart1.xml", "xl/drawings/drawing1.xml", "xl/theme/theme1.xml",
                           "docProps/app.xml", "xl/worksheets/sheet2.xml", "xl/workbook.xml"})
    EXPECT_EQ(Part(file, part), Part(File("xlsxwriter_rich.xlsx"), part)) << part;
  EXPECT_NE(sb::test::OpenpyxlDump(file).find("sheet\tSums"), std::string::npos);
}

TEST_F(KeptPackage, RenamedAndAddedSheetsFollowTheSpreadsheetsRules) {
  auto book = Load(File("xlsxwriter_macros.xlsm"));
  ASSERT_TRUE(book);
  // The new name has spaces and an ampersand on purpose: references to it need quotes in a formula
  // and &amp; in XML, giving 'Sums &amp; more'.
  ASSERT_TRUE(book->FindSheet(L"Sums")->Rename(L"Sums & more").ok());
  // AddSheet inserts before the active sheet, so this call decides that the new sheet gets index 0
  // and the renamed one index 1.
  book->FindSheet(L"Sums & more")->Activate();
  Worksheet* added = book->AddSheet();  // before the active sheet
  ASSERT_TRUE(added->SetInput({2, 2}, L"new sheet").ok());
  ASSERT_TRUE(added->AddComment({2, 2}, L"on the new sheet", L"me").ok());
  sb::test::TempDir out;
  auto file = out.path() / "renamed.xlsm";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());

  auto back = Load(file);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->SheetCount(), 3u);
  EXPECT_EQ(back->Sheet(0)->name(), L"Sheet1");
  EXPECT_EQ(back->Sheet(1)->name(), L"Sums & more");
  EXPECT_EQ(back->Sheet(0)->Value({2, 2}), CellValue::Text(L"new sheet"));
  ASSERT_NE(back->Sheet(0)->FindComment({2, 2}), nullptr);
  EXPECT_EQ(back->ActiveSheet()->name(), L"Sheet1");

  const std::string workbook = Part(file, "xl/workbook.xml");
  // The range of a defined name is formula text in the workbook part, and it must follow the
  // rename.
  EXPECT_NE(workbook.find(">'Sums &amp; more'!$D$2:$D$7<"), std::string::npos) << workbook;
  EXPECT_NE(workbook.find("name=\"Pie\""), std::string::npos) << "the chart sheet stays";
  // localSheetId is a zero-based position in the sheet order, not a lasting id. Inserting a sheet
  // in front moves the renamed one from 0 to 1, and an unchanged id would hand the name to the new
  // sheet.
  EXPECT_NE(workbook.find("localSheetId=\"1\""), std::string::npos) << "a local name follows its sheet";
  // The chart part holds its own copy of the sheet name in its series references.
  EXPECT_NE(Part(file, "xl/charts/chart1.xml").find("'Sums &amp; more'!$B$2:$B$7"), std::string::npos);
  // The macros and their content type are carried over.
  EXPECT_EQ(Part(file, "xl/vbaProject.bin"), Part(File("xlsxwriter_macros.xlsm"), "xl/vbaProject.bin"));
  const std::string types = Part(file, "[Content_Types].xml");
  // The content type of the main part marks the package as macro-enabled. The ordinary workbook
  // type would not match the .xlsm extension.
  EXPECT_NE(types.find("application/vnd.ms-excel.sheet.macroEnabled.main+xml"), std::string::npos);
  // The new sheet is first in the order but gets the next free part number. Part names say nothing
  // about the order of the sheets.
  EXPECT_NE(types.find("worksheets/sheet3.xml"), std::string::npos) << types;
  EXPECT_NE(types.find("/xl/comments2.xml"), std::string::npos) << types;
  EXPECT_NE(sb::test::OpenpyxlDump(file).find("comment\tB2\ton the new sheet\tme"), std::string::npos);
}

TEST_F(KeptPackage, RenamesReachValidationsFormatsLinksAndTheDocumentProperties) {
  auto book = Load(File("xlsxwriter_rich.xlsx"));
  ASSERT_TRUE(book);
  ASSERT_TRUE(book->FindSheet(L"Other sheet")->Rename(L"Lists & more").ok());
  // Both renames happen before a single save, so each reference below has to end up with the right
  // one of the two new names.
  ASSERT_TRUE(book->FindSheet(L"Sums")->Rename(L"Sums 2").ok());
  book->AddSheet();  // "Sheet1", before the active sheet
  sb::test::TempDir out;
  auto file = out.path() / "renamed.xlsx";
  auto saved = SaveWorkbook(*book, file);
  ASSERT_TRUE(saved.ok()) << ToUtf8(saved.message());
  // No warning means that every reference to the old names could be rewritten. The call to front()
  // is evaluated only when the check fails, thus only when there is a warning to show.
  EXPECT_TRUE(saved->warnings.empty()) << ToUtf8(saved->warnings.front());

  // Sums still lives in sheet1.xml although the added sheet now stands before it.
  const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
  for (const char* moved : {"<formula1>'Lists &amp; more'!$A$2:$A$4</formula1>",       // a validation's list
                            "<formula>'Lists &amp; more'!$B$2&gt;1</formula>",          // a conditional format
                            "location=\"'Lists &amp; more'!A1\"",                      // an internal hyperlink
                            "<xm:f>'Sums 2'!B2:B7</xm:f>",                              // a sparkline
                            "<f t=\"array\" ref=\"D13\">SUM('Lists &amp; more'!B2:B4*2)</f>"})
    EXPECT_NE(sheet.find(moved), std::string::npos) << moved;
  // A shape can take its text from a cell, and that link is a reference inside the drawing part.
  EXPECT_NE(Part(file, "xl/drawings/drawing1.xml").find("textlink=\"'Lists &amp; more'!$E$1\""), std::string::npos);
  // The properties list the three worksheets, the chart sheet and the names.
  const std::string app = Part(file, "docProps/app.xml");
  EXPECT_NE(app.find("<vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>3</vt:i4>"), std::string::npos)
      << app;
  // The vector's size covers all titles: 3 worksheets, 1 chart sheet and 4 names make 8. The
  // worksheets come in their new order, with the added one first.
  EXPECT_NE(app.find("<TitlesOfParts><vt:vector size=\"8\" baseType=\"lpstr\"><vt:lpstr>Sheet1</vt:lpstr>"
                     "<vt:lpstr>Sums 2</vt:lpstr><vt:lpstr>Lists &amp; more</vt:lpstr><vt:lpstr>Pie</vt:lpstr>"
                     "<vt:lpstr>'Sums 2'!Local</vt:lpstr>"),
            std::string::npos)
      << app;
  // What a save could not keep is said, naming the part; an unchanged
  // workbook says nothing.
  EXPECT_TRUE(SaveWorkbook(*Load(File("calc_chain.xlsx")), out.path() / "same.xlsx")->warnings.empty());
}

TEST_F(KeptPackage, ASaveSaysWhatItCouldNotKeep) {
  struct Case {
    const char* file;
    std::function<void(Workbook&)> change;
    const char* part;  // the warning names it
  };
  // Each change leaves some kept part out of step with the cells or sheet names, and the save must
  // still succeed while reporting that part.
  const Case cases[] = {
      {"calc_chain.xlsx",
       [](Workbook& b) {
         ASSERT_TRUE(b.Sheet(0)->SetInput({3, 2}, L"20").ok());
       },
       "xl/calcChain.xml"},
      {"xlsxwriter_macros.xlsm", [](Workbook& b) { ASSERT_TRUE(b.Sheet(0)->Rename(L"Totals").ok()); },
       "xl/vbaProject.bin"},
      {"openpyxl_rich.xlsx",
       [](Workbook& b) {
         // A table part repeats the texts of its header cells, so typing over A1 touches more than
         // the sheet.
         ASSERT_TRUE(b.FindSheet(L"Table")->SetInput({1, 1}, L"Label").ok());
       },
       "xl/tables/table1.xml"},
      {"xlsxwriter_rich.xlsx",
       [](Workbook& b) {
         ASSERT_TRUE(b.Sheet(0)->SetInput({1, 11}, L"=RAND()").ok());
       },
       "xl/workbook.xml"},
      // A part of a kind this spreadsheet does not know names the renamed sheet.
      {"calc_chain.xlsx", [](Workbook& b) { ASSERT_TRUE(b.FindSheet(L"Other sheet")->Rename(L"Lists").ok()); },
       "customXml/item1.xml"},
  };
  sb::test::TempDir out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    auto book = Load(File(c.file));
    // A failure here ends the whole test, leaving the later cases unrun. One inside a change
    // leaves only its lambda, and the save below still runs.
    ASSERT_TRUE(book);
    c.change(*book);
    // Two cases use calc_chain.xlsx, so the later one saves over the earlier one's output. The
    // fixture is in another folder and stays as it was.
    auto saved = SaveWorkbook(*book, out.path() / c.file);
    ASSERT_TRUE(saved.ok());
    std::wstring all;
    for (const auto& w : saved->warnings) all += w + L"\n";
    // The warnings are joined, so their number and order do not matter. The colon after the part
    // name ties the match to the start of a message about that part.
    EXPECT_NE(all.find(FromUtf8(c.part) + L": "), std::wstring::npos) << ToUtf8(all);
  }
}

TEST_F(KeptPackage, CommentsKeepTheirRunsAndNotesAndAChangedOneItsFirstRunsLook) {
  auto book = Load(File("calc_chain.xlsx"));
  ASSERT_TRUE(book);
  Worksheet* sums = book->FindSheet(L"Sums");
  // The model gives the text of all runs joined together. How it divides into runs can only come
  // from the kept part.
  ASSERT_EQ(sums->FindComment({2, 1})->text, L"a bold comment");
  ASSERT_TRUE(sums->AddComment({5, 2}, L"new", L"me").ok());
  sb::test::TempDir out;
  auto file = out.path() / "added.xlsx";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  const std::string original = Part(File("calc_chain.xlsx"), "xl/comments1.xml");
  // This runs from the A2 comment to the end of the part and is cut at its closing tag below.
  // Without an A2 comment, substr would throw and fail the test.
  const std::string two_runs = original.substr(original.find("<comment ref=\"A2\""));
  std::string comments = Part(file, "xl/comments1.xml");
  EXPECT_NE(comments.find(two_runs.substr(0, two_runs.find("</comment>"))), std::string::npos) << comments;
  // Comments name their author by index into this list, so a new author goes at the end and Tester
  // keeps index 0.
  EXPECT_NE(comments.find("<authors><author>Tester</author><author>me</author></authors>"), std::string::npos);
  // The A2 note keeps its shape as the file had it; B5 gets one.
  const std::string note = Part(File("calc_chain.xlsx"), "xl/drawings/vmlDrawing1.vml");
  const std::size_t shape = note.find("<v:shape id=");
  const std::string kept_shape = note.substr(shape, note.find("</v:shape>", shape) - shape);
  std::string vml = Part(file, "xl/drawings/vmlDrawing1.vml");
  EXPECT_NE(vml.find(kept_shape), std::string::npos) << vml;
  // The drawing counts rows and columns from zero, so B5 is row 4, column 1.
  EXPECT_NE(vml.find("<x:Row>4</x:Row><x:Column>1</x:Column>"), std::string::npos) << vml;

  ASSERT_TRUE(sums->EditCommentText({2, 1}, std::wstring(L"changed"), std::nullopt, std::nullopt).ok());
  ASSERT_TRUE(sums->DeleteComment({5, 2}).ok());
  // The same workbook is saved a second time over the first result, so B5, written by the first
  // save, must now leave both the comments part and the drawing.
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  comments = Part(file, "xl/comments1.xml");
  // The new text becomes a single run with the properties of the former first run.
  EXPECT_NE(
      comments.find("<text><r><rPr><sz val=\"8\"/><color indexed=\"81\"/><rFont val=\"Tahoma\"/><family val=\"2\"/>"
                    "</rPr><t xml:space=\"preserve\">changed</t></r></text>"),
      std::string::npos)
      << comments;
  EXPECT_EQ(comments.find("B5"), std::string::npos) << comments;
  vml = Part(file, "xl/drawings/vmlDrawing1.vml");
  EXPECT_NE(vml.find(kept_shape), std::string::npos) << vml;
  EXPECT_EQ(vml.find("<x:Row>4</x:Row>"), std::string::npos) << vml;
  const std::string dump = sb::test::OpenpyxlDump(file);
  EXPECT_NE(dump.find("comment\tA2\tchanged\tTester"), std::string::npos) << dump;
}

TEST_F(KeptPackage, CommentsAddedToASheetWithoutAnyGetTheirDrawing) {
  auto book = Load(File("openpyxl_rich.xlsx"));
  ASSERT_TRUE(book);
  ASSERT_TRUE(book->FindSheet(L"Table")->AddComment({1, 1}, L"a note", L"me").ok());
  ASSERT_TRUE(book->FindSheet(L"Data & notes")->DeleteComment({2, 1}).ok());
  sb::test::TempDir out;
  auto file = out.path() / "comments.xlsx";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  auto back = Load(file);
  ASSERT_TRUE(back);
  EXPECT_NE(back->FindSheet(L"Table")->FindComment({1, 1}), nullptr);
  EXPECT_EQ(back->FindSheet(L"Data & notes")->FindComment({2, 1}), nullptr);
  const std::string dump = sb::test::OpenpyxlDump(file);
  EXPECT_NE(dump.find("comment\tA1\ta note\tme"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("first item"), std::string::npos) << dump;
  // The table sheet names its new legacy drawing; its table stays.
  std::string sheet = Part(file, "xl/worksheets/sheet3.xml");
  EXPECT_NE(sheet.find("<legacyDrawing r:id="), std::string::npos) << sheet;
  // The worksheet schema fixes the order of its elements, with legacyDrawing before tableParts.
  EXPECT_LT(sheet.find("<legacyDrawing"), sheet.find("<tableParts"));
}

TEST_F(KeptPackage, NotesOfADrawingWithAButtonAreReplacedAndTheButtonStays) {
  auto book = Load(File("xlsxwriter_macros.xlsm"));
  ASSERT_TRUE(book);
  Worksheet* sums = book->FindSheet(L"Sums");
  ASSERT_TRUE(sums->AddComment({5, 2}, L"a second note", L"me").ok());
  sb::test::TempDir out;
  auto file = out.path() / "notes.xlsm";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  const std::string vml = Part(file, "xl/drawings/vmlDrawing1.vml");
  auto count = [&vml](const std::string& what) {
    int n = 0;
    // Each search resumes behind the last match, so matches never overlap.
    for (std::size_t at = 0; (at = vml.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  EXPECT_EQ(count("ObjectType=\"Button\""), 1) << vml;
  // The A2 note from the file and the new one at B5 make 2. A higher count would mean that old
  // shapes were left beside their replacements.
  EXPECT_EQ(count("ObjectType=\"Note\""), 2) << vml;
  EXPECT_NE(vml.find("<x:Row>4</x:Row>"), std::string::npos) << "the new note sits at B5";
  const std::string dump = sb::test::OpenpyxlDump(file);
  EXPECT_NE(dump.find("comment\tB5\ta second note\tme"), std::string::npos) << dump;
  EXPECT_NE(dump.find("comment\tA2\ta comment\tTester"), std::string::npos) << dump;
}

// Clearing a range's comments is a change the save writes: the cleared
// note must not come back from the kept comments part.
TEST_F(KeptPackage, CommentsClearedFromARangeStayCleared) {
  auto book = Load(File("openpyxl_rich.xlsx"));
  ASSERT_TRUE(book);
  Worksheet* notes = book->FindSheet(L"Data & notes");
  // The note must exist first, or finding none at the end would prove nothing.
  ASSERT_NE(notes->FindComment({2, 1}), nullptr);
  // The range A1:D3 is larger than the one cell A2 that is known to hold a note, and its other
  // cells need not have any.
  notes->ClearComments({{1, 1}, {3, 4}});
  sb::test::TempDir out;
  auto file = out.path() / "cleared.xlsx";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  auto back = Load(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FindSheet(L"Data & notes")->FindComment({2, 1}), nullptr);
  EXPECT_EQ(sb::test::OpenpyxlDump(file).find("first item"), std::string::npos);
}

}  // namespace
}  // namespace sb::sheet::xlsx
