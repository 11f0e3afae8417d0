#pragma once
// Byte-exact views into a part's XML text, for writing a part back with only
// some of its elements or attributes replaced: everything else is copied as
// it was written, down to its spacing and its namespace prefixes. The text
// must be well formed: it is a part that was parsed when it was read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb::sheet::xlsx {

struct XmlSpan {
  std::size_t begin = 0;        // the start tag's '<'
  std::size_t tag_end = 0;      // just after the start tag's '>'
  std::size_t content_end = 0;  // the end tag's '<' (tag_end for <x/>)
  std::size_t end = 0;          // just after the element
  std::string_view name;        // without its prefix

  std::string_view Of(std::string_view xml) const { return xml.substr(begin, end - begin); }
  std::string_view StartTag(std::string_view xml) const { return xml.substr(begin, tag_end - begin); }
  bool self_closing() const { return content_end == tag_end && end == tag_end; }
};

// The first element starting at or after `pos` and before `limit`, text,
// comments, processing instructions and declarations skipped.
std::optional<XmlSpan> NextElement(std::string_view xml, std::size_t pos, std::size_t limit);
std::optional<XmlSpan> RootElement(std::string_view xml);
// The child elements of `parent`, in order.
std::vector<XmlSpan> ChildElements(std::string_view xml, const XmlSpan& parent);
// The first child of that name, if any.
std::optional<XmlSpan> FindChild(std::string_view xml, const XmlSpan& parent, std::string_view name);

// An attribute of a start tag by its qualified name as written ("r:id"),
// its value unescaped.
std::optional<std::string> TagAttr(std::string_view start_tag, std::string_view qname);
// The start tag with the attribute set (replaced where it stands, or
// appended); `value` is plain text, escaped here.
std::string SetTagAttr(std::string_view start_tag, std::string_view qname, std::string_view value);
std::string RemoveTagAttr(std::string_view start_tag, std::string_view qname);
// The prefix a start tag binds to a namespace ("r" for xmlns:r="..."), ""
// for the default namespace, nothing when it binds none.
std::optional<std::string> PrefixOf(std::string_view start_tag, std::string_view ns);

// Text escaped for an attribute value or character data, and back.
std::string EscapeXml(std::string_view utf8);
std::string UnescapeXml(std::string_view xml);

// The prefix of an element as written ("x:" for <x:row>, "" for <row>).
std::string_view PrefixOfElement(std::string_view xml, const XmlSpan& element);

// Replacements of byte ranges of a text, applied at once; the ranges must
// not overlap (an insertion is an empty range).
struct TextEdit {
  std::size_t begin, end;
  std::string text;
};
std::string ApplyEdits(std::string_view text, std::vector<TextEdit> edits);
// The edit that appends `children` to the element's content; a self-closing
// element is opened for them.
TextEdit AppendToElement(std::string_view xml, const XmlSpan& element, std::string_view children);

}  // namespace sb::sheet::xlsx
