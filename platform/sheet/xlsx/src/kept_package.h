#pragma once
// The record a read keeps of a workbook file, for the save: the file's bytes
// (every part as it was stored), where the parts the model owns are, and
// what the model held of each as it was read, so that a save can tell what
// changed. Parts the model does not own are copied back as stored; the parts
// it owns are copied too unless what the model holds of them changed, and
// then only the changed elements are written anew (kept_package_writer.cpp).
#include <cstdint>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package.h"
#include "sheet/model/kept_content.h"
#include "sheet/xlsx/limits.h"
#include "xml_scan.h"
#include "zip_archive.h"

namespace sb::sheet::xlsx {

struct KeptSheet;

struct KeptPackage final : KeptContent {
  std::string bytes;               // the file as read
  std::unique_ptr<ZipReader> zip;  // over `bytes`
  ReadLimits limits;
  std::string workbook_part;       // "xl/workbook.xml"
  std::string styles_part;         // "" when the package has none
  std::string strings_part;        // "" when the package has none
  // The worksheets as read, in order, with their names, and the active one.
  std::vector<std::pair<const KeptSheet*, std::wstring>> sheets;
  std::size_t active = 0;
};

struct KeptSheet final : KeptContent {
  const KeptPackage* package = nullptr;  // the package it was read from
  std::string part;                      // "xl/worksheets/sheet1.xml"
  std::string rel_id;                    // its relationship from the workbook
  std::string comments_part;             // "" when it has none
  std::string vml_part;                  // its legacy drawing, "" when none
  // The sheet's counters just after it was read.
  std::uint64_t cells_revision = 0;
  std::uint64_t comments_revision = 0;
  std::uint64_t columns_revision = 0;
};

// ---- the kept style sheet (kept_styles.cpp)
// The style sheet of a kept package, which grows by the cell formats the
// model's changes need: a cell keeps the font, fill, border and alignment of
// the format it was read with, and takes the number format and bold the
// model gives it. Nothing the file had is renumbered.
class KeptStyles {
 public:
  // `xml`: the styles part as read; `decoded`: what reading made of it.
  KeptStyles(std::string xml, std::vector<CellStyle> decoded);
  // The cell format of a cell based on the format `base` that shows
  // `number_format` and is bold or not.
  std::uint32_t Derive(std::uint32_t base, const std::wstring& number_format, bool bold);
  // The same keeping the number format of `base`.
  std::uint32_t WithBold(std::uint32_t base, bool bold);
  bool changed() const { return !new_xfs_.empty(); }
  // The styles part with the formats added.
  std::string Text() const;

 private:
  std::uint32_t FormatId(const std::wstring& code);
  std::uint32_t FontWithBold(std::uint32_t font, bool bold);
  bool FontBold(std::uint32_t font) const;

  std::string xml_;
  std::vector<CellStyle> decoded_;
  std::optional<XmlSpan> root_, num_fmts_, fonts_, xfs_;
  std::vector<XmlSpan> font_list_, xf_list_;
  std::map<std::wstring, std::uint32_t> format_ids_;
  std::uint32_t next_format_id_ = 164;
  std::vector<std::pair<std::uint32_t, std::wstring>> new_formats_;
  std::vector<std::string> new_fonts_, new_xfs_;
  std::map<std::pair<std::uint32_t, bool>, std::uint32_t> font_memo_;
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> xf_memo_;
};

// ---- a kept worksheet written anew (kept_worksheet.cpp)
struct SheetRewrite {
  bool cells = false;    // the cells changed: sheetData and the dimension
  bool columns = false;  // the column widths changed
  std::optional<bool> tab_selected;  // the sheet's selection changed
  std::string legacy_drawing_rel_id;  // a legacy drawing to name, when it names none yet
};
// The worksheet part `xml` (as read, from which `as_read` was read) written
// with what `sheet` holds now: untouched rows and cells are copied as they
// stand, changed ones are written from the model in their place, and every
// element the model does not own stays as it was.
std::string RewriteWorksheetPart(std::string_view xml, const Worksheet& sheet, const Worksheet& as_read,
                                 const SheetRewrite& what, KeptStyles& styles, SharedStringTable& strings);

// ---- the kept workbook part written anew (kept_workbook.cpp)
struct WorkbookSheet {
  std::string rel_id;  // its relationship from the workbook part
  std::wstring name;
  bool fresh = false;  // added since the file was read
};
struct SheetRename {
  std::wstring from, to;
};
// The workbook part `xml` with its sheet list as `sheets` has it (the sheets
// the model does not hold, chart sheets, staying where they stood), `active`
// (an index into `sheets`) the active tab, and the formulas of its defined
// names following the renamed sheets.
// `full_calculation` asks the next application to calculate every formula
// when it opens the file.
std::string RewriteWorkbookPart(std::string_view xml, const std::vector<WorkbookSheet>& sheets, std::size_t active,
                                const std::vector<SheetRename>& renamed, bool full_calculation);
// A formula's references to renamed sheets made to name their new names
// ("Old!A1" and "'Old one'!A1" alike), as the spreadsheet rewrites them.
std::string RenameSheetReferences(std::string formula, const std::vector<SheetRename>& renamed);

// ---- renamed sheets in other kept parts (kept_renames.cpp)
// A part (a chart, a pivot cache, a worksheet outside its cells, a table, a
// legacy drawing, ...) with its references to renamed sheets following them:
// formulas of series, validations, conditional formats, sparklines and
// tables' columns, internal hyperlinks, form controls' links, pivot caches'
// source sheets. Nothing when it names none of them.
std::optional<std::string> FollowRenamesInPart(std::string_view xml, const std::vector<SheetRename>& renamed);
// Whether the part's text still refers to a sheet by its old name.
bool NamesRenamedSheet(std::string_view xml, const std::vector<SheetRename>& renamed);
// The document properties (docProps/app.xml) with their list of worksheets
// (the titles of the group whose titles are `as_read`, and its count) made
// `now`, and the sheet names in its other titles ("Sums!Print_Area")
// following renames. Nothing when there is nothing to change or no list;
// refused when the list does not hold the sheets as read.
Result<std::optional<std::string>> RewriteAppProperties(std::string_view xml, const std::vector<std::wstring>& as_read,
                                                        const std::vector<std::wstring>& now,
                                                        const std::vector<SheetRename>& renamed);

// ---- the notes of a kept legacy drawing (kept_vml.cpp)
// `kept` with the notes of the comments `sheet` holds: its notes of those
// stay, the others go, and comments without one take theirs from `notes`
// (a drawing WriteVmlDrawingPart made, its shapes numbered in `block`).
std::string ReplaceNotes(std::string_view kept, std::string_view notes, std::uint32_t block, const Worksheet& sheet);

// ---- the comments of a kept sheet written anew (kept_comments.cpp)
// The comments part `xml` (from which `as_read` was read) with the comments
// `sheet` holds: unchanged ones as written, changed ones with their new
// text in their first run's look, new ones added, deleted ones left out.
std::string RewriteCommentsPart(std::string_view xml, const Worksheet& sheet, const Worksheet& as_read);

// ---- the save of a kept package (kept_package_writer.cpp)
// `warnings` gets a line for each kept part the changes break and the save
// cannot mend, naming the part.
Status WriteKeptPackage(const Workbook& book, const KeptPackage& kept, ZipWriter& zip,
                        std::vector<std::wstring>& warnings);

}  // namespace sb::sheet::xlsx
