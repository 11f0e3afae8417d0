#pragma once
// Which drawing a workbook's rows came from. Handles are numbers each
// drawing counts on its own, so the rows of one drawing name references of
// another that happen to share them; the export records the drawing, and
// the import and the live link apply rows only to the drawing they name.
#include <string>

// The current drawing as a text the export writes: its identity, where the
// host keeps one ($FINGERPRINTGUID, which a copy or a save under another
// name keeps), and its file ("" for one never saved).
struct DrawingIdentity {
  std::wstring guid;
  std::wstring file;
};

DrawingIdentity CurrentDrawing();

// The comment that records it, and back; nothing is read from a comment
// that is not one.
std::wstring DrawingComment(const DrawingIdentity& drawing);
bool ReadDrawingComment(const std::wstring& comment, DrawingIdentity& drawing);

// Whether rows recorded for `recorded` may change `current`: the same
// identity, or, where either has none, the same file; a record that names
// neither says nothing and allows it.
bool SameDrawing(const DrawingIdentity& recorded, const DrawingIdentity& current);

// How a person knows the drawing: its file, else its identity.
std::wstring DrawingName(const DrawingIdentity& drawing);
