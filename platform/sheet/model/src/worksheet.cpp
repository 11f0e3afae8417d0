/*
 * Stores a sheet's cells sparsely, as a map of rows whose entries are sorted by column, with
 * formulas, comments, widths and whole bold rows kept beside them. A cell write checks its range,
 * bumps a revision counter and stores through MutableCell; writes of values and typed text then
 * end in Notify, which recalculates formulas and tells the application. Cells found bare after a
 * change are dropped again. A cell holds its number format as an index into formats_. last_row_
 * remembers the row written last and must be reset to rows_.end() when that row is erased.
 */
#include "sheet/model/worksheet.h"

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "sheet/model/application.h"
#include "sheet/model/column_width.h"
#include "sheet/model/display_text.h"
#include "sheet/model/sheet_name.h"
#include "sheet/model/typed_input.h"
#include "sheet/model/workbook.h"

namespace sb::sheet {

namespace {

// Rejects a reversed range such as B2:A1, which the row and column loops would otherwise pass over
// without a word.
Status CheckRange(const RangeRef& r) {
  if (auto s = CheckCell(r.first); !s) return s;
  if (auto s = CheckCell(r.last); !s) return s;
  if (r.first.row > r.last.row || r.first.column > r.last.column)
    return Status::Error(L"the range " + FormatA1(r.first) + L":" + FormatA1(r.last) +
                         L" does not have its first corner top left");
  return Status::Ok();
}

std::int64_t CellCount(const RangeRef& r) { return std::int64_t(r.rows()) * r.columns(); }

Status TooLarge(const RangeRef& r) {
  return Status::Error(L"the range " + FormatA1(r) + L" is too large for one call (at most " +
                       std::to_wstring(Worksheet::kMaxCellsPerCall) + L" cells)");
}

// Finds the first entry at or after the column, which needs the row sorted by column. Callers must
// still compare the column: with entries in 2 and 5, asking for 3 gives 5.
auto FindEntry(Worksheet::Row& row, std::int32_t column) {
  return std::lower_bound(row.begin(), row.end(), column,
                          [](const Worksheet::Entry& e, std::int32_t c) { return e.column < c; });
}

}  // namespace

Status Worksheet::Rename(std::wstring_view name) {
  if (parent_) {
    if (auto s = parent_->CheckSheetName(name, this); !s) return s;
  } else if (auto s = ValidateSheetName(name, {}); !s) {
    return s;
  }
  // The name changes only after it has passed the checks; the old one is kept to find its
  // references in the formulas.
  std::wstring old = std::exchange(name_, std::wstring(name));
  if (parent_) {
    // Formulas follow the sheet to its new name, as the spreadsheet has them.
    for (std::size_t i = 0; i < parent_->SheetCount(); ++i)
      for (auto& [cell, formula] : parent_->Sheet(i)->formulas_) {
        std::string moved = RenameSheetInFormula(formula, old, name_);
        if (moved == formula) continue;
        formula = std::move(moved);
        ++parent_->Sheet(i)->cells_revision_;
      }
    // Comes after all formulas are rewritten, since a rebuilt engine starts from the sheets as
    // they are.
    parent_->SheetsChanged();
  }
  return Status::Ok();
}

void Worksheet::Activate() {
  if (!parent_) return;
  (void)parent_->SetActiveSheet(this);
  parent_->Activate();
}

// ---- cells

const Worksheet::CellData* Worksheet::FindCell(CellRef c) const {
  // The row written last is the one most often asked for next.
  std::map<std::int32_t, Row>::const_iterator r =
      last_row_ != rows_.end() && last_row_->first == c.row ? last_row_ : rows_.find(c.row);
  if (r == rows_.end()) return nullptr;
  auto& row = const_cast<Row&>(r->second);
  auto e = FindEntry(row, c.column);
  return (e != row.end() && e->column == c.column) ? &e->data : nullptr;
}

// Returns the cell, creating it when absent, and keeps its row sorted by column. The pointer
// reaches into a vector, so a later insertion or removal in the same row can invalidate it.
Worksheet::CellData* Worksheet::MutableCell(CellRef c) {
  // Rows are mostly written top to bottom: the last row touched, or a new
  // row after the last one, is found without a search.
  if (last_row_ == rows_.end() || last_row_->first != c.row) {
    if (rows_.empty() || rows_.rbegin()->first < c.row) {
      // A new last row is most likely as wide as the one before it.
      std::size_t width = rows_.empty() ? 0 : rows_.rbegin()->second.size();
      last_row_ = rows_.emplace_hint(rows_.end(), c.row, Row());
      last_row_->second.reserve(width);
    } else
      last_row_ = rows_.try_emplace(c.row).first;
  }
  Row& row = last_row_->second;
  if (row.empty() || row.back().column < c.column) {  // the common left-to-right write
    row.push_back({c.column, {}});
    return &row.back().data;
  }
  auto e = FindEntry(row, c.column);
  if (e == row.end() || e->column != c.column) e = row.insert(e, Entry{c.column, {}});
  return &e->data;
}

// Removes a cell with nothing left to keep, and its row once that is empty, so that UsedRange does
// not count them. A pointer MutableCell gave for this cell must not be used afterwards.
void Worksheet::DropIfBare(CellRef c) {
  auto r = rows_.find(c.row);
  if (r == rows_.end()) return;
  auto e = FindEntry(r->second, c.column);
  if (e == r->second.end() || e->column != c.column) return;
  if (e->data.bare()) r->second.erase(e);
  if (r->second.empty()) EraseRow(r);
}

void Worksheet::EraseRow(std::map<std::int32_t, Row>::iterator r) {
  // Must come before the erase, which invalidates the iterator last_row_ may hold.
  if (last_row_ == r) last_row_ = rows_.end();
  rows_.erase(r);
}

// Puts a cell in as given: no range check, no revision bump and no Notify. Its format must be an
// index into formats_.
void Worksheet::LoadCell(CellRef c, CellData data) { *MutableCell(c) = std::move(data); }

CellValue Worksheet::Value(CellRef c) const {
  const CellData* d = FindCell(c);
  return d ? d->value : CellValue();
}

std::wstring Worksheet::Text(CellRef c) const {
  const CellData* d = FindCell(c);
  return d ? DisplayText(d->value, formats_[d->format]) : std::wstring();
}

// Leaves range checks, the revision and Notify to the caller. An untyped input goes in as it is
// and drops the cell's formula; a typed one is read by StoreTyped.
void Worksheet::StoreValue(CellRef c, CellInput&& input) {
  if (!input.typed) {
    if (!formulas_.empty()) formulas_.erase(c);
    // Clearing a cell that does not exist must not create it.
    if (input.value.empty() && !FindCell(c)) return;
    CellData* d = MutableCell(c);
    d->value = std::move(input.value);
    if (d->bare()) DropIfBare(c);
    return;
  }
  StoreTyped(c, std::move(input.value));
}

void Worksheet::StoreTyped(CellRef c, CellValue&& text) {
  // A text cell keeps what is typed as it stands (ParseTypedInput's first
  // rule), so the text goes in without a trip through its wide form: the
  // export writes every cell of its rows so.
  const CellData* existing = FindCell(c);
  // A text_format_ of 0 means the text format has not been interned yet; a cell under another
  // format needs the full parse.
  if (!existing || text_format_ == 0 || existing->format != text_format_) return StoreTyped(c, text.text());
  if (!formulas_.empty()) formulas_.erase(c);
  CellData* d = MutableCell(c);
  d->value = text.text_utf8().empty() ? CellValue() : std::move(text);
  if (d->bare()) DropIfBare(c);
}

void Worksheet::StoreTyped(CellRef c, std::wstring_view text) {
  const CellData* existing = FindCell(c);
  const std::uint32_t format = existing ? existing->format : 0;
  if (!formulas_.empty()) formulas_.erase(c);
  // "=..." is a formula, as the spreadsheet takes it, except under the text format.
  if (text.size() > 1 && text.front() == L'=' && formats_[format] != kTextFormat) {
    // For "=A1+1" the formula kept is "A1+1", without the sign; a lone "=" does not get here.
    formulas_[c] = ToUtf8(text.substr(1));
    MutableCell(c)->value = CellValue();  // until it is calculated
    return;
  }
  TypedInput parsed = ParseTypedInput(text, formats_[format]);
  if (parsed.value.empty() && !parsed.number_format && !existing) return;
  CellData* d = MutableCell(c);
  d->value = std::move(parsed.value);
  if (parsed.number_format) d->format = InternFormat(*parsed.number_format);
  if (d->bare()) DropIfBare(c);
}

Status Worksheet::SetValue(CellRef c, CellValue value) {
  if (auto s = CheckCell(c); !s) return s;
  ++cells_revision_;
  StoreValue(c, CellInput::Exact(std::move(value)));
  Notify(RangeRef::Cell(c));
  return Status::Ok();
}

Status Worksheet::SetInput(CellRef c, std::wstring_view text) {
  if (auto s = CheckCell(c); !s) return s;
  ++cells_revision_;
  StoreTyped(c, text);
  Notify(RangeRef::Cell(c));
  return Status::Ok();
}

// Inputs run row by row: for A1:B2 they are A1, B1, A2, B2. Their number is checked before the
// first store, so a wrong one changes nothing, and one Notify covers the whole block instead of a
// recalculation for each cell.
Status Worksheet::SetBlock(const RangeRef& range, std::vector<CellInput> inputs) {
  if (auto s = CheckRange(range); !s) return s;
  if (static_cast<std::int64_t>(inputs.size()) != CellCount(range))
    return Status::Error(L"a block for " + FormatA1(range) + L" needs " + std::to_wstring(CellCount(range)) +
                         L" values, not " + std::to_wstring(inputs.size()));
  ++cells_revision_;
  std::size_t i = 0;
  for (std::int32_t r = range.first.row; r <= range.last.row; ++r)
    for (std::int32_t col = range.first.column; col <= range.last.column; ++col)
      StoreValue({r, col}, std::move(inputs[i++]));
  Notify(range);
  return Status::Ok();
}

// ---- formulas

const std::string* Worksheet::Formula(CellRef c) const {
  if (formulas_.empty()) return nullptr;
  auto it = formulas_.find(c);
  return it == formulas_.end() ? nullptr : &it->second;
}

// Leaves formulas_ alone and sends no Notify, unlike SetValue, which would erase the cell's
// formula and start another recalculation.
void Worksheet::StoreResult(CellRef c, CellValue value) {
  CellData* d = MutableCell(c);
  d->value = std::move(value);
}

// ---- formats

std::uint32_t Worksheet::InternFormat(std::wstring_view format) {
  // Each distinct format gets one index into formats_, which cells store in place of the string.
  // New formats go at the end, so indexes already held by cells stay valid.
  std::wstring key(format);
  auto it = format_ids_.find(key);
  if (it != format_ids_.end()) return it->second;
  auto id = static_cast<std::uint32_t>(formats_.size());
  if (key == kTextFormat) text_format_ = id;
  formats_.push_back(key);
  format_ids_.emplace(std::move(key), id);
  return id;
}

const std::wstring& Worksheet::NumberFormat(CellRef c) const {
  const CellData* d = FindCell(c);
  return formats_[d ? d->format : 0];
}

Status Worksheet::SetNumberFormat(const RangeRef& range, std::wstring_view format) {
  if (auto s = CheckRange(range); !s) return s;
  if (CellCount(range) > kMaxCellsPerCall) return TooLarge(range);
  if (format.empty()) return Status::Error(L"a number format cannot be empty");
  std::uint32_t id = InternFormat(format);
  ++cells_revision_;
  for (std::int32_t r = range.first.row; r <= range.last.row; ++r)
    for (std::int32_t col = range.first.column; col <= range.last.column; ++col) {
      // Absent cells already read as format 0, so writing it to them would create cells just to
      // drop them.
      if (id == 0 && !FindCell({r, col})) continue;
      MutableCell({r, col})->format = id;
      // Only "General" can leave a cell with nothing worth keeping.
      if (id == 0) DropIfBare({r, col});
    }
  return Status::Ok();
}

// ---- bold

bool Worksheet::Bold(CellRef c) const {
  if (RowBold(c.row)) return true;
  const CellData* d = FindCell(c);
  return d && d->bold;
}

Status Worksheet::SetBold(const RangeRef& range, bool bold) {
  if (auto s = CheckRange(range); !s) return s;
  ++cells_revision_;
  // Whole rows, from column 1 to kMaxColumns, are recorded by row number ahead of the cell limit
  // below, so a bold row is one entry in bold_rows_ and not one per column.
  if (range.first.column == 1 && range.last.column == kMaxColumns) {
    for (std::int32_t r = range.first.row; r <= range.last.row; ++r) {
      if (bold) {
        bold_rows_.insert(r);
        continue;
      }
      bold_rows_.erase(r);
      auto row = rows_.find(r);
      if (row == rows_.end()) continue;
      // Taking bold off a whole row also clears its cells' own flags, which would otherwise keep
      // them bold. Cells left bare are removed together, and the row too if none remains.
      for (auto& e : row->second) e.data.bold = false;
      std::erase_if(row->second, [](const Entry& e) { return e.data.bare(); });
      if (row->second.empty()) EraseRow(row);
    }
    return Status::Ok();
  }
  if (CellCount(range) > kMaxCellsPerCall) return TooLarge(range);
  for (std::int32_t r = range.first.row; r <= range.last.row; ++r)
    for (std::int32_t col = range.first.column; col <= range.last.column; ++col) {
      if (!bold && !FindCell({r, col})) continue;
      MutableCell({r, col})->bold = bold;
      DropIfBare({r, col});
    }
  return Status::Ok();
}

// ---- comments

const Comment* Worksheet::FindComment(CellRef c) const {
  auto it = comments_.find(c);
  return it == comments_.end() ? nullptr : &it->second;
}

Status Worksheet::AddComment(CellRef c, std::wstring text, std::wstring author) {
  if (auto s = CheckCell(c); !s) return s;
  if (comments_.count(c)) return Status::Error(L"the cell " + FormatA1(c) + L" already has a comment");
  comments_.emplace(c, Comment{std::move(text), std::move(author)});
  ++comments_revision_;
  return Status::Ok();
}

Result<std::wstring> Worksheet::EditCommentText(CellRef c, const std::optional<std::wstring>& text,
                                                std::optional<long> start, std::optional<bool> overwrite) {
  auto it = comments_.find(c);
  if (it == comments_.end()) return Result<std::wstring>::Error(L"the cell " + FormatA1(c) + L" has no comment");
  auto updated = ApplyCommentText(it->second.text, text, start, overwrite);
  // When the edit fails, the old text and the revision stay as they were.
  if (!updated) return updated;
  it->second.text = *updated;
  ++comments_revision_;
  return updated;
}

Status Worksheet::DeleteComment(CellRef c) {
  if (comments_.erase(c) == 0) return Status::Error(L"the cell " + FormatA1(c) + L" has no comment");
  ++comments_revision_;
  return Status::Ok();
}

void Worksheet::ClearComments(const RangeRef& range) {
  // Only the range's rows are visited: an export clears the comments of
  // each block it writes, and a walk over the whole sheet's comments each
  // time grows with the square of the rows.
  bool cleared = false;
  // Relies on comments_ being ordered by row, then column. When B2:C4 is cleared, a comment in E2
  // sends the search on to B3, past the rest of row 2, while one in A3 is just stepped over.
  for (auto it = comments_.lower_bound(range.first); it != comments_.end() && it->first.row <= range.last.row;) {
    if (range.contains(it->first)) {
      it = comments_.erase(it);
      cleared = true;
    } else if (it->first.column > range.last.column) {
      it = comments_.lower_bound(CellRef{it->first.row + 1, range.first.column});
    } else {
      ++it;
    }
  }
  if (cleared) ++comments_revision_;
}

// ---- widths

double Worksheet::ColumnWidth(std::int32_t column) const {
  auto it = widths_.find(column);
  return it == widths_.end() ? kDefaultColumnWidth : it->second;
}

Status Worksheet::SetColumnWidth(std::int32_t column, double width) {
  if (auto s = CheckCell({1, column}); !s) return s;
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(width >= 0 && width <= kMaxColumnWidth))
    return Status::Error(L"a column width must lie between 0 and 255 characters");
  widths_[column] = width;
  ++columns_revision_;
  return Status::Ok();
}

Status Worksheet::AutoFitColumns(std::int32_t first_column, std::int32_t last_column) {
  // Row 1 stands in just to have the columns checked. Each column then takes the width of its
  // widest displayed text; one without text never enters fitted and keeps the width it had.
  if (auto s = CheckRange({{1, first_column}, {1, last_column}}); !s) return s;
  std::map<std::int32_t, double> fitted;
  for (const auto& [r, row] : rows_) {
    auto e = FindEntry(const_cast<Row&>(row), first_column);
    for (; e != row.end() && e->column <= last_column; ++e) {
      std::wstring text = DisplayText(e->data.value, formats_[e->data.format]);
      if (text.empty()) continue;
      double w = AutoFitWidth(text, e->data.bold || RowBold(r));
      auto [it, fresh] = fitted.emplace(e->column, w);
      if (!fresh) it->second = std::max(it->second, w);
    }
  }
  for (const auto& [col, w] : fitted) widths_[col] = w;
  ++columns_revision_;
  return Status::Ok();
}

// ---- used range

std::optional<RangeRef> Worksheet::UsedRange() const {
  // The limits start inverted so that the first cell taken sets all four, and a bottom still 0 at
  // the end means an empty sheet.
  std::int32_t top = kMaxRows + 1, bottom = 0, left = kMaxColumns + 1, right = 0;
  auto take = [&](CellRef c) {
    top = std::min(top, c.row);
    bottom = std::max(bottom, c.row);
    left = std::min(left, c.column);
    right = std::max(right, c.column);
  };
  for (const auto& [r, row] : rows_) {
    if (row.empty()) continue;
    take({r, row.front().column});
    take({r, row.back().column});
  }
  for (const auto& [c, comment] : comments_) take(c);
  for (std::int32_t r : bold_rows_) {
    top = std::min(top, r);
    bottom = std::max(bottom, r);
    // A bold row brings no columns of its own: if rows 3 and 5 are bold and nothing else is there,
    // the result is A3:A5; with cells filling B2:D4 and row 6 bold, it is B2:D6.
    if (right == 0) left = right = 1;
  }
  if (bottom == 0) return std::nullopt;
  return RangeRef{{top, left}, {bottom, right}};
}

// The application is told after the recalculation, not before it. A sheet without a workbook does
// neither.
void Worksheet::Notify(const RangeRef& range) {
  if (!parent_) return;
  parent_->Recalculate(*this, range);
  if (parent_->application()) parent_->application()->NotifyChange(*this, range);
}

}  // namespace sb::sheet
