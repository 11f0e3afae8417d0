// Reading: follows the relationships from the package root to the workbook,
// its sheets, shared strings and styles, and each sheet's comments; each part
// is read by its own file.
#include <fstream>
#include <iterator>

#include "base/file_names.h"
#include "base/text.h"
#include "kept_package.h"
#include "package.h"
#include "sheet/xlsx/xlsx_file.h"

namespace sb::sheet::xlsx {

namespace {

// Follows the package from its root to each sheet. The caller must already have set the zip and
// limits of kept. The part names found on the way are noted in kept, which goes to the workbook
// only in the last step, so an error return drops the half-built workbook and package together.
Result<std::shared_ptr<Workbook>> ReadPackage(std::shared_ptr<KeptPackage> kept, std::wstring name) {
  ZipReader& zip = *kept->zip;
  // One budget is handed to each part reader in turn, so what it tracks applies to the package as
  // a whole and not to one part.
  ReadBudget budget{kept->limits};
  if (!zip.Has("[Content_Types].xml"))
    return Result<std::shared_ptr<Workbook>>::Error(
        L"the workbook has no part [Content_Types].xml: it is not a workbook package");
  // The empty source name stands for the package itself and leads to _rels/.rels. If that part is
  // absent the list comes back empty without an error, and the lookup below reports it.
  auto root_rels = ReadRelationships(zip, "");
  if (!root_rels) return root_rels.status();
  const Relationship* office = FindRelationship(*root_rels, kOfficeDocumentRel);
  if (!office) return Result<std::shared_ptr<Workbook>>::Error(L"the package names no workbook part in _rels/.rels");
  if (auto s = CheckPackageKind(*office); !s) return s;
  const std::string book_part = office->target;
  kept->workbook_part = book_part;
  if (!zip.Has(book_part))
    return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no part " + FromUtf8(book_part));

  auto book_rels = ReadRelationships(zip, book_part);
  if (!book_rels) return book_rels.status();
  auto info = ReadWorkbookPart(zip, book_part, budget);
  if (!info) return info.status();

  // Strings and styles come before the sheets because ReadWorksheetPart needs both. A workbook
  // without a shared strings part is accepted, and the list then stays empty.
  std::vector<std::string> strings;
  if (const Relationship* sst = FindRelationship(*book_rels, kSharedStringsRel); sst && zip.Has(sst->target)) {
    auto read = ReadSharedStrings(zip, sst->target, budget);
    if (!read) return read.status();
    kept->strings_part = sst->target;
    strings = std::move(*read);
  }
  const Relationship* styles_rel = FindRelationship(*book_rels, kStylesRel);
  // ReadStyles is called even without a styles relationship, with an empty part name, because the
  // sheets need a styles object either way. The part name is recorded only when the archive holds
  // that part.
  auto styles = ReadStyles(zip, styles_rel ? styles_rel->target : std::string(), budget);
  if (!styles) return styles.status();
  if (styles_rel && zip.Has(styles_rel->target)) kept->styles_part = styles_rel->target;

  auto book = std::make_shared<Workbook>(std::move(name));
  book->set_date1904(info->date1904);
  // Stays null when the active entry is one the loop leaves out; the first worksheet then becomes
  // the active one.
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
    if (!sheet)
      return Result<std::shared_ptr<Workbook>>::Error(L"the workbook's sheet list is damaged: " + sheet.message());
    // The active number counts the entries of the file's sheet list, including those left out, so
    // it is compared with i. With a worksheet, a chart sheet and a worksheet, active 2 picks the
    // third entry, which is Sheet(1) in the model.
    if (i == info->active) active = *sheet;
    if (!zip.Has(rel->target))
      return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no part " + FromUtf8(rel->target) +
                                                      L" (the sheet \"" + entry.name + L"\")");
    if (auto s = ReadWorksheetPart(zip, rel->target, **sheet, strings, *styles, budget); !s) return s;
    auto sheet_rels = ReadRelationships(zip, rel->target);
    if (!sheet_rels) return sheet_rels.status();
    auto record = std::make_shared<KeptSheet>();
    // A plain pointer: the workbook takes over the package at the end, while the sheet holds this
    // record.
    record->package = kept.get();
    record->part = rel->target;
    record->rel_id = rel->id;
    if (const Relationship* c = FindRelationship(*sheet_rels, kCommentsRel)) {
      if (!zip.Has(c->target))
        return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no part " + FromUtf8(c->target));
      if (auto s = ReadCommentsPart(zip, c->target, **sheet, budget); !s) return s;
      record->comments_part = c->target;
    }
    if (const Relationship* v = FindRelationship(*sheet_rels, kVmlDrawingRel); v && zip.Has(v->target))
      record->vml_part = v->target;
    // Taken after the cells and comments have been read, so the numbers already include what
    // loading did to them.
    record->cells_revision = (*sheet)->cells_revision();
    record->comments_revision = (*sheet)->comments_revision();
    record->columns_revision = (*sheet)->columns_revision();
    // Must come before the record is moved into the sheet, since record.get() would be null
    // afterwards.
    kept->sheets.emplace_back(record.get(), (*sheet)->name());
    (*sheet)->set_kept(std::move(record));
  }
  if (book->SheetCount() == 0)
    return Result<std::shared_ptr<Workbook>>::Error(L"the workbook has no worksheet this spreadsheet can read");
  (void)book->SetActiveSheet(active ? active : book->Sheet(0));
  book->CalculateMissing();
  // This is the position among the loaded worksheets, not in the file's list: 1 and not 2 in the
  // example with the chart sheet.
  kept->active = static_cast<std::size_t>(book->IndexOf(book->ActiveSheet()));
  book->set_kept(std::move(kept));
  return book;
}

}  // namespace

// Messages that don't mention the file go through fail, which puts its name in front; those that
// already give the path are returned as they are.
Result<std::shared_ptr<Workbook>> LoadWorkbook(const std::filesystem::path& file, const ReadLimits& limits) {
  auto fail = [&file](const Status& s) {
    return Result<std::shared_ptr<Workbook>>::Error(sb::WideFromPath(file.filename()) + L": " + s.message());
  };
  if (auto s = CheckFileNotCompound(file); !s) return fail(s);
  // The whole file is kept: what the model does not hold of it is copied
  // from these bytes when the workbook is saved.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return Status::Error(L"the file " + sb::WideFromPath(file) + L" does not exist or is not a regular file");
  // Compared before the bytes are read, so a file over the limit is refused without being loaded.
  // A file of exactly the limit passes.
  auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > limits.max_package_bytes)
    return fail(Status::Error(L"the file is larger than the limit of " + std::to_wstring(limits.max_package_bytes) +
                              L" bytes"));
  auto kept = std::make_shared<KeptPackage>();
  {
    std::ifstream in(file, std::ios::binary);
    kept->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return Status::Error(L"the file " + sb::WideFromPath(file) + L" cannot be read");
  }
  // ReadPackage builds its budget from these limits, so they have to be in place before that call.
  kept->limits = limits;
  kept->zip = std::make_unique<ZipReader>();
  if (auto s = kept->zip->OpenMemory(kept->bytes, limits, L"the file " + sb::WideFromPath(file)); !s) return s;
  auto book = ReadPackage(std::move(kept), sb::WideFromPath(file.filename()));
  if (!book) return fail(book.status());
  (*book)->set_path(std::filesystem::absolute(file));
  return book;
}

// Copies the bytes into the kept package, so the caller's buffer is not needed after the return.
// Unlike LoadWorkbook, it sets no path on the workbook and puts no file name before the errors.
Result<std::shared_ptr<Workbook>> LoadWorkbookFromMemory(std::string_view bytes, std::wstring name,
                                                         const ReadLimits& limits) {
  if (auto s = CheckNotCompoundFile(bytes, bytes); !s) return s;
  auto kept = std::make_shared<KeptPackage>();
  kept->bytes = std::string(bytes);
  kept->limits = limits;
  kept->zip = std::make_unique<ZipReader>();
  if (auto s = kept->zip->OpenMemory(kept->bytes, limits); !s) return s;
  return ReadPackage(std::move(kept), std::move(name));
}

}  // namespace sb::sheet::xlsx
