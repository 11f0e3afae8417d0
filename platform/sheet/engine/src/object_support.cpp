// What the objects share: the wrappers' lookups, the refusal texts and the
// collections' index rule.
#include "objects.h"

namespace sb::sheet::engine {

std::shared_ptr<Worksheet> SharedSheet(Worksheet* sheet) {
  if (!sheet || !sheet->parent()) return nullptr;
  return sheet->parent()->SharedSheet(sheet);
}

std::shared_ptr<Workbook> SharedBook(sb::sheet::Application& model, Workbook* book) {
  return book ? model.SharedWorkbook(book) : nullptr;
}

std::wstring Refusal(std::wstring_view what, const Status& status) {
  std::wstring text = L"Cannot ";
  text += what;
  if (!status.message().empty()) {
    text += L": ";
    text += status.message();
  }
  text += L".";
  return text;
}

HRESULT RefuseIndex(Call& call) { return call.Refuse(L"Subscript out of range.", DISP_E_BADINDEX); }

}  // namespace sb::sheet::engine
