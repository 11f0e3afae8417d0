/*
 * Keeps a workbook's sheets in order, tracks the active one, and drives the engine that calculates
 * their formulas. The engine is made once a sheet holds a formula, and written ranges then reach
 * it through Recalculate. Adding, appending or renaming a sheet ends in SheetsChanged, which
 * replaces an existing engine. Sheets are shared and point back at their workbook through a raw
 * pointer, set when they join and cleared when the workbook goes.
 */
#include "sheet/model/workbook.h"

#include <algorithm>
#include <cwchar>

#include "base/text.h"
#include "formula_engine.h"
#include "sheet/model/application.h"
#include "sheet/model/sheet_name.h"

namespace sb::sheet {

Workbook::Workbook(std::wstring name) : name_(std::move(name)) {}

// SheetPtr and SharedSheet hand out shared ownership, so a sheet can outlive its workbook; without
// this its parent_ would dangle.
Workbook::~Workbook() {
  for (auto& s : sheets_) s->parent_ = nullptr;
}

std::shared_ptr<Workbook> Workbook::CreateNew(std::wstring name) {
  auto book = std::make_shared<Workbook>(std::move(name));
  for (const wchar_t* n : {L"Sheet1", L"Sheet2", L"Sheet3"}) (void)book->AppendSheet(n);
  return book;
}

void Workbook::Activate() {
  if (application_) (void)application_->Activate(this);
}

Worksheet* Workbook::Sheet(std::size_t index) const {
  return index < sheets_.size() ? sheets_[index].get() : nullptr;
}

std::shared_ptr<Worksheet> Workbook::SheetPtr(std::size_t index) const {
  return index < sheets_.size() ? sheets_[index] : nullptr;
}

std::shared_ptr<Worksheet> Workbook::SharedSheet(const Worksheet* sheet) const {
  long i = IndexOf(sheet);
  return i < 0 ? nullptr : sheets_[static_cast<std::size_t>(i)];
}

Worksheet* Workbook::FindSheet(std::wstring_view name) const {
  for (const auto& s : sheets_)
    if (SameSheetName(s->name(), name)) return s.get();
  return nullptr;
}

long Workbook::IndexOf(const Worksheet* sheet) const {
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == sheet) return static_cast<long>(i);
  return -1;
}

Worksheet* Workbook::ActiveSheet() const { return Sheet(active_); }

Status Workbook::SetActiveSheet(const Worksheet* sheet) {
  long i = IndexOf(sheet);
  if (i < 0) return Status::Error(L"the sheet does not belong to the workbook " + name_);
  active_ = static_cast<std::size_t>(i);
  return Status::Ok();
}

// The sheet being renamed is left out, so changing just the capitals of its name is no duplicate;
// a null sheet leaves none out.
Status Workbook::CheckSheetName(std::wstring_view name, const Worksheet* sheet) const {
  std::vector<std::wstring_view> others;
  others.reserve(sheets_.size());
  for (const auto& s : sheets_)
    if (s.get() != sheet) others.push_back(s->name());
  return ValidateSheetName(name, others);
}

Result<Worksheet*> Workbook::AppendSheet(std::wstring_view name) {
  if (auto s = CheckSheetName(name, nullptr); !s) return s;
  auto sheet = std::make_shared<Worksheet>(std::wstring(name));
  sheet->parent_ = this;
  sheets_.push_back(sheet);
  if (sheets_.size() == 1) active_ = 0;
  SheetsChanged();
  return sheet.get();
}

Worksheet* Workbook::AddSheet() {
  long highest = 0;
  for (const auto& s : sheets_) {
    const std::wstring& n = s->name();
    // Counts "Sheet" in any case followed by one to ten digits: "sheet7" gives 7, while "Sheet"
    // and "SheetA" are passed over.
    if (n.size() <= 5 || n.size() > 15 || !EqualsNoCase(std::wstring_view(n).substr(0, 5), L"Sheet")) continue;
    if (!std::all_of(n.begin() + 5, n.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) continue;
    highest = std::max(highest, std::wcstol(n.c_str() + 5, nullptr, 10));
  }
  auto sheet = std::make_shared<Worksheet>(L"Sheet" + std::to_wstring(highest + 1));
  sheet->parent_ = this;
  // The new sheet goes in front of the active one and becomes active: with Sheet1 to Sheet3 and
  // Sheet1 active, Sheet4 lands at index 0 and Sheet1 moves to 1.
  std::size_t at = sheets_.empty() ? 0 : active_;
  sheets_.insert(sheets_.begin() + static_cast<long>(at), sheet);
  active_ = at;
  SheetsChanged();
  return sheet.get();
}

// ---- formulas

namespace {
bool HasFormulas(const Workbook& book) {
  for (std::size_t i = 0; i < book.SheetCount(); ++i)
    if (!book.Sheet(i)->formulas().empty()) return true;
  return false;
}
}  // namespace

void Workbook::CalculateMissing() {
  if (!HasFormulas(*this)) return;
  formulas_ = std::make_unique<FormulaEngine>(*this);
  formulas_->CalculateMissing();
}

void Workbook::Recalculate(Worksheet& sheet, const RangeRef& range) {
  if (!formulas_) {
    if (!HasFormulas(*this)) return;
    // The first formula of a workbook: the engine starts from the sheets as
    // they are now, the cells just written included.
    formulas_ = std::make_unique<FormulaEngine>(*this);
    formulas_->CalculateMissing();
    return;
  }
  if (!formulas_->Matches(*this)) SheetsChanged();
  formulas_->Changed(sheet, range);
}

std::vector<std::pair<const Worksheet*, CellRef>> Workbook::UncalculatedFormulas() const {
  if (!formulas_) return {};
  std::vector<std::pair<const Worksheet*, CellRef>> out;
  // The engine names a sheet by its index, so an entry is reported only if that index exists and
  // the cell still holds a formula.
  for (const auto& [sheet, cell] : formulas_->Uncalculated())
    if (sheet < sheets_.size() && sheets_[sheet]->Formula(cell)) out.emplace_back(sheets_[sheet].get(), cell);
  return out;
}

// The engine's keys carry sheet indexes, which an insertion shifts, so it is built anew. Without
// an engine there is nothing to do: Recalculate makes one when it finds a formula.
void Workbook::SheetsChanged() {
  if (!formulas_) return;
  formulas_ = std::make_unique<FormulaEngine>(*this);
}

}  // namespace sb::sheet
