/*
 * Links the parts of a package: it finds the relationships part belonging to a part, and reads,
 * writes and searches the lists in it. Reading turns each internal target into a full part name
 * from the package root, so callers can hand it directly to the zip reader. Writing does no such
 * conversion and puts targets out as given. External relationships stay in the list that was read,
 * but both searches pass over them.
 */
#include <vector>

#include "base/text.h"
#include "package.h"

namespace sb::sheet::xlsx {

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name of the package itself
// gives "_rels/.rels".
std::string RelationshipsPartOf(std::string_view part) {
  auto slash = part.rfind('/');
  std::string folder = slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
  std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
  return folder + "_rels/" + file + ".rels";
}

// Starts from the folder of the source part, or from the root if the target begins with a slash,
// and then walks the target's segments. From "xl/worksheets/sheet1.xml", "../comments1.xml" drops
// "worksheets" and gives "xl/comments1.xml".
Result<std::string> ResolveTarget(std::string_view source_part, std::string_view target) {
  std::vector<std::string> segments;
  std::string_view rest = target;
  if (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
  } else {
    auto slash = source_part.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? "" : source_part.substr(0, slash);
    std::size_t start = 0;
    while (!folder.empty() && start <= folder.size()) {
      auto end = folder.find('/', start);
      if (end == std::string_view::npos) end = folder.size();
      segments.emplace_back(folder.substr(start, end - start));
      start = end + 1;
    }
  }
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view seg = rest.substr(start, end - start);
    if (seg == "..") {
      // Nothing is left to climb out of, so the target is refused and not cut off at the root.
      if (segments.empty())
        return Result<std::string>::Error(L"the relationship target \"" + FromUtf8(target) + L"\" of " +
                                          FromUtf8(source_part) + L" leaves the package");
      segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.emplace_back(seg);
    }
    start = end + 1;
  }
  if (segments.empty())
    return Result<std::string>::Error(L"the relationship target \"" + FromUtf8(target) + L"\" of " +
                                      FromUtf8(source_part) + L" names no part");
  std::string out;
  for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
  if (out.find('\\') != std::string::npos)
    return Result<std::string>::Error(L"the relationship target \"" + FromUtf8(target) + L"\" is not a part name");
  return out;
}

// Expects the short type, such as "styles", and puts the common base before it. TargetMode is not
// written, so external relationships cannot go through here.
void WriteRelationships(XmlWriter& xml, const std::vector<Relationship>& rels) {
  xml.Start("Relationships");
  xml.Attr("xmlns", kPackageRelNs);
  for (const auto& r : rels) {
    xml.Start("Relationship");
    xml.Attr("Id", std::string_view(r.id));
    xml.Attr("Type", std::string_view(kRelTypeBase + r.type));
    xml.Attr("Target", std::string_view(r.target));
    xml.End();
  }
  xml.End();
}

Result<std::vector<Relationship>> ReadRelationships(ZipReader& zip, std::string_view source_part) {
  std::string part = RelationshipsPartOf(source_part);
  std::vector<Relationship> rels;
  // A part without relationships normally has no such part, so this is an empty list and not an
  // error.
  if (!zip.Has(part)) return rels;
  if (auto s = zip.OpenPart(part); !s) return s;
  XmlReader xml(zip, part);
  while (xml.Next()) {
    if (!xml.IsStart("Relationship")) continue;
    Relationship r;
    r.id = xml.Attr("Id").value_or("");
    std::string type = xml.Attr("Type").value_or("");
    // Only the piece after the last slash is kept, so the strict and the usual form of a type
    // compare equal; the strict flag remembers which it was. A type without a slash is kept whole.
    r.type = type.substr(type.rfind('/') == std::string::npos ? 0 : type.rfind('/') + 1);
    r.strict = type.starts_with(kStrictTypePrefix);
    r.external = xml.Attr("TargetMode").value_or("") == "External";
    std::string target = xml.Attr("Target").value_or("");
    if (r.id.empty() || target.empty()) {
      // Fail records the error in the reader, and the status check after the loop returns it.
      xml.Fail(L"a relationship without Id or Target " + xml.Where());
      break;
    }
    // An external target is no part of the package, so it is not resolved and r.target stays
    // empty.
    if (!r.external) {
      auto resolved = ResolveTarget(source_part, target);
      if (!resolved) return resolved.status();
      r.target = *resolved;
    }
    rels.push_back(std::move(r));
    if (rels.size() > 100000) {
      xml.Fail(L"too many relationships in " + FromUtf8(part));
      break;
    }
  }
  if (auto s = xml.status(); !s) return s;
  return rels;
}

// The first match wins. The pointer leads into rels and is good only while that vector lives
// unchanged.
const Relationship* FindRelationship(const std::vector<Relationship>& rels, std::string_view type) {
  for (const auto& r : rels)
    if (r.type == type && !r.external) return &r;
  return nullptr;
}

const Relationship* FindRelationshipById(const std::vector<Relationship>& rels, std::string_view id) {
  for (const auto& r : rels)
    if (r.id == id && !r.external) return &r;
  return nullptr;
}

}  // namespace sb::sheet::xlsx
