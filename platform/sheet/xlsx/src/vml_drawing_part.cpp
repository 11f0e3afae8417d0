#include <algorithm>
#include <charconv>
#include <string>

#include "package.h"

namespace sb::sheet::xlsx {

// The legacy drawing the spreadsheet needs to show a sheet's comments: one
// hidden note shape per comment, anchored beside its cell. The shape type
// (202, a text box) and the look are the spreadsheet's usual ones.
std::uint32_t WriteVmlDrawingPart(XmlWriter& xml, const Worksheet& sheet, std::uint32_t first_block) {
  const std::size_t count = sheet.comments().size();
  const std::uint32_t blocks = static_cast<std::uint32_t>(count / 1024 + 1);
  xml.Start("xml");
  xml.Attr("xmlns:v", "urn:schemas-microsoft-com:vml");
  xml.Attr("xmlns:o", "urn:schemas-microsoft-com:office:office");
  xml.Attr("xmlns:x", "urn:schemas-microsoft-com:office:excel");
  std::string ids;
  for (std::uint32_t b = 0; b < blocks; ++b) ids += (b ? "," : "") + std::to_string(first_block + b);
  xml.Raw("<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"" + ids +
          "\"/></o:shapelayout>"
          "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
          "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
          "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>");
  std::string out;
  std::uint32_t shape = first_block * 1024 + 1;
  auto number = [&out](std::int64_t v) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
  };
  for (const auto& [cell, c] : sheet.comments()) {
    out += "<v:shape id=\"_x0000_s";
    number(shape++);
    out += "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;"
           "width:108pt;height:59.25pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" "
           "o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
           "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\">"
           "<div style=\"text-align:left\"></div></v:textbox><x:ClientData ObjectType=\"Note\">"
           "<x:MoveWithCells/><x:SizeWithCells/><x:Anchor>";
    // Columns and rows of the anchor count from 0: the note sits one column
    // right of its cell, two columns wide, four rows high.
    number(cell.column);
    out += ", 15, ";
    number(cell.row - 1);
    out += ", 10, ";
    number(std::min(cell.column + 2, kMaxColumns - 1));
    out += ", 15, ";
    number(std::min(cell.row + 3, kMaxRows - 1));
    out += ", 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>";
    number(cell.row - 1);
    out += "</x:Row><x:Column>";
    number(cell.column - 1);
    out += "</x:Column></x:ClientData></v:shape>";
    if (out.size() > (1u << 16)) {
      xml.Raw(out);
      out.clear();
    }
  }
  xml.Raw(out);
  xml.End();
  return blocks;
}

}  // namespace sb::sheet::xlsx
