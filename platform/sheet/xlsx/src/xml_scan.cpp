/*
 * Finds elements and attributes in XML text by byte position, without building a tree, and makes
 * changed copies of start tags or of the whole text. SpanAt measures one element up to its end
 * tag; NextElement finds where that starts, and the root and child lookups are built on it. The
 * offsets of a span belong to the text it was made from, so that same text must be passed along
 * with it. For a change, edits are collected against the unchanged text and ApplyEdits puts them
 * in with a single pass.
 */
#include "xml_scan.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"

namespace sb::sheet::xlsx {

namespace {

// A colon counts as part of the name, so "x:row" is read whole. Stopping at '/', '>' and '=' lets
// a name end without a blank after it.
bool NameChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>' && c != '='; }
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Just after the '>' closing the tag that starts at `at` ('<'); quotes respected.
std::size_t TagEnd(std::string_view xml, std::size_t at) {
  // Holds the quote that opened the current value, 0 outside one. In <a b="x>y"> the '>' at index
  // 7 is passed over and the one at 10 ends the tag, so the result is 11.
  char quote = 0;
  for (std::size_t i = at + 1; i < xml.size(); ++i) {
    char c = xml[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return xml.size();
}

// Just after a markup construct that is not an element (comment, CDATA,
// processing instruction, declaration) starting at `at`.
std::size_t SkipOther(std::string_view xml, std::size_t at) {
  auto after = [&](std::string_view close) {
    std::size_t e = xml.find(close, at);
    // An unclosed construct runs to the end of the text, which ends the caller's scan.
    return e == std::string_view::npos ? xml.size() : e + close.size();
  };
  std::string_view rest = xml.substr(at);
  // Comments and CDATA may hold '>' and unpaired quotes, so each is searched for its own closing
  // mark instead of going through TagEnd.
  if (rest.starts_with("<!--")) return after("-->");
  if (rest.starts_with("<![CDATA[")) return after("]]>");
  if (rest.starts_with("<?")) return after("?>");
  return TagEnd(xml, at);
}

bool IsElementStart(std::string_view xml, std::size_t at) {
  return at + 1 < xml.size() && xml[at + 1] != '/' && xml[at + 1] != '!' && xml[at + 1] != '?';
}

// Measures the element whose '<' is at `at` by counting open tags. End tags are not compared by
// name, which is enough because the text is well formed. For <a><b/><c></c></a> the depth goes 1,
// 1, 2, 1, 0, giving tag_end 3, content_end 14 and end 18.
XmlSpan SpanAt(std::string_view xml, std::size_t at) {
  XmlSpan span;
  span.begin = at;
  std::size_t n = at + 1;
  while (n < xml.size() && NameChar(xml[n])) ++n;
  std::string_view qname = xml.substr(at + 1, n - at - 1);
  auto colon = qname.find(':');
  // A view into `xml`, so the span's name is valid only as long as that text is.
  span.name = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  span.tag_end = TagEnd(xml, at);
  // An attribute value ending in a slash is not mistaken for this: its closing quote stands
  // between the slash and the '>'.
  if (span.tag_end >= 2 && xml[span.tag_end - 2] == '/') {
    span.content_end = span.end = span.tag_end;
    return span;
  }
  int depth = 1;
  std::size_t i = span.tag_end;
  while (i < xml.size()) {
    std::size_t lt = xml.find('<', i);
    if (lt == std::string_view::npos) break;
    if (lt + 1 < xml.size() && xml[lt + 1] == '/') {
      std::size_t close = TagEnd(xml, lt);
      if (--depth == 0) {
        span.content_end = lt;
        span.end = close;
        return span;
      }
      i = close;
    } else if (!IsElementStart(xml, lt)) {
      i = SkipOther(xml, lt);
    } else {
      std::size_t close = TagEnd(xml, lt);
      // A self-closing tag has no end tag to bring the depth down again, so it must not raise it.
      if (!(close >= 2 && xml[close - 2] == '/')) ++depth;
      i = close;
    }
  }
  span.content_end = span.end = xml.size();
  return span;
}

// Where the attribute `qname` of a start tag stands: [name start, value end
// after its closing quote), and the value's bounds inside the quotes.
struct AttrPlace {
  std::size_t begin, end, value_begin, value_end;
};

// Walks the attributes in order and compares whole names, so "id" does not match r:id, nor text
// inside a value. For <c r="A1"/> and "r" the result is begin 3, end 9, value_begin 6, value_end
// 8.
std::optional<AttrPlace> FindAttr(std::string_view tag, std::string_view qname) {
  std::size_t i = 1;
  while (i < tag.size() && NameChar(tag[i])) ++i;  // the element's name
  while (i < tag.size()) {
    while (i < tag.size() && Blank(tag[i])) ++i;
    std::size_t name_begin = i;
    while (i < tag.size() && NameChar(tag[i])) ++i;
    std::string_view name = tag.substr(name_begin, i - name_begin);
    // The '/' or '>' that closes the tag is no name character, so an empty name means the
    // attributes are used up.
    if (name.empty()) return std::nullopt;
    while (i < tag.size() && (Blank(tag[i]) || tag[i] == '=')) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
    char quote = tag[i];
    std::size_t value_begin = ++i;
    while (i < tag.size() && tag[i] != quote) ++i;
    if (name == qname) return AttrPlace{name_begin, i + 1, value_begin, i};
    ++i;
  }
  return std::nullopt;
}

// Resolves references in a single pass, so "&amp;lt;" becomes "&lt;" and is not resolved a second
// time. An '&' with no ';' after it, and a reference of unknown name, are kept as written.
std::string UnescapeText(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out.push_back(v[i]);
      continue;
    }
    std::size_t semi = v.find(';', i);
    if (semi == std::string_view::npos) {
      out.push_back(v[i]);
      continue;
    }
    std::string_view ref = v.substr(i + 1, semi - i - 1);
    if (ref == "amp") out += '&';
    else if (ref == "lt") out += '<';
    else if (ref == "gt") out += '>';
    else if (ref == "quot") out += '"';
    else if (ref == "apos") out += '\'';
    else if (!ref.empty() && ref[0] == '#') {
      std::string digits(ref.substr(1));
      // "&#x41;" leaves "x41" here: the x is skipped and 41 read as hexadecimal gives 65, the
      // letter A.
      unsigned long code = digits.starts_with("x") ? std::strtoul(digits.c_str() + 1, nullptr, 16)
                                                   : std::strtoul(digits.c_str(), nullptr, 10);
      out += ToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
    } else {
      out.append(v.substr(i, semi - i + 1));
    }
    i = semi;
  }
  return out;
}

}  // namespace

// `pos` must lie outside any tag, as the end of a start tag or of a sibling does. `limit` bounds
// where the element may start; the span itself is measured in the whole text.
std::optional<XmlSpan> NextElement(std::string_view xml, std::size_t pos, std::size_t limit) {
  while (pos < limit) {
    std::size_t lt = xml.find('<', pos);
    if (lt == std::string_view::npos || lt >= limit) return std::nullopt;
    if (IsElementStart(xml, lt)) return SpanAt(xml, lt);
    if (xml[lt + 1] == '/') return std::nullopt;  // the end of the enclosing element
    pos = SkipOther(xml, lt);
  }
  return std::nullopt;
}

std::optional<XmlSpan> RootElement(std::string_view xml) { return NextElement(xml, 0, xml.size()); }

std::vector<XmlSpan> ChildElements(std::string_view xml, const XmlSpan& parent) {
  std::vector<XmlSpan> out;
  std::size_t at = parent.tag_end;
  while (auto child = NextElement(xml, at, parent.content_end)) {
    out.push_back(*child);
    // Going on from the child's end leaves out its descendants.
    at = child->end;
  }
  return out;
}

std::optional<XmlSpan> FindChild(std::string_view xml, const XmlSpan& parent, std::string_view name) {
  std::size_t at = parent.tag_end;
  while (auto child = NextElement(xml, at, parent.content_end)) {
    // Compared without the prefix, so "row" finds both <row> and <x:row>.
    if (child->name == name) return child;
    at = child->end;
  }
  return std::nullopt;
}

std::optional<std::string> TagAttr(std::string_view start_tag, std::string_view qname) {
  auto place = FindAttr(start_tag, qname);
  if (!place) return std::nullopt;
  return UnescapeText(start_tag.substr(place->value_begin, place->value_end - place->value_begin));
}

std::string SetTagAttr(std::string_view start_tag, std::string_view qname, std::string_view value) {
  std::string escaped = EscapeXml(value);
  std::string out;
  if (auto place = FindAttr(start_tag, qname)) {
    out.append(start_tag.substr(0, place->value_begin));
    out += escaped;
    out.append(start_tag.substr(place->value_end));
    return out;
  }
  // A new attribute goes in front of the closing "/>" or ">": <c/> with r set to A1 becomes <c
  // r="A1"/>.
  std::size_t close = start_tag.size() - (start_tag.ends_with("/>") ? 2 : 1);
  out.append(start_tag.substr(0, close));
  out += ' ';
  out.append(qname);
  out += "=\"" + escaped + "\"";
  out.append(start_tag.substr(close));
  return out;
}

std::string RemoveTagAttr(std::string_view start_tag, std::string_view qname) {
  auto place = FindAttr(start_tag, qname);
  if (!place) return std::string(start_tag);
  std::size_t from = place->begin;
  while (from > 0 && Blank(start_tag[from - 1])) --from;
  return std::string(start_tag.substr(0, from)) + std::string(start_tag.substr(place->end));
}

std::optional<std::string> PrefixOf(std::string_view start_tag, std::string_view ns) {
  std::size_t i = 0;
  while ((i = start_tag.find("xmlns", i)) != std::string_view::npos) {
    std::size_t n = i;
    while (n < start_tag.size() && NameChar(start_tag[n])) ++n;
    std::string_view qname = start_tag.substr(i, n - i);
    if (qname == "xmlns" || qname.starts_with("xmlns:")) {
      // A hit may lie inside some value, so the name is looked up again as a real attribute before
      // its value is compared.
      auto value = TagAttr(start_tag, qname);
      // Six characters, "xmlns:", are cut off. An empty string means the default namespace, which
      // callers must tell apart from no value at all.
      if (value && *value == ns) return std::string(qname == "xmlns" ? "" : qname.substr(6));
    }
    i = n;
  }
  return std::nullopt;
}

std::string EscapeXml(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Working byte by byte is fine for UTF-8, as the bytes of a multi-byte character are all above
  // the ASCII range.
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeXml(std::string_view xml) { return UnescapeText(xml); }

// Keeps the colon, unlike PrefixOf, so the result can be put straight in front of a local name.
std::string_view PrefixOfElement(std::string_view xml, const XmlSpan& element) {
  std::size_t n = element.begin + 1;
  while (n < xml.size() && NameChar(xml[n])) ++n;
  std::string_view qname = xml.substr(element.begin + 1, n - element.begin - 1);
  auto colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon + 1);
}

std::string ApplyEdits(std::string_view text, std::vector<TextEdit> edits) {
  // All ranges refer to the original text, so edits may be passed in any order. Edits that begin
  // at the same place keep their order in the list; an insertion at the start of a replaced range
  // must therefore come before that replacement.
  std::stable_sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const auto& e : edits) {
    out.append(text.substr(at, e.begin - at));
    out += e.text;
    at = e.end;
  }
  out.append(text.substr(at));
  return out;
}

// `children` is finished markup and is not escaped here. With <x:a/> and <x:b/> the edit's text is
// <x:a><x:b/></x:a>. For a self-closing element the edit replaces the whole element, so all its
// new children must go into one call.
TextEdit AppendToElement(std::string_view xml, const XmlSpan& element, std::string_view children) {
  if (!element.self_closing()) return {element.content_end, element.content_end, std::string(children)};
  std::string open(element.StartTag(xml));
  open.replace(open.size() - 2, 2, ">");
  return {element.begin, element.end,
          open + std::string(children) + "</" + std::string(PrefixOfElement(xml, element)) + std::string(element.name) +
              ">"};
}

}  // namespace sb::sheet::xlsx
