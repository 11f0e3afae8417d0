// The notes of a kept legacy drawing: a comment's note stays as written
// (its size, place and visibility), the notes of deleted comments go, new
// comments get notes, and the other shapes (form controls) stay as written. The legacy drawing is not always
// well-formed XML, so it is taken apart as text: a shape runs from "<v:shape " to its "</v:shape>".
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kept_package.h"
#include "sheet/model/cell_ref.h"

namespace sb::sheet::xlsx {

namespace {

struct Piece {
  std::size_t begin, end;
};

std::vector<Piece> Shapes(std::string_view vml) {
  std::vector<Piece> shapes;
  for (std::size_t at = 0; (at = vml.find("<v:shape", at)) != std::string_view::npos;) {
    char next = at + 8 < vml.size() ? vml[at + 8] : '\0';
    if (next != ' ' && next != '>' && next != '\n' && next != '\r' && next != '\t') {  // <v:shapetype>, <v:shapelayout>
      at += 8;
      continue;
    }
    std::size_t close = vml.find("</v:shape>", at);
    if (close == std::string_view::npos) break;
    shapes.push_back({at, close + 10});
    at = close + 10;
  }
  return shapes;
}

bool IsNote(std::string_view shape) {
  return shape.find("ObjectType=\"Note\"") != std::string_view::npos ||
         shape.find("ObjectType='Note'") != std::string_view::npos;
}

// A number of the shape's client data (<x:Row>3</x:Row>), or -1.
long ClientNumber(std::string_view shape, std::string_view name) {
  const std::string open = "<x:" + std::string(name) + ">";
  std::size_t at = shape.find(open);
  if (at == std::string_view::npos) return -1;
  long n = 0;
  bool any = false;
  for (at += open.size(); at < shape.size() && shape[at] >= '0' && shape[at] <= '9'; ++at, any = true)
    n = n * 10 + (shape[at] - '0');
  return any && n < (1L << 24) ? n : -1;
}

// The cell a note belongs to; none when it names none.
std::optional<CellRef> NoteCell(std::string_view shape) {
  const long row = ClientNumber(shape, "Row"), column = ClientNumber(shape, "Column");
  if (row < 0 || column < 0) return std::nullopt;
  return CellRef{static_cast<std::int32_t>(row + 1), static_cast<std::int32_t>(column + 1)};
}

}  // namespace

std::string ReplaceNotes(std::string_view kept, std::string_view notes, std::uint32_t block, const Worksheet& sheet) {
  std::vector<TextEdit> edits;
  std::set<CellRef> noted;
  for (const Piece& p : Shapes(kept)) {
    const std::string_view shape = kept.substr(p.begin, p.end - p.begin);
    if (!IsNote(shape)) continue;
    auto cell = NoteCell(shape);
    if (cell && sheet.FindComment(*cell) && noted.insert(*cell).second) continue;
    edits.push_back({p.begin, p.end, ""});
  }
  std::string shapes;
  for (const Piece& p : Shapes(notes)) {
    const std::string_view shape = notes.substr(p.begin, p.end - p.begin);
    auto cell = NoteCell(shape);
    if (!cell || !noted.count(*cell)) shapes.append(shape);
  }
  if (shapes.empty()) return ApplyEdits(kept, std::move(edits));
  std::string added;
  // The notes' shape type, unless the drawing has it.
  if (kept.find("\"_x0000_t202\"") == std::string_view::npos) {
    std::size_t type = notes.find("<v:shapetype");
    std::size_t type_end = notes.find("</v:shapetype>", type);
    if (type != std::string_view::npos && type_end != std::string_view::npos)
      added.append(notes.substr(type, type_end + 14 - type));
  }
  added += shapes;
  // The notes' shape numbers come from a block of their own, which the
  // drawing's id map must list.
  std::size_t map = kept.find("idmap");
  std::size_t data = map == std::string_view::npos ? map : kept.find("data=\"", map);
  if (data != std::string_view::npos) {
    std::size_t close = kept.find('"', data + 6);
    if (close != std::string_view::npos) edits.push_back({close, close, "," + std::to_string(block)});
  }
  std::size_t end = kept.rfind("</xml>");
  if (end == std::string_view::npos) end = kept.size();
  edits.push_back({end, end, added});
  return ApplyEdits(kept, std::move(edits));
}

}  // namespace sb::sheet::xlsx
