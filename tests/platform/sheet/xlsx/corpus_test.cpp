// Workbooks nobody here wrote, kept whole: each file of the corpus (rich
// workbooks made with openpyxl and xlsxwriter, the same saved again by
// LibreOffice, and the workbooks Debian's packages ship) is opened and saved
// unchanged, and opened, edited in one
// cell and saved; corpus/check_corpus.py then compares the saved packages
// with the originals part by part and reads their values with openpyxl and
// LibreOffice.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/text.h"
#include "sheet/xlsx/xlsx_file.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace sb::sheet::xlsx {
namespace {

struct Edit {
  std::string sheet, cell, text;
};

std::map<std::string, Edit> ReadEdits(const std::filesystem::path& file) {
  std::map<std::string, Edit> edits;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    for (std::size_t at = 0;;) {
      std::size_t tab = line.find('\t', at);
      f.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (f.size() == 4) edits[f[0]] = {f[1], f[2], f[3]};
  }
  return edits;
}

TEST(Corpus, WorkbooksSurviveOpenSaveAndOneEdit) {
  sb::test::TempDir dir;
  const auto in = dir.path() / "in", unchanged = dir.path() / "unchanged", edited = dir.path() / "edited";
  for (const auto& d : {in, unchanged, edited}) std::filesystem::create_directories(d);
  const auto scripts = sb::test::SourceDir() / "tests/platform/sheet/xlsx/corpus";
  auto made = sb::test::RunProgram(sb::test::SystemPython(), {(scripts / "make_corpus.py").string(), in.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  auto fetched = sb::test::RunProgram(sb::test::SystemPython(),
                                    {(scripts / "debian_workbooks.py").string(),
                                     (sb::test::BuildBin().parent_path() / "corpus-cache").string(), in.string()},
                                    {}, std::chrono::minutes(5));
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  auto resaved = sb::test::RunProgram(sb::test::SystemPython(),
                                      {(scripts / "libreoffice_workbooks.py").string(), in.string()}, {},
                                      std::chrono::minutes(5));
  ASSERT_EQ(resaved.exit_code, 0) << resaved.err;

  auto edits = ReadEdits(in / "edits.tsv");
  std::ofstream done(dir.path() / "edits_done.tsv");
  int workbooks = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(in)) {
    const auto file = entry.path();
    const std::string name = file.filename().string();
    if (file.extension() == ".xls") {
      // The legacy binary workbooks are refused for what they are.
      auto book = LoadWorkbook(file);
      ASSERT_FALSE(book.ok()) << name;
      EXPECT_NE(book.message().find(L"an Excel 97-2003 workbook"), std::wstring::npos) << ToUtf8(book.message());
      ++refused;
      continue;
    }
    if (file.extension() != ".xlsx" && file.extension() != ".xlsm") continue;
    SCOPED_TRACE(name);
    ++workbooks;
    auto book = LoadWorkbook(file);
    ASSERT_TRUE(book.ok()) << ToUtf8(book.message());
    ASSERT_TRUE(SaveWorkbook(**book, unchanged / name).ok());

    book = LoadWorkbook(file);
    ASSERT_TRUE(book.ok());
    // The file's own edit, or the first cell of its first sheet's used range.
    Worksheet* sheet = (*book)->Sheet(0);
    CellRef cell{1, 1};
    std::string text = "edited";
    if (auto e = edits.find(name); e != edits.end()) {
      sheet = (*book)->FindSheet(FromUtf8(e->second.sheet));
      ASSERT_NE(sheet, nullptr);
      cell = *ParseA1(FromUtf8(e->second.cell));
      text = e->second.text;
    } else if (auto used = sheet->UsedRange()) {
      cell = used->first;
    }
    ASSERT_TRUE(sheet->SetInput(cell, FromUtf8(text)).ok());
    auto saved = SaveWorkbook(**book, edited / name);
    ASSERT_TRUE(saved.ok()) << ToUtf8(saved.message());
    done << name << '\t' << ToUtf8(sheet->name()) << '\t' << ToUtf8(FormatA1(cell)) << '\t' << text << '\n';
  }
  done.close();
  EXPECT_GE(workbooks, 10);
  EXPECT_GE(refused, 1);

  // A renamed sheet that pivot tables summarise stays their source.
  {
    const auto pivots = in / "r-cran-openxlsx__loadPivotTables.xlsx", renamed = dir.path() / "renamed.xlsx";
    auto book = LoadWorkbook(pivots);
    ASSERT_TRUE(book.ok()) << ToUtf8(book.message());
    ASSERT_TRUE((*book)->FindSheet(L"iris")->Rename(L"iris & more").ok());
    ASSERT_TRUE(SaveWorkbook(**book, renamed).ok());
    auto part = sb::test::RunProgram(sb::test::SystemPython(),
                                   {"-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())",
                                    renamed.string(), "xl/pivotCache/pivotCacheDefinition1.xml"});
    EXPECT_NE(part.out.find("sheet=\"iris &amp; more\""), std::string::npos) << part.out << part.err;
  }

  // A comment added beside threaded comments: the others stay as written
  // (threaded ones carry their thread's id), and the save says the threads
  // are kept as they were.
  {
    const auto threads = in / "r-cran-openxlsx__loadThreadComment.xlsx", added = dir.path() / "threads.xlsx";
    auto book = LoadWorkbook(threads);
    ASSERT_TRUE(book.ok()) << ToUtf8(book.message());
    ASSERT_TRUE((*book)->Sheet(0)->AddComment({2, 2}, L"a plain note", L"me").ok());
    auto saved = SaveWorkbook(**book, added);
    ASSERT_TRUE(saved.ok()) << ToUtf8(saved.message());
    ASSERT_EQ(saved->warnings.size(), 1u);
    EXPECT_EQ(saved->warnings[0].find(L"xl/threadedComments/threadedComment1.xml: kept as it was"), 0u)
        << ToUtf8(saved->warnings[0]);
    auto part = sb::test::RunProgram(sb::test::SystemPython(),
                                     {"-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())",
                                      added.string(), "xl/comments1.xml"});
    EXPECT_NE(part.out.find("ref=\"A1\" authorId=\"0\" shapeId=\"0\" xr:uid=\"{463EC29B-9CE5-524A-8B08-C4942360C466}\""),
              std::string::npos)
        << part.out << part.err;
    EXPECT_NE(part.out.find("a plain note"), std::string::npos) << part.out;
  }

  auto checked = sb::test::RunProgram(sb::test::SystemPython(),
                                    {(scripts / "check_corpus.py").string(), dir.path().string()}, {},
                                    std::chrono::minutes(5));
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  std::printf("%s", checked.out.c_str());
}

}  // namespace
}  // namespace sb::sheet::xlsx
