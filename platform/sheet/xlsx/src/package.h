#pragma once
// What the parts of a workbook package share: the namespaces, content types
// and relationship types the file format names, and the functions of each
// part, one file per part. The packagers (package_writer.cpp,
// package_reader.cpp) only coordinate these.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>  // IWYU: StyleTable
#include <vector>

#include "sheet/model/status.h"
#include "sheet/model/workbook.h"
#include "sheet/model/worksheet.h"
#include "sheet/xlsx/limits.h"
#include "xml_reader.h"
#include "xml_writer.h"
#include "zip_archive.h"

namespace sb::sheet::xlsx {

inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kStrictRelNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline constexpr const char* kPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

// Relationship types, by the last segment of their URI (the transitional and
// the strict form of the format differ only before it).
inline constexpr std::string_view kOfficeDocumentRel = "officeDocument";
inline constexpr std::string_view kWorksheetRel = "worksheet";
inline constexpr std::string_view kStylesRel = "styles";
inline constexpr std::string_view kSharedStringsRel = "sharedStrings";
inline constexpr std::string_view kCommentsRel = "comments";
inline constexpr std::string_view kVmlDrawingRel = "vmlDrawing";
inline constexpr std::string_view kStrictTypePrefix = "http://purl.oclc.org/ooxml/";
inline constexpr const char* kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Counts shared by all parts of one read, against the ReadLimits.
struct ReadBudget {
  ReadLimits limits;
  std::uint64_t cells = 0;
  std::uint64_t comments = 0;
  std::uint64_t text_bytes = 0;
};

// ---- relationships (relationships.cpp)
struct Relationship {
  std::string id;
  std::string type;    // the last segment of the type URI: "worksheet", ...
  std::string target;  // resolved to a part name inside the package
  bool external = false;
  bool strict = false;  // a type of the strict form of the format
};
// "xl/worksheets/_rels/sheet1.xml.rels" for "xl/worksheets/sheet1.xml".
std::string RelationshipsPartOf(std::string_view part);
// A target relative to the part's folder, or absolute from the package root;
// refused when it leaves the package.
Result<std::string> ResolveTarget(std::string_view source_part, std::string_view target);
void WriteRelationships(XmlWriter& xml, const std::vector<Relationship>& rels);  // targets as written
// A missing rels part is an empty list.
Result<std::vector<Relationship>> ReadRelationships(ZipReader& zip, std::string_view source_part);
const Relationship* FindRelationship(const std::vector<Relationship>& rels, std::string_view type);
const Relationship* FindRelationshipById(const std::vector<Relationship>& rels, std::string_view id);

// ---- what the file is (file_kind.cpp)
// Refuses a compound file (a legacy binary workbook, an encrypted package) by
// what it is, from its first and its last bytes (a memory file: all of them).
Status CheckNotCompoundFile(std::string_view head, std::string_view tail);
Status CheckFileNotCompound(const std::filesystem::path& file);
// Refuses the strict form of the format and binary workbooks by the
// package's relationship to its workbook part.
Status CheckPackageKind(const Relationship& office);

// ---- content types (content_types.cpp)
struct PartType {
  std::string part;          // "xl/workbook.xml"
  std::string content_type;  // "application/vnd...."
};
void WriteContentTypes(XmlWriter& xml, const std::vector<PartType>& overrides);
inline constexpr const char* kWorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr const char* kWorksheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr const char* kSharedStringsType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr const char* kCommentsType = "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";

// ---- shared strings (shared_strings_part.cpp)
// Collects the texts of all sheets while they are written, each text once.
// The texts are referred to, not copied: the workbook outlives the save. The
// index is an open-addressing table of (hash, text number) pairs: a million
// distinct texts cost 8 bytes a slot and no allocation per text.
class SharedStringTable {
 public:
  void Reserve(std::size_t texts);
  // Starts the table with the texts of a kept part, each at its index
  // (repeated texts too), so that cells copied as they were still name theirs.
  void Seed(const std::vector<std::string>& texts);
  std::uint32_t Add(const std::string& utf8);
  std::size_t size() const { return texts_.size(); }
  std::size_t references() const { return references_; }
  void Write(XmlWriter& xml) const;
  // The <si> items of the texts from `first` on.
  void AppendItems(std::string& out, std::size_t first) const;

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = 0;  // text number + 1; 0 is a free slot
  };
  void Grow(std::size_t slots);
  void AppendItems(std::string& out, std::size_t first, std::size_t last) const;
  std::vector<Slot> slots_;
  std::vector<std::string_view> texts_;  // UTF-8, the cells' own
  std::size_t references_ = 0;
};
// UTF-8, escapes decoded.
Result<std::vector<std::string>> ReadSharedStrings(ZipReader& zip, const std::string& part, ReadBudget& budget);

// ---- styles (styles_part.cpp)
// The cell formats of the saved workbook: each distinct (number format, bold)
// pair becomes one cell format; index 0 is General, not bold.
class StyleTable {
 public:
  StyleTable();
  std::uint32_t Intern(const std::wstring& number_format, bool bold);
  void Write(XmlWriter& xml) const;

 private:
  struct Xf {
    std::uint32_t num_fmt_id;
    bool bold;
  };
  std::vector<Xf> xfs_;
  std::vector<std::pair<std::uint32_t, std::wstring>> custom_formats_;
  std::unordered_map<std::wstring, std::uint32_t> format_ids_;
  std::unordered_map<std::uint64_t, std::uint32_t> xf_ids_;
};
struct CellStyle {
  std::wstring number_format = L"General";
  bool bold = false;
};
// By cell format index; a missing styles part gives the one default format.
Result<std::vector<CellStyle>> ReadStyles(ZipReader& zip, const std::string& part, ReadBudget& budget);
// The number format a built-in id stands for; "General" for unknown ids.
std::wstring BuiltinNumberFormat(std::uint32_t id);

// ---- workbook (workbook_part.cpp)
struct SheetEntry {
  std::wstring name;
  std::string rel_id;
};
struct WorkbookInfo {
  std::vector<SheetEntry> sheets;
  std::size_t active = 0;
  bool date1904 = false;
};
void WriteWorkbookPart(XmlWriter& xml, const Workbook& book);  // sheet i has relationship "rId<i+1>"
Result<WorkbookInfo> ReadWorkbookPart(ZipReader& zip, const std::string& part, ReadBudget& budget);

// ---- worksheet (worksheet_part.cpp)
struct SheetWriteOptions {
  bool selected = false;        // the workbook's active sheet
  bool has_comments = false;    // writes the legacy drawing reference
  std::string drawing_rel_id;   // of the VML drawing
};
void WriteWorksheetPart(XmlWriter& xml, const Worksheet& sheet, StyleTable& styles, SharedStringTable& strings,
                        const SheetWriteOptions& options);
Status ReadWorksheetPart(ZipReader& zip, const std::string& part, Worksheet& sheet,
                         const std::vector<std::string>& strings, const std::vector<CellStyle>& styles,
                         ReadBudget& budget);

// One cell's XML (`style` 0 is written as no style), with its formula when
// it has one.
void AppendCellXml(std::string& out, std::int32_t column, std::int32_t row, const CellValue& value,
                   std::uint32_t style, SharedStringTable& strings, const std::string* formula = nullptr);
// A value as the <v> element of a cell with a formula (nothing for none).
void AppendValue(std::string& out, const CellValue& value);

// ---- comments (comments_part.cpp) and their drawing (vml_drawing_part.cpp)
void WriteCommentsPart(XmlWriter& xml, const Worksheet& sheet);
Status ReadCommentsPart(ZipReader& zip, const std::string& part, Worksheet& sheet, ReadBudget& budget);
// Shapes of a drawing are numbered in blocks of 1024; `first_block` is the
// first block this sheet's drawing may use; gives the number of blocks used.
std::uint32_t WriteVmlDrawingPart(XmlWriter& xml, const Worksheet& sheet, std::uint32_t first_block);

}  // namespace sb::sheet::xlsx
