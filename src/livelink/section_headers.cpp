/*
 * Finds the header columns that apply to a worksheet row and remembers them by section for later
 * rows. RowsBelongHere looks only at what Of has stored, so Of must run for the row first: a row
 * of no known section is answered true.
 */
#include "livelink/section_headers.h"
#include "res/ids.h"

#include <algorithm>

namespace {

}  // namespace

SectionHeaders::Section* SectionHeaders::Known(const std::wstring& book, const std::wstring& sheet, LONG row) {
  for (Section& s : m_sections)
    if (row > s.header && row <= s.last && s.sheet == sheet && s.book == book) return &s;
  return nullptr;
}

const std::vector<HeaderColumn>& SectionHeaders::Of(RangePtr& cells, const std::wstring& book,
                                                    const std::wstring& sheet, LONG row) {
  if (Section* s = Known(book, sheet, row)) return s->columns;
  // Stands when the walk up meets no header, and for row 1, where the loop never runs.
  LONG header = 1;
  for (LONG r = row - 1; r >= 1; --r) {
    if (Section* s = Known(book, sheet, r)) {
      // The rows walked over held no header, so the section grows down to this row.
      s->last = std::max(s->last, row);
      return s->columns;
    }
    RangePtr first = cells.GetItem(r, 1);
    if (first.GetComment()) continue;  // a data row of the same section
    if (IsHeaderRow(cells, r, DisplayedText(first), m_keys)) {
      header = r;
      break;
    }
  }
  // The returned reference lasts only until another section is added, which may move the elements.
  m_sections.push_back({book, sheet, header, row, ReadHeader(cells, header, 1, m_keys)});
  return m_sections.back().columns;
}

bool SectionHeaders::RowsBelongHere(const std::wstring& book, const std::wstring& sheet, LONG row) {
  Section* section = Known(book, sheet, row);
  DrawingIdentity recorded;
  if (!section || ::RowsBelongHere(section->columns, &recorded)) return true;
  if (!section->told) TellRowsOfAnotherDrawing(recorded, ids::strings::kLiveLinkCaption);
  section->told = true;
  return false;
}
