/*
 * Writes the package's list of content types: defaults by file extension first, then one override
 * for each part the caller names.
 */
#include "package.h"

namespace sb::sheet::xlsx {

void WriteContentTypes(XmlWriter& xml, const std::vector<PartType>& overrides) {
  xml.Start("Types");
  xml.Attr("xmlns", kContentTypesNs);
  struct Default {
    const char* extension;
    const char* type;
  } defaults[] = {
      {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"xml", "application/xml"},
      {"vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"},
  };
  // WritePackage lists no override for its .rels and .vml parts, so these defaults alone give them
  // their types.
  for (const auto& d : defaults) {
    xml.Start("Default");
    xml.Attr("Extension", d.extension);
    xml.Attr("ContentType", d.type);
    xml.End();
  }
  for (const auto& o : overrides) {
    xml.Start("Override");
    // PartType holds names without a leading slash, but an override counts from the package root:
    // "xl/workbook.xml" becomes "/xl/workbook.xml".
    xml.Attr("PartName", std::string_view("/" + o.part));
    xml.Attr("ContentType", std::string_view(o.content_type));
    xml.End();
  }
  xml.End();
}

}  // namespace sb::sheet::xlsx
