#pragma once
// The header rows of the export's layout as the import and the live link
// read them back: which rows are headers, and what each of their columns
// holds (an attribute tag, or a property by the key on its header cell).
#include <string>
#include <vector>

#include "drawing/drawing_identity.h"
#include "excel/excel_objects.h"

enum class Property { None, Layer, Rotation, X, Y, Z, Scale };

// The keys the export puts on the header cells of property columns, in the
// order they are compared (whole and case-sensitive).
class PropertyKeys {
 public:
  PropertyKeys();
  Property Of(const std::wstring& comment) const;

 private:
  struct Key {
    std::wstring text;
    Property property;
  };
  std::vector<Key> m_keys;
};

// One header cell as a data row needs it.
struct HeaderColumn {
  std::wstring text;
  bool hasComment = false;
  Property property = Property::None;
  bool namesDrawing = false;  // its comment records the drawing of the rows below
  DrawingIdentity drawing;
};

// The header cells a data row reads, from `startCol` up to (not including)
// the second one with an empty text, and at most to column 255.
std::vector<HeaderColumn> ReadHeader(RangePtr& cells, LONG headerRow, LONG startCol, const PropertyKeys& keys);

// Whether a row without a handle comment is a header row: its first cell
// reads "Block name", or (without the block-name column) its first cell has
// a text and one of its header cells carries a property key.
bool IsHeaderRow(RangePtr& cells, LONG row, const std::wstring& firstText, const PropertyKeys& keys);

// Whether the rows under `header` may change the current drawing: a header
// that records another drawing refuses them (`recorded` then names it); one
// that records none, as the export wrote before it recorded drawings,
// allows them.
bool RowsBelongHere(const std::vector<HeaderColumn>& header, DrawingIdentity* recorded = nullptr);

// The box that says rows of another drawing were left out (string 82, with
// the drawing's name), under the caption given.
void TellRowsOfAnotherDrawing(const DrawingIdentity& recorded, UINT caption);

// The text of a BSTR result; a null text is "".
std::wstring TextOf(const _bstr_t& text);

// The displayed text of a cell (Range.Text), "" when it is none.
std::wstring DisplayedText(RangePtr& cell);
