/*
 * Maps cell formats to the indexes that cells carry, in both directions. For a save, Intern turns
 * a number format and a bold flag into an index while the sheets are written, and Write then puts
 * out the gathered formats in index order. For a load, ReadStyles collects number formats and
 * fonts first and combines them into one CellStyle for each cell format. Both sides share the
 * table of built-in number formats.
 */
#include <charconv>

#include "base/text.h"
#include "package.h"
#include "xstring.h"

namespace sb::sheet::xlsx {

namespace {

struct Builtin {
  std::uint32_t id;
  const wchar_t* code;
};
// The number formats the file format builds in and never writes out.
constexpr Builtin kBuiltins[] = {
    {0, L"General"},     {1, L"0"},          {2, L"0.00"},        {3, L"#,##0"},      {4, L"#,##0.00"},
    {9, L"0%"},          {10, L"0.00%"},     {11, L"0.00E+00"},   {12, L"# ?/?"},     {13, L"# ?\?/?\?"},
    {14, L"mm-dd-yy"},   {15, L"d-mmm-yy"},  {16, L"d-mmm"},      {17, L"mmm-yy"},    {18, L"h:mm AM/PM"},
    {19, L"h:mm:ss AM/PM"}, {20, L"h:mm"},   {21, L"h:mm:ss"},    {22, L"m/d/yy h:mm"},
    {37, L"#,##0 ;(#,##0)"}, {38, L"#,##0 ;[Red](#,##0)"}, {39, L"#,##0.00;(#,##0.00)"},
    {40, L"#,##0.00;[Red](#,##0.00)"}, {45, L"mm:ss"}, {46, L"[h]:mm:ss"}, {47, L"mmss.0"},
    {48, L"##0.0E+0"},   {49, L"@"},
};
// Lies above all ids in the table, so a custom format never takes the id of a built-in one.
constexpr std::uint32_t kFirstCustomId = 164;

// The whole text has to be a number that fits: an empty text, "12x", "-1" and a value beyond 32
// bits all give nullopt.
std::optional<std::uint32_t> ToUint(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::uint32_t v = 0;
  auto r = std::from_chars(s->data(), s->data() + s->size(), v);
  if (r.ec != std::errc() || r.ptr != s->data() + s->size()) return std::nullopt;
  return v;
}

// <b/> and <b val="1"/> are bold; <b val="0"/> or "false" is not.
bool BoolAttr(const XmlReader& xml) {
  // The element alone means bold, so a missing attribute counts as true.
  auto v = xml.Attr("val");
  return !v || (*v != "0" && *v != "false");
}

}  // namespace

std::wstring BuiltinNumberFormat(std::uint32_t id) {
  for (const auto& b : kBuiltins)
    if (b.id == id) return b.code;
  return L"General";
}

// ---- writing

StyleTable::StyleTable() {
  // With the built-in codes known from the start, Intern("0.00", false) finds id 2 and no custom
  // format is written for it.
  for (const auto& b : kBuiltins) format_ids_.emplace(b.code, b.id);
  xfs_.push_back({0, false});
  // The key 0 is what Intern computes for format 0 without bold, so that pair finds index 0
  // instead of adding a second entry.
  xf_ids_.emplace(0, 0);
}

// Looks up twice: the format code gives a format id, then the id together with the bold flag gives
// the cell format's index. Both steps add what is new, so the same arguments always give the same
// index.
std::uint32_t StyleTable::Intern(const std::wstring& number_format, bool bold) {
  auto f = format_ids_.find(number_format);
  std::uint32_t fmt;
  if (f != format_ids_.end()) {
    fmt = f->second;
  } else {
    // The first custom format gets 164, the next 165, and so on.
    fmt = kFirstCustomId + static_cast<std::uint32_t>(custom_formats_.size());
    custom_formats_.emplace_back(fmt, number_format);
    format_ids_.emplace(number_format, fmt);
  }
  // Bold takes the lowest bit and the id the bits above it: format 2 gives the key 4, in bold 5.
  std::uint64_t key = (std::uint64_t(fmt) << 1) | (bold ? 1 : 0);
  // The size before the push is the index the new entry will have. For a known key emplace changes
  // nothing and returns the stored entry, so it->second is right in both cases.
  auto [it, fresh] = xf_ids_.emplace(key, static_cast<std::uint32_t>(xfs_.size()));
  if (fresh) xfs_.push_back({fmt, bold});
  return it->second;
}

void StyleTable::Write(XmlWriter& xml) const {
  xml.Start("styleSheet");
  xml.Attr("xmlns", kMainNs);
  // The format expects the lists of a style sheet in a fixed order, with numFmts before fonts and
  // cellXfs after cellStyleXfs; numFmts is left out when there are no custom formats.
  if (!custom_formats_.empty()) {
    xml.Start("numFmts");
    xml.Attr("count", static_cast<std::int64_t>(custom_formats_.size()));
    for (const auto& [id, code] : custom_formats_) {
      xml.Start("numFmt");
      xml.Attr("numFmtId", static_cast<std::int64_t>(id));
      xml.Attr("formatCode", std::wstring_view(code));
      xml.End();
    }
    xml.End();
  }
  // Font 0 is the regular text font, font 1 its bold form.
  xml.Raw("<fonts count=\"2\">"
          "<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
          "<scheme val=\"minor\"/></font>"
          "<font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
          "<scheme val=\"minor\"/></font></fonts>"
          "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
          "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
          "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
          "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>");
  xml.Start("cellXfs");
  xml.Attr("count", static_cast<std::int64_t>(xfs_.size()));
  // A cell refers to its format by position in this list, so the order has to stay the one in
  // which Intern gave out the indexes.
  for (const auto& xf : xfs_) {
    xml.Start("xf");
    xml.Attr("numFmtId", static_cast<std::int64_t>(xf.num_fmt_id));
    xml.Attr("fontId", std::int64_t(xf.bold ? 1 : 0));
    xml.Attr("fillId", "0");
    xml.Attr("borderId", "0");
    xml.Attr("xfId", "0");
    if (xf.num_fmt_id != 0) xml.Attr("applyNumberFormat", "1");
    if (xf.bold) xml.Attr("applyFont", "1");
    xml.End();
  }
  xml.End();
  xml.Raw("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
  xml.End();
}

// ---- reading

Result<std::vector<CellStyle>> ReadStyles(ZipReader& zip, const std::string& part, ReadBudget& budget) {
  std::vector<CellStyle> styles;
  // The one default format keeps index 0 usable for a workbook without styles.
  if (part.empty() || !zip.Has(part)) {
    styles.emplace_back();
    return styles;
  }
  if (auto s = zip.OpenPart(part); !s) return s;
  XmlReader xml(zip, part);
  std::unordered_map<std::uint32_t, std::wstring> formats;
  std::vector<bool> font_bold;
  std::string section;  // the list being read: "numFmts", "fonts", "cellXfs"
  int section_depth = -1;
  const std::uint32_t cap = budget.limits.max_styles;
  while (xml.Next()) {
    // Only the end of the list itself matches this depth; the elements inside it end deeper down.
    // Outside a list the depth is -1.
    if (xml.IsEnd() && xml.Depth() == section_depth) {
      section.clear();
      section_depth = -1;
      continue;
    }
    if (!xml.IsStart()) continue;
    std::string_view name = xml.Name();
    if (xml.Depth() == 1) {
      // Other lists set no section, so their entries are passed over. This matters for
      // cellStyleXfs, whose xf elements would otherwise be taken for cell formats and shift the
      // indexes.
      if (name == "numFmts" || name == "fonts" || name == "cellXfs") {
        section = std::string(name);
        section_depth = 1;
      }
      continue;
    }
    if (section == "numFmts" && name == "numFmt") {
      auto id = ToUint(xml.Attr("numFmtId"));
      auto code = xml.Attr("formatCode");
      // An entry without a usable id or without a code is dropped; if an id comes twice, the later
      // code replaces the earlier one.
      if (id && code) formats[*id] = DecodeXString(*code);
      if (formats.size() > cap) xml.Fail(L"too many number formats in " + FromUtf8(part));
    } else if (section == "fonts" && name == "font" && xml.Depth() == 2) {
      // Each font starts as not bold, and a b element inside it may change that. Fonts are added
      // even when they hold nothing of interest, because cell formats refer to them by position.
      font_bold.push_back(false);
      if (font_bold.size() > cap) xml.Fail(L"too many fonts in " + FromUtf8(part));
    } else if (section == "fonts" && name == "b" && !font_bold.empty()) {
      font_bold.back() = BoolAttr(xml);
    } else if (section == "cellXfs" && name == "xf" && xml.Depth() == 2) {
      CellStyle style;
      std::uint32_t fmt = ToUint(xml.Attr("numFmtId")).value_or(0);
      // A format defined in the part goes before the built-in one with the same id. The lookup
      // sees only what has been read so far, so it relies on numFmts and fonts standing before
      // cellXfs.
      auto custom = formats.find(fmt);
      style.number_format = custom != formats.end() ? custom->second : BuiltinNumberFormat(fmt);
      if (style.number_format.empty()) style.number_format = L"General";
      std::uint32_t font = ToUint(xml.Attr("fontId")).value_or(0);
      // A font number beyond the list means not bold.
      style.bold = font < font_bold.size() && font_bold[font];
      // Added even if its attributes were missing or unusable, so the formats after it keep their
      // indexes.
      styles.push_back(std::move(style));
      if (styles.size() > cap) xml.Fail(L"too many cell formats in " + FromUtf8(part));
    }
  }
  if (auto s = xml.status(); !s) return s;
  // A part without any cell formats gets the same single default as a missing part.
  if (styles.empty()) styles.emplace_back();
  return styles;
}

}  // namespace sb::sheet::xlsx
