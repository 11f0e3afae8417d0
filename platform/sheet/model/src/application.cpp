/*
 * Keeps the list of open workbooks and a pointer to the active one. The list shares ownership of
 * the workbooks, while the active pointer and each workbook's pointer back to its application are
 * plain, so adding, adopting and closing update them along with the list. Names are looked up by
 * FindWorkbook before a workbook is added, adopted or renamed, which keeps two open workbooks from
 * sharing one.
 */
#include "sheet/model/application.h"

#include "base/text.h"

namespace sb::sheet {

// Workbooks are shared and may outlive the application, so their back pointers must not keep
// pointing at it.
Application::~Application() {
  for (auto& b : workbooks_) b->application_ = nullptr;
}

Workbook* Application::WorkbookAt(std::size_t index) const {
  return index < workbooks_.size() ? workbooks_[index].get() : nullptr;
}

std::shared_ptr<Workbook> Application::WorkbookPtr(std::size_t index) const {
  return index < workbooks_.size() ? workbooks_[index] : nullptr;
}

// Only compares addresses, so a null pointer is a valid question; Activate and RenameWorkbook use
// it as their test for an open workbook.
std::shared_ptr<Workbook> Application::SharedWorkbook(const Workbook* book) const {
  for (const auto& b : workbooks_)
    if (b.get() == book) return b;
  return nullptr;
}

Workbook* Application::FindWorkbook(std::wstring_view name) const {
  for (const auto& b : workbooks_)
    if (EqualsNoCase(b->name(), name)) return b.get();
  return nullptr;
}

Worksheet* Application::ActiveSheet() const { return active_ ? active_->ActiveSheet() : nullptr; }

Status Application::Activate(Workbook* book) {
  if (!SharedWorkbook(book)) return Status::Error(L"the workbook is not open");
  active_ = book;
  return Status::Ok();
}

Workbook* Application::AddWorkbook() {
  std::wstring name;
  // The counter moves on even when a name is taken, and closing a workbook does not set it back:
  // after Book3 is closed, Book4 is tried next.
  do {
    name = L"Book" + std::to_wstring(next_book_number_++);
  } while (FindWorkbook(name));
  auto book = Workbook::CreateNew(name);
  book->application_ = this;
  workbooks_.push_back(book);
  active_ = book.get();
  return active_;
}

Result<Workbook*> Application::AdoptWorkbook(std::shared_ptr<Workbook> book) {
  if (!book || book->SheetCount() == 0) return Result<Workbook*>::Error(L"a workbook needs at least one sheet");
  if (FindWorkbook(book->name()))
    return Result<Workbook*>::Error(L"a workbook named \"" + book->name() +
                                    L"\" is open already; two workbooks of one name cannot be open together");
  book->application_ = this;
  workbooks_.push_back(book);
  active_ = book.get();
  return active_;
}

Status Application::RenameWorkbook(Workbook* book, std::wstring name) {
  if (!SharedWorkbook(book)) return Status::Error(L"the workbook is not open");
  if (name.empty()) return Status::Error(L"a workbook name cannot be empty");
  // Finding the workbook itself is no conflict, so a change of case alone, "sales" to "Sales",
  // goes through.
  if (Workbook* other = FindWorkbook(name); other && other != book)
    return Status::Error(L"a workbook named \"" + name + L"\" is open already");
  book->set_name(std::move(name));
  return Status::Ok();
}

Status Application::CloseWorkbook(Workbook* book) {
  for (auto it = workbooks_.begin(); it != workbooks_.end(); ++it) {
    if (it->get() != book) continue;
    // Erasing may destroy the workbook, so the back pointer is cleared first; afterwards `book` is
    // compared but not dereferenced.
    book->application_ = nullptr;
    workbooks_.erase(it);
    if (active_ == book) active_ = workbooks_.empty() ? nullptr : workbooks_.back().get();
    return Status::Ok();
  }
  return Status::Error(L"the workbook is not open");
}

void Application::NotifyChange(Worksheet& sheet, const RangeRef& changed) {
  // The workbook is marked unsaved before the listener runs, so the listener already sees that
  // state.
  if (Workbook* book = sheet.parent()) book->set_saved(false);
  if (listener_) listener_(sheet, changed);
}

}  // namespace sb::sheet
