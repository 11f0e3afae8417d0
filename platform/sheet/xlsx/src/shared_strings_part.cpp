#include "base/text.h"
#include "package.h"
#include "xstring.h"

namespace sb::sheet::xlsx {

namespace {
// Leading or trailing blanks (or line breaks) are lost without this marker.
bool NeedsPreserve(std::wstring_view t) {
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; };
  return !t.empty() && (blank(t.front()) || blank(t.back()));
}
}  // namespace

std::uint32_t SharedStringTable::Add(const std::wstring& text) {
  ++references_;
  auto [it, fresh] = index_.emplace(std::wstring_view(text), static_cast<std::uint32_t>(texts_.size()));
  if (fresh) texts_.push_back(text);
  return it->second;
}

void SharedStringTable::Write(XmlWriter& xml) const {
  xml.Start("sst");
  xml.Attr("xmlns", kMainNs);
  xml.Attr("count", static_cast<std::int64_t>(references_));
  xml.Attr("uniqueCount", static_cast<std::int64_t>(texts_.size()));
  for (std::wstring_view t : texts_) {
    xml.Start("si");
    xml.Start("t");
    if (NeedsPreserve(t)) xml.Attr("xml:space", "preserve");
    xml.Text(t);
    xml.End();
    xml.End();
  }
  xml.End();
}

Result<std::vector<std::wstring>> ReadSharedStrings(ZipReader& zip, const std::string& part, ReadBudget& budget) {
  std::vector<std::wstring> strings;
  if (auto s = zip.OpenPart(part); !s) return s;
  XmlReader xml(zip, part);
  while (xml.Next()) {
    if (!xml.IsStart("si")) continue;
    if (strings.size() >= budget.limits.max_shared_strings) {
      xml.Fail(L"the shared strings of " + FromUtf8(part) + L" exceed the limit of " +
               std::to_wstring(budget.limits.max_shared_strings));
      break;
    }
    strings.push_back(DecodeXString(xml.ReadRichText()));
  }
  if (auto s = xml.status(); !s) return s;
  return strings;
}

}  // namespace sb::sheet::xlsx
