/*
 * Lets cells take on new number formats or bold by adding to a workbook's styles XML, while the
 * styles already in it keep their indices. The constructor indexes the formats, fonts and cell
 * formats in the text. Derive and WithBold then turn an existing style index plus the wanted look
 * into an index, reusing a match or queuing new elements in memory. Text writes the queued
 * elements at the ends of their lists. The indices handed out hold only because the queues are
 * appended in the order they were filled, after the original entries.
 */
#include <charconv>

#include "base/text.h"
#include "kept_package.h"

namespace sb::sheet::xlsx {

namespace {

// Missing, empty, non-numeric or overflowing text gives the fallback; digits followed by other
// characters still count, so "12x" gives 12.
std::uint32_t ToUint(const std::optional<std::string>& s, std::uint32_t fallback) {
  if (!s) return fallback;
  std::uint32_t v = 0;
  auto r = std::from_chars(s->data(), s->data() + s->size(), v);
  return r.ec == std::errc() ? v : fallback;
}

// A list element (numFmts, fonts, cellXfs) with `items` added at its end and
// its count brought up to date.
std::string Grown(std::string_view xml, const XmlSpan& list, const std::vector<std::string>& items,
                  std::size_t count) {
  std::string tag = SetTagAttr(list.StartTag(xml), "count", std::to_string(count));
  std::string_view prefix = PrefixOfElement(xml, list);
  std::string out;
  if (list.self_closing()) {
    // Drops the "/>" of an empty list, so that `<fonts count="1"/>` opens as `<fonts count="1">`
    // and can hold the items before the closing tag added below.
    tag.erase(tag.size() - 2);
    tag += '>';
    out = tag;
  } else {
    out = tag;
    out.append(xml.substr(list.tag_end, list.content_end - list.tag_end));
  }
  for (const auto& item : items) out += item;
  out += "</" + std::string(prefix) + std::string(list.name) + ">";
  return out;
}

}  // namespace

KeptStyles::KeptStyles(std::string xml, std::vector<CellStyle> decoded)
    : xml_(std::move(xml)), decoded_(std::move(decoded)) {
  root_ = RootElement(xml_);
  if (!root_) return;
  num_fmts_ = FindChild(xml_, *root_, "numFmts");
  fonts_ = FindChild(xml_, *root_, "fonts");
  xfs_ = FindChild(xml_, *root_, "cellXfs");
  if (fonts_) font_list_ = ChildElements(xml_, *fonts_);
  if (xfs_) xf_list_ = ChildElements(xml_, *xfs_);
  for (std::uint32_t id = 0; id < 164; ++id) {
    std::wstring code = BuiltinNumberFormat(id);
    // emplace keeps the first id stored for a code, so a built-in id wins over a later entry in
    // the part with the same code.
    if (id == 0 || code != L"General") format_ids_.emplace(code, id);
  }
  if (num_fmts_)
    for (const auto& f : ChildElements(xml_, *num_fmts_)) {
      std::string_view tag = f.StartTag(xml_);
      std::uint32_t id = ToUint(TagAttr(tag, "numFmtId"), 0);
      auto code = TagAttr(tag, "formatCode");
      if (code) format_ids_.emplace(FromUtf8(*code), id);
      // Stays above each id the part declares: with 164 and 170 declared, the next new format gets
      // at least 171.
      next_format_id_ = std::max(next_format_id_, id + 1);
    }
}

std::uint32_t KeptStyles::FormatId(const std::wstring& code) {
  auto it = format_ids_.find(code);
  if (it != format_ids_.end()) return it->second;
  std::uint32_t id = next_format_id_++;
  format_ids_.emplace(code, id);
  new_formats_.emplace_back(id, code);
  return id;
}

// A `<b>` without val means bold; only "0" or "false" turns it off. An index past the list counts
// as not bold.
bool KeptStyles::FontBold(std::uint32_t font) const {
  if (font >= font_list_.size()) return false;
  auto b = FindChild(xml_, font_list_[font], "b");
  if (!b) return false;
  auto val = TagAttr(b->StartTag(xml_), "val");
  return !val || (*val != "0" && *val != "false");
}

std::uint32_t KeptStyles::FontWithBold(std::uint32_t font, bool bold) {
  if (font < font_list_.size() && FontBold(font) == bold) return font;
  if (font >= font_list_.size() && !bold) return font;
  // The 0 is a placeholder, replaced once the new font's index is known; later requests for the
  // same font and weight get that index without another copy.
  auto [it, fresh] = font_memo_.emplace(std::make_pair(font, bold), 0);
  if (!fresh) return it->second;
  std::string text;
  if (font < font_list_.size()) {
    const XmlSpan& f = font_list_[font];
    std::string_view prefix = PrefixOfElement(xml_, f);
    // Bold is switched off by an explicit val="0" rather than by removing the element. The rest of
    // the font, such as size, name and colour, is copied as it stands.
    std::string b = "<" + std::string(prefix) + (bold ? "b/>" : "b val=\"0\"/>");
    if (auto old = FindChild(xml_, f, "b")) {
      text = std::string(xml_.substr(f.begin, old->begin - f.begin)) + b + xml_.substr(old->end, f.end - old->end);
    } else if (f.self_closing()) {
      std::string tag(f.StartTag(xml_));
      text = tag.substr(0, tag.size() - 2) + ">" + b + "</" + std::string(prefix) + "font>";
    } else {
      text = std::string(xml_.substr(f.begin, f.tag_end - f.begin)) + b + xml_.substr(f.tag_end, f.end - f.tag_end);
    }
  } else {
    text = "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
  }
  it->second = static_cast<std::uint32_t>(font_list_.size() + new_fonts_.size());
  new_fonts_.push_back(std::move(text));
  return it->second;
}

// Returns base itself when its decoded style already matches. Otherwise it clones base's xf,
// changing only format and font, so fills, borders and alignment carry over.
std::uint32_t KeptStyles::Derive(std::uint32_t base, const std::wstring& number_format, bool bold) {
  if (base < decoded_.size() && decoded_[base].number_format == number_format && decoded_[base].bold == bold)
    return base;
  if (base >= xf_list_.size()) base = 0;
  const std::uint32_t format = FormatId(number_format);
  std::string tag = xf_list_.empty()
                        ? std::string("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>")
                        : std::string(xf_list_[base].StartTag(xml_));
  const std::uint32_t old_font = ToUint(TagAttr(tag, "fontId"), 0);
  const std::uint32_t font = FontWithBold(old_font, bold);
  // Keyed on the resolved format and font ids, so equal requests share one xf.
  auto [it, fresh] = xf_memo_.emplace(std::make_tuple(base, format, font), 0);
  if (!fresh) return it->second;
  tag = SetTagAttr(tag, "numFmtId", std::to_string(format));
  if (format != 0) tag = SetTagAttr(tag, "applyNumberFormat", "1");
  if (font != old_font) tag = SetTagAttr(tag, "fontId", std::to_string(font)), tag = SetTagAttr(tag, "applyFont", "1");
  std::string rest =
      xf_list_.empty() ? std::string()
                       : std::string(xml_.substr(xf_list_[base].tag_end, xf_list_[base].end - xf_list_[base].tag_end));
  // Zero-based position in the final list, taken before the push: with 5 original xfs and 2
  // queued, the new one is 7.
  it->second = static_cast<std::uint32_t>(xf_list_.size() + new_xfs_.size());
  new_xfs_.push_back(tag + rest);
  return it->second;
}

std::uint32_t KeptStyles::WithBold(std::uint32_t base, bool bold) {
  return Derive(base, base < decoded_.size() ? decoded_[base].number_format : std::wstring(L"General"), bold);
}

std::string KeptStyles::Text() const {
  if (!changed() || !root_) return xml_;
  std::vector<TextEdit> edits;
  std::vector<std::string> formats;
  std::string_view prefix = PrefixOfElement(xml_, *root_);
  for (const auto& [id, code] : new_formats_)
    formats.push_back("<" + std::string(prefix) + "numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" +
                      EscapeXml(ToUtf8(code)) + "\"/>");
  if (!formats.empty()) {
    if (num_fmts_) {
      // The spans are offsets into xml_, which stays unmodified, so edits are collected against
      // the original text and applied together.
      edits.push_back({num_fmts_->begin, num_fmts_->end,
                       Grown(xml_, *num_fmts_, formats, ChildElements(xml_, *num_fmts_).size() + formats.size())});
    } else {
      std::string list = "<" + std::string(prefix) + "numFmts count=\"" + std::to_string(formats.size()) + "\">";
      for (const auto& f : formats) list += f;
      // Equal begin and end make this a pure insertion, placing numFmts as the root's first child,
      // where the styles schema expects it.
      edits.push_back({root_->tag_end, root_->tag_end, list + "</" + std::string(prefix) + "numFmts>"});
    }
  }
  if (!new_fonts_.empty() && fonts_)
    edits.push_back(
        {fonts_->begin, fonts_->end, Grown(xml_, *fonts_, new_fonts_, font_list_.size() + new_fonts_.size())});
  if (xfs_) edits.push_back({xfs_->begin, xfs_->end, Grown(xml_, *xfs_, new_xfs_, xf_list_.size() + new_xfs_.size())});
  return ApplyEdits(xml_, std::move(edits));
}

}  // namespace sb::sheet::xlsx
