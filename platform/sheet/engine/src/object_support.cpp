// What the objects share: the wrappers' lookups.
#include "objects.h"

namespace sb::sheet::engine {

std::shared_ptr<Worksheet> SharedSheet(Worksheet* sheet) {
  if (!sheet || !sheet->parent()) return nullptr;
  return sheet->parent()->SharedSheet(sheet);
}

std::shared_ptr<Workbook> SharedBook(sb::sheet::Application& model, Workbook* book) {
  return book ? model.SharedWorkbook(book) : nullptr;
}

}  // namespace sb::sheet::engine
