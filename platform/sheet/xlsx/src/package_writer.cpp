// Saving: decides the part names, then has each part written by its own file.
#include <functional>
#include <future>
#include <vector>

#include "base/files/atomic_replace.h"
#include "base/text.h"
#include "kept_package.h"
#include "package.h"
#include "sheet/xlsx/xlsx_file.h"

namespace sb::sheet::xlsx {

namespace {

// Streams one part straight into the archive, so a part must be ended before the next begins.
// After a failure the part is left open and the caller has to give up the whole archive. XML
// errors get the part name added, as the writer's own message does not have it from here.
Status WritePart(ZipWriter& zip, const std::string& name, const std::function<void(XmlWriter&)>& body) {
  if (auto s = zip.BeginPart(name); !s) return s;
  XmlWriter xml(zip);
  body(xml);
  if (auto s = xml.Finish(); !s) return Status::Error(s.message() + L": " + FromUtf8(name));
  return zip.EndPart();
}

// A part made in memory, named for its errors.
struct MadePart {
  std::string name;
  DeflatedPart part;
  // Carries a failure out of the thread that made the part; WritePackage looks at it when the
  // part's turn comes.
  Status status = Status::Ok();
};

// The in-memory counterpart of WritePart. It returns no error directly but leaves it in the
// status, and the part must not be added to an archive unless that is Ok.
MadePart MakePart(std::string name, const std::function<void(XmlWriter&)>& body) {
  MadePart made{std::move(name), DeflatedPart(), Status::Ok()};
  {
    // The inner scope ends the XML writer before the part it writes into is finished.
    XmlWriter xml(made.part);
    body(xml);
    if (auto s = xml.Finish(); !s) made.status = Status::Error(s.message() + L": " + FromUtf8(made.name));
  }
  // Skipped after an XML error, so the first error is the one kept.
  if (made.status)
    if (auto s = made.part.Finish(); !s) made.status = Status::Error(s.message() + L": " + FromUtf8(made.name));
  return made;
}

// Part numbers start at 1 and follow the sheet's position, also for comments and drawings: if only
// the third sheet has comments, its part is xl/comments3.xml. WritePackage spells the same numbers
// out again in its relationship targets, so both must change together.
std::string SheetPart(std::size_t i) { return "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"; }
std::string CommentsPart(std::size_t i) { return "xl/comments" + std::to_string(i + 1) + ".xml"; }
std::string DrawingPart(std::size_t i) { return "xl/drawings/vmlDrawing" + std::to_string(i + 1) + ".vml"; }

// Writes a package from the model alone. The content types go first and so need the part names
// decided in advance; styles and shared strings go last, because writing the sheets is what fills
// them.
Status WritePackage(const Workbook& book, ZipWriter& zip) {
  const std::size_t n = book.SheetCount();
  std::vector<PartType> types{{"xl/workbook.xml", kWorkbookType},
                              {"xl/styles.xml", kStylesType},
                              {"xl/sharedStrings.xml", kSharedStringsType}};
  for (std::size_t i = 0; i < n; ++i) {
    types.push_back({SheetPart(i), kWorksheetType});
    if (!book.Sheet(i)->comments().empty()) types.push_back({CommentsPart(i), kCommentsType});
  }
  if (auto s = WritePart(zip, "[Content_Types].xml", [&](XmlWriter& x) { WriteContentTypes(x, types); }); !s)
    return s;
  if (auto s = WritePart(zip, "_rels/.rels",
                         [&](XmlWriter& x) { WriteRelationships(x, {{"rId1", "officeDocument", "xl/workbook.xml"}}); });
      !s)
    return s;
  if (auto s = WritePart(zip, "xl/workbook.xml", [&](XmlWriter& x) { WriteWorkbookPart(x, book); }); !s) return s;
  // The sheets take rId1 to rIdn, then come styles and shared strings: rId4 and rId5 for three
  // sheets. The sheet entries in workbook.xml must use the same ids. Targets are relative to the
  // xl folder.
  std::vector<Relationship> book_rels;
  for (std::size_t i = 0; i < n; ++i)
    book_rels.push_back(
        {"rId" + std::to_string(i + 1), "worksheet", "worksheets/sheet" + std::to_string(i + 1) + ".xml"});
  book_rels.push_back({"rId" + std::to_string(n + 1), "styles", "styles.xml"});
  book_rels.push_back({"rId" + std::to_string(n + 2), "sharedStrings", "sharedStrings.xml"});
  if (auto s = WritePart(zip, "xl/_rels/workbook.xml.rels", [&](XmlWriter& x) { WriteRelationships(x, book_rels); });
      !s)
    return s;

  StyleTable styles;
  SharedStringTable strings;
  // Counts text cells, not distinct texts, so it is an upper bound that spares the table from
  // growing while cells are added.
  std::size_t text_cells = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (const auto& [r, row] : book.Sheet(i)->rows())
      for (const auto& e : row) text_cells += e.data.value.kind() == CellValue::Kind::Text;
  strings.Reserve(text_cells);

  // The comments and their drawings (for a big export about half of the
  // package's bytes) are made and deflated on a thread of their own while
  // this one writes the sheets: they read only the sheets' comments, which
  // nothing changes during a save. Each goes into the archive in its turn.
  XmlWriter::PrepareForThreads();
  // With both policies allowed, the work may instead run inside get() on this thread, with the
  // same result. If it does run on a thread, the future's destructor waits for it, so an early
  // return below does not leave it reading the workbook.
  auto notes = std::async(std::launch::async | std::launch::deferred, [&book, n] {
    std::vector<MadePart> parts;
    // Shape numbers come in blocks of 1024, and a drawing reports how many it took. 1500 comments
    // take 2 blocks, so the next drawing starts at block 3. This works because the drawings are
    // made one after another.
    std::uint32_t next_shape_block = 1;
    for (std::size_t i = 0; i < n; ++i) {
      const Worksheet& sheet = *book.Sheet(i);
      if (sheet.comments().empty()) continue;
      parts.push_back(MakePart(CommentsPart(i), [&](XmlWriter& x) { WriteCommentsPart(x, sheet); }));
      parts.push_back(MakePart(DrawingPart(i), [&](XmlWriter& x) {
        next_shape_block += WriteVmlDrawingPart(x, sheet, next_shape_block);
      }));
    }
    return parts;
  });
  std::vector<MadePart> made;
  // The parts lie in pairs, comments then drawing, for the commented sheets only. If the first and
  // third sheets have comments, the third finds its pair at 2 and 3.
  std::size_t next_made = 0;

  for (std::size_t i = 0; i < n; ++i) {
    const Worksheet& sheet = *book.Sheet(i);
    SheetWriteOptions options;
    options.selected = book.ActiveSheet() == &sheet;
    options.has_comments = !sheet.comments().empty();
    // Must match the id given to the vmlDrawing relationship below.
    options.drawing_rel_id = "rId2";
    if (auto s = WritePart(zip, SheetPart(i),
                           [&](XmlWriter& x) { WriteWorksheetPart(x, sheet, styles, strings, options); });
        !s)
      return s;
    if (!options.has_comments) continue;
    const std::string number = std::to_string(i + 1);
    std::vector<Relationship> rels{{"rId1", "comments", "../comments" + number + ".xml"},
                                   {"rId2", "vmlDrawing", "../drawings/vmlDrawing" + number + ".vml"}};
    if (auto s = WritePart(zip, RelationshipsPartOf(SheetPart(i)), [&](XmlWriter& x) { WriteRelationships(x, rels); });
        !s)
      return s;
    // A future can be read only once and is no longer valid after that. The first commented sheet
    // therefore waits for the parts of all sheets, and later ones find them in made.
    if (notes.valid()) made = notes.get();
    for (int k = 0; k < 2; ++k, ++next_made) {
      const MadePart& m = made.at(next_made);
      if (!m.status) return m.status;
      if (auto s = zip.AddDeflated(m.name, m.part); !s) return s;
    }
  }
  if (auto s = WritePart(zip, "xl/sharedStrings.xml", [&](XmlWriter& x) { strings.Write(x); }); !s) return s;
  if (auto s = WritePart(zip, "xl/styles.xml", [&](XmlWriter& x) { styles.Write(x); }); !s) return s;
  return Status::Ok();
}

}  // namespace

// Everything is written to a temporary file, and the target is replaced only by Commit, after the
// archive has closed without error.
Result<SaveReport> SaveWorkbook(const Workbook& book, const std::filesystem::path& file) {
  if (book.SheetCount() == 0) return Status::Error(L"a workbook without sheets cannot be saved");
  SaveReport report;
  AtomicReplace out(file);
  if (auto s = out.Open(); !s) return s;
  {
    // The scope ends the archive writer before Commit deals with the file it wrote.
    ZipWriter zip;
    if (auto s = zip.Open(out.temp_path()); !s) return s;
    // Null when the workbook has no kept package or one of another kind; it is then written from
    // the model alone, and the report gets no warnings.
    auto* kept = dynamic_cast<const KeptPackage*>(book.kept().get());
    if (auto s = kept ? WriteKeptPackage(book, *kept, zip, report.warnings) : WritePackage(book, zip); !s) return s;
    if (auto s = zip.Close(); !s) return s;
  }
  if (auto s = out.Commit(); !s) return s;
  return report;
}

}  // namespace sb::sheet::xlsx
