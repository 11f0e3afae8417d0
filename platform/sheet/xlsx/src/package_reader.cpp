// Reading: follows the relationships from the package root to the workbook,
// its sheets, shared strings and styles, and each sheet's comments; each part
// is read by its own file.
#include "base/file_names.h"
#include "base/text.h"
#include "package.h"
#include "sheet/xlsx/xlsx_file.h"

namespace sb::sheet::xlsx {

namespace {

Result<std::shared_ptr<Workbook>> ReadPackage(ZipReader& zip, std::wstring name, const ReadLimits& limits) {
  ReadBudget budget{limits};
  if (!zip.Has("[Content_Types].xml"))
    return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no part [Content_Types].xml: it is not a workbook package");
  auto root_rels = ReadRelationships(zip, "");
  if (!root_rels) return root_rels.status();
  const Relationship* office = FindRelationship(*root_rels, kOfficeDocumentRel);
  if (!office) return Result<std::shared_ptr<Workbook>>::Error(L"the package names no workbook part in _rels/.rels");
  const std::string book_part = office->target;
  if (!zip.Has(book_part)) return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no part " + FromUtf8(book_part));

  auto book_rels = ReadRelationships(zip, book_part);
  if (!book_rels) return book_rels.status();
  auto info = ReadWorkbookPart(zip, book_part, budget);
  if (!info) return info.status();

  std::vector<std::string> strings;
  if (const Relationship* sst = FindRelationship(*book_rels, kSharedStringsRel); sst && zip.Has(sst->target)) {
    auto read = ReadSharedStrings(zip, sst->target, budget);
    if (!read) return read.status();
    strings = std::move(*read);
  }
  const Relationship* styles_rel = FindRelationship(*book_rels, kStylesRel);
  auto styles = ReadStyles(zip, styles_rel ? styles_rel->target : std::string(), budget);
  if (!styles) return styles.status();

  auto book = std::make_shared<Workbook>(std::move(name));
  const Worksheet* active = nullptr;
  for (std::size_t i = 0; i < info->sheets.size(); ++i) {
    const SheetEntry& entry = info->sheets[i];
    const Relationship* rel = FindRelationshipById(*book_rels, entry.rel_id);
    if (!rel)
      return Result<std::shared_ptr<Workbook>>::Error(L"the sheet \"" + entry.name + L"\" names a relationship (" +
                                                      FromUtf8(entry.rel_id) + L") the workbook does not have");
    // Chart sheets and the like are not worksheets: this spreadsheet leaves
    // them out rather than refusing the whole workbook.
    if (rel->type != kWorksheetRel) continue;
    auto sheet = book->AppendSheet(entry.name);
    if (!sheet) return Result<std::shared_ptr<Workbook>>::Error(L"the workbook's sheet list is damaged: " + sheet.message());
    if (i == info->active) active = *sheet;
    if (!zip.Has(rel->target))
      return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no part " + FromUtf8(rel->target) +
                                                      L" (the sheet \"" + entry.name + L"\")");
    if (auto s = ReadWorksheetPart(zip, rel->target, **sheet, strings, *styles, budget); !s) return s;
    auto sheet_rels = ReadRelationships(zip, rel->target);
    if (!sheet_rels) return sheet_rels.status();
    if (const Relationship* c = FindRelationship(*sheet_rels, kCommentsRel)) {
      if (!zip.Has(c->target)) return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no part " + FromUtf8(c->target));
      if (auto s = ReadCommentsPart(zip, c->target, **sheet, budget); !s) return s;
    }
  }
  if (book->SheetCount() == 0)
    return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no worksheet this spreadsheet can read");
  (void)book->SetActiveSheet(active ? active : book->Sheet(0));
  return book;
}

}  // namespace

Result<std::shared_ptr<Workbook>> LoadWorkbook(const std::filesystem::path& file, const ReadLimits& limits) {
  ZipReader zip;
  if (auto s = zip.OpenFile(file, limits); !s) return s;
  auto book = ReadPackage(zip, sb::WideFromPath(file.filename()), limits);
  if (!book) return Result<std::shared_ptr<Workbook>>::Error(sb::WideFromPath(file.filename()) + L": " + book.message());
  (*book)->set_path(std::filesystem::absolute(file));
  return book;
}

Result<std::shared_ptr<Workbook>> LoadWorkbookFromMemory(std::string_view bytes, std::wstring name,
                                                         const ReadLimits& limits) {
  ZipReader zip;
  if (auto s = zip.OpenMemory(bytes, limits); !s) return s;
  return ReadPackage(zip, std::move(name), limits);
}

}  // namespace sb::sheet::xlsx
