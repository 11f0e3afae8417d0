// The notes of a kept legacy drawing that holds other shapes too (form
// controls): the comments' notes are replaced, the other shapes stay as
// written. The legacy drawing is not always well-formed XML, so it is taken
// apart as text: a shape runs from "<v:shape " to its "</v:shape>".
#include <string>
#include <vector>

#include "kept_package.h"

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

}  // namespace

std::string ReplaceNotes(std::string_view kept, std::string_view notes, std::uint32_t block) {
  std::vector<TextEdit> edits;
  for (const Piece& p : Shapes(kept))
    if (IsNote(kept.substr(p.begin, p.end - p.begin))) edits.push_back({p.begin, p.end, ""});
  std::string added;
  // The notes' shape type, unless the drawing has it.
  if (kept.find("\"_x0000_t202\"") == std::string_view::npos) {
    std::size_t type = notes.find("<v:shapetype");
    std::size_t type_end = notes.find("</v:shapetype>", type);
    if (type != std::string_view::npos && type_end != std::string_view::npos)
      added.append(notes.substr(type, type_end + 14 - type));
  }
  for (const Piece& p : Shapes(notes)) added.append(notes.substr(p.begin, p.end - p.begin));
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
