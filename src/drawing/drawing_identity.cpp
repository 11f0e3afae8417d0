/*
 * Identifies the working drawing by fingerprint GUID and file name, writes that pair into a
 * comment text and reads it back, and compares a recorded pair with the current one. Either half
 * may be empty, and the comparison allows for that.
 */
#include "drawing/drawing_identity.h"

#include <variant>

#include "app/host/host_api.h"

namespace {

// The key the comment starts with, then the identity ("-" for none) and the
// file, each after one blank.
constexpr std::wstring_view kKey = L"Sheetbond:Drawing ";

}  // namespace

DrawingIdentity CurrentDrawing() {
  DrawingIdentity drawing;
  if (AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) {
    AcDbHeaderValue value;
    if (db->getHeaderVariable(L"$FINGERPRINTGUID", value) == Acad::eOk)
      if (const std::wstring* guid = std::get_if<std::wstring>(&value)) drawing.guid = *guid;
  }
  if (AcApDocManager* docs = acDocManager)
    if (AcApDocument* doc = docs->curDocument())
      if (const ACHAR* file = doc->fileName()) drawing.file = file;
  return drawing;
}

std::wstring DrawingComment(const DrawingIdentity& drawing) {
  return std::wstring(kKey) + (drawing.guid.empty() ? L"-" : drawing.guid) + L" " + drawing.file;
}

// Splits at the first blank after the key, so a file name may hold blanks itself: "- C:\a b.dwg"
// after the key gives an empty GUID and "C:\a b.dwg". On false the caller's record is unchanged.
bool ReadDrawingComment(const std::wstring& comment, DrawingIdentity& drawing) {
  if (comment.compare(0, kKey.size(), kKey) != 0) return false;
  const std::size_t blank = comment.find(L' ', kKey.size());
  if (blank == std::wstring::npos) return false;
  drawing.guid = comment.substr(kKey.size(), blank - kKey.size());
  if (drawing.guid == L"-") drawing.guid.clear();
  drawing.file = comment.substr(blank + 1);
  return true;
}

// Two GUIDs decide alone, even when the files differ; the files, compared case-sensitively, count
// only when a GUID is missing. With nothing to compare, the drawings pass as the same.
bool SameDrawing(const DrawingIdentity& recorded, const DrawingIdentity& current) {
  if (!recorded.guid.empty() && !current.guid.empty()) return recorded.guid == current.guid;
  if (!recorded.file.empty() && !current.file.empty()) return recorded.file == current.file;
  return true;
}

std::wstring DrawingName(const DrawingIdentity& drawing) {
  return drawing.file.empty() ? drawing.guid : drawing.file;
}
