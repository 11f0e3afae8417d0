/*
 * Reads header rows back from the worksheet, cell by cell, into columns that carry a text and what
 * the cell's comment means. A comment is first compared with the property keys and, if none
 * matches, tried as a record of the drawing the rows came from. The resulting columns then serve
 * two decisions: whether a row is a header at all, and whether the rows below it belong to the
 * current drawing.
 */
#include "import/header_row.h"

#include <algorithm>
#include <utility>

#include "app/host/host_api.h"
#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_scope.h"

namespace {

constexpr LONG kLastColumn = 255;
// The header row's first cell; the export writes it as the block-name header.
constexpr const wchar_t* kBlockName = L"Block name";

}  // namespace

PropertyKeys::PropertyKeys() {
  // All three scale keys map to the one Property::Scale, so the property alone does not tell the
  // axes apart.
  const std::pair<UINT, Property> table[] = {
      {ids::strings::kLayerKey, Property::Layer}, {ids::strings::kRotationKey, Property::Rotation},
      {ids::strings::kXKey, Property::X},         {ids::strings::kYKey, Property::Y},
      {ids::strings::kZKey, Property::Z},         {ids::strings::kScaleXKey, Property::Scale},
      {ids::strings::kScaleYKey, Property::Scale}, {ids::strings::kScaleZKey, Property::Scale},
  };
  for (auto [id, property] : table) m_keys.push_back({theResString.LoadResourceString(id), property});
}

Property PropertyKeys::Of(const std::wstring& comment) const {
  for (const Key& key : m_keys)
    if (key.text == comment) return key.property;
  return Property::None;
}

std::wstring TextOf(const _bstr_t& text) {
  const wchar_t* chars = text;
  // A null _bstr_t gives a null pointer, from which a std::wstring must not be constructed.
  return chars ? std::wstring(chars) : std::wstring();
}

std::wstring DisplayedText(RangePtr& cell) {
  _variant_t text = cell.GetText();
  if (text.vt != VT_BSTR || !text.bstrVal) return {};
  return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
}

std::vector<HeaderColumn> ReadHeader(RangePtr& cells, LONG headerRow, LONG startCol, const PropertyKeys& keys) {
  std::vector<HeaderColumn> columns;
  int empty = 0;
  for (LONG c = startCol; c <= kLastColumn; ++c) {
    RangePtr cell = cells.GetItem(headerRow, c);
    HeaderColumn column;
    CommentPtr comment = cell.GetComment();
    column.text = DisplayedText(cell);
    // Empty texts are counted over the whole row, not only adjacent ones. The first is kept as a
    // column so that later positions still match the sheet: "Block name", "", "TAG", "" gives
    // three columns, and column startCol + i stays at index i.
    if (column.text.empty() && ++empty == 2) break;
    if (comment) {
      column.hasComment = true;
      const std::wstring key = TextOf(comment.Text());
      column.property = keys.Of(key);
      // The drawing is parsed only when no property key matched, so a column never has both a
      // property and a drawing.
      column.namesDrawing = column.property == Property::None && ReadDrawingComment(key, column.drawing);
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

bool RowsBelongHere(const std::vector<HeaderColumn>& header, DrawingIdentity* recorded) {
  for (const HeaderColumn& column : header) {
    if (!column.namesDrawing) continue;
    // The first column that records a drawing decides; later ones are not looked at.
    if (SameDrawing(column.drawing, CurrentDrawing())) return true;
    if (recorded) *recorded = column.drawing;
    return false;
  }
  return true;
}

void TellRowsOfAnotherDrawing(const DrawingIdentity& recorded, UINT caption) {
  ResourceScope resources;
  std::wstring text = theResString.LoadResourceString(ids::strings::kRowsOfAnotherDrawing);
  if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos) text.replace(at, 2, DrawingName(recorded));
  const std::wstring title = theResString.LoadResourceString(caption);
  (void)MessageBoxW(adsw_acadMainWnd(), text.c_str(), title.c_str(), MB_ICONWARNING);
}

bool IsHeaderRow(RangePtr& cells, LONG row, const std::wstring& firstText, const PropertyKeys& keys) {
  if (firstText == kBlockName) return true;
  // Without the block-name column a header starts with a tag or a property
  // header; an empty first cell is an empty row or a prompts row.
  if (firstText.empty()) return false;
  // This reads the row's cells from the spreadsheet one at a time, so the two tests on the first
  // text come before it.
  const std::vector<HeaderColumn> columns = ReadHeader(cells, row, 1, keys);
  return std::any_of(columns.begin(), columns.end(),
                     [](const HeaderColumn& c) { return c.property != Property::None; });
}
