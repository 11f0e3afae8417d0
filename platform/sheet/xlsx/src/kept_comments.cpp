// The comments part of a kept sheet written anew: comments the model did not
// change stay as written (their formatted runs, their other attributes), a
// changed one takes its new text in the look of its first run, as the
// spreadsheet gives a replaced text the format of its first character, and
// new ones are added plainly. Authors keep their numbers.
#include <map>
#include <set>

#include "base/text.h"
#include "kept_package.h"
#include "sheet/model/cell_ref.h"
#include "xstring.h"

namespace sb::sheet::xlsx {

std::string RewriteCommentsPart(std::string_view xml, const Worksheet& sheet, const Worksheet& as_read) {
  auto root = RootElement(xml);
  if (!root) return std::string(xml);
  const std::string prefix(PrefixOfElement(xml, *root));
  auto authors = FindChild(xml, *root, "authors");
  auto list = FindChild(xml, *root, "commentList");
  if (!authors || !list) return std::string(xml);
  auto text_of = [&](const XmlSpan& e) { return xml.substr(e.tag_end, e.content_end - e.tag_end); };

  std::map<std::wstring, std::size_t> author_ids;
  std::size_t next_author = 0;
  for (const XmlSpan& a : ChildElements(xml, *authors))
    author_ids.emplace(DecodeXString(UnescapeXml(text_of(a))), next_author++);
  std::string new_authors;
  auto author_id = [&](const std::wstring& name) {
    auto [it, fresh] = author_ids.emplace(name, next_author);
    if (fresh) {
      ++next_author;
      new_authors += "<" + prefix + "author>";
      AppendXmlText(new_authors, name);
      new_authors += "</" + prefix + "author>";
    }
    return std::to_string(it->second);
  };
  auto text_element = [&](const std::wstring& text, std::string_view run_properties) {
    std::string out = "<" + prefix + "text>";
    if (!run_properties.empty()) out += "<" + prefix + "r>" + std::string(run_properties);
    out += "<" + prefix + "t xml:space=\"preserve\">";
    AppendXmlText(out, text);
    out += "</" + prefix + "t>";
    if (!run_properties.empty()) out += "</" + prefix + "r>";
    return out + "</" + prefix + "text>";
  };

  std::vector<TextEdit> edits;
  std::set<CellRef> seen;
  for (const XmlSpan& element : ChildElements(xml, *list)) {
    if (element.name != "comment") continue;
    std::string tag(element.StartTag(xml));
    auto cell = ParseA1(FromUtf8(TagAttr(tag, "ref").value_or("")));
    const Comment* now = cell ? sheet.FindComment(*cell) : nullptr;
    const Comment* before = cell ? as_read.FindComment(*cell) : nullptr;
    if (!now || !seen.insert(*cell).second) {
      if (!(now && before && *now == *before)) edits.push_back({element.begin, element.end, ""});
      continue;
    }
    if (before && *now == *before) continue;
    tag = SetTagAttr(tag, "authorId", author_id(now->author));
    if (tag.ends_with("/>")) tag.replace(tag.size() - 2, 2, ">");
    std::string content, first_run;
    for (const XmlSpan& child : ChildElements(xml, element)) {
      if (child.name != "text") {
        content.append(child.Of(xml));
        continue;
      }
      if (auto run = FindChild(xml, child, "r"))
        if (auto properties = FindChild(xml, *run, "rPr")) first_run = std::string(properties->Of(xml));
    }
    edits.push_back({element.begin, element.end,
                     tag + text_element(now->text, first_run) + content + "</" + prefix + "comment>"});
  }
  std::string added;
  for (const auto& [cell, c] : sheet.comments()) {
    if (seen.count(cell)) continue;
    added += "<" + prefix + "comment ref=\"" + ToUtf8(FormatA1(cell)) + "\" authorId=\"" + author_id(c.author) + "\">" +
             text_element(c.text, "") + "</" + prefix + "comment>";
  }
  if (!added.empty()) edits.push_back(AppendToElement(xml, *list, added));
  if (!new_authors.empty()) edits.push_back(AppendToElement(xml, *authors, new_authors));
  return ApplyEdits(xml, std::move(edits));
}

}  // namespace sb::sheet::xlsx
