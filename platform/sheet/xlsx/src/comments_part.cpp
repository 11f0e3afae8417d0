/*
 * Turns a sheet's comments into the comments part and back. Writing goes over the comments twice:
 * first to number the distinct authors, then to put out each comment with its author's number.
 * Reading is a single pass, so an author has to stand in the part before the comments that use its
 * number. Problems found while reading are reported through the XmlReader, whose status is the
 * result.
 */
#include <charconv>
#include <map>

#include "base/text.h"
#include "package.h"
#include "xstring.h"

namespace sb::sheet::xlsx {

void WriteCommentsPart(XmlWriter& xml, const Worksheet& sheet) {
  // emplace succeeds only for an author not met before, and the size stored with it is the place
  // the author is about to take in the list. Authors A, B, A give A the id 0 and B the id 1.
  std::map<std::wstring, std::int64_t> author_ids;
  std::vector<std::wstring_view> authors;
  for (const auto& [cell, c] : sheet.comments())
    if (author_ids.emplace(c.author, static_cast<std::int64_t>(authors.size())).second) authors.push_back(c.author);
  xml.Start("comments");
  xml.Attr("xmlns", kMainNs);
  xml.Start("authors");
  for (auto a : authors) xml.Element("author", a);
  xml.End();
  xml.Start("commentList");
  std::string out;
  for (const auto& [cell, c] : sheet.comments()) {
    out += "<comment ref=\"";
    // An A1 reference consists of ASCII letters and digits, so narrowing each character loses
    // nothing.
    for (wchar_t ch : FormatA1(cell)) out.push_back(static_cast<char>(ch));
    out += "\" authorId=\"" + std::to_string(author_ids[c.author]) + "\"><text><t xml:space=\"preserve\">";
    AppendXmlText(out, c.text);
    out += "</t></text></comment>";
    // Handing the text on in pieces of about 64 KiB keeps the buffer small however many comments
    // there are.
    if (out.size() > (1u << 16)) {
      xml.Raw(out);
      out.clear();
    }
  }
  xml.Raw(out);
  xml.End();
  xml.End();
}

Status ReadCommentsPart(ZipReader& zip, const std::string& part, Worksheet& sheet, ReadBudget& budget) {
  if (auto s = zip.OpenPart(part); !s) return s;
  XmlReader xml(zip, part);
  std::vector<std::wstring> authors;
  while (xml.Next()) {
    if (xml.IsStart("author")) {
      authors.push_back(DecodeXString(xml.ReadText()));
      if (authors.size() > budget.limits.max_comments) xml.Fail(L"too many comment authors in " + FromUtf8(part));
      continue;
    }
    if (!xml.IsStart("comment")) continue;
    std::wstring ref = FromUtf8(xml.Attr("ref").value_or(""));
    std::string author_text = xml.Attr("authorId").value_or("");
    auto cell = ParseA1(ref);
    if (!cell) {
      xml.Fail(L"the comment reference \"" + ref + L"\" is out of range or malformed " + xml.Where());
      break;
    }
    // The start value is one past the last author. from_chars leaves it alone when the attribute
    // is missing or not a number, so the comment then gets an empty author, as it does for an id
    // beyond the list.
    std::size_t author_id = authors.size();
    std::from_chars(author_text.data(), author_text.data() + author_text.size(), author_id);
    std::wstring text;
    while (xml.Next()) {
      if (xml.IsEnd() && xml.Name() == "comment") break;
      if (xml.IsStart("text")) text = DecodeXString(xml.ReadRichText());
    }
    // The counter belongs to the whole read, so the limit holds for all sheets together. A second
    // comment for the same cell counts too.
    if (++budget.comments > budget.limits.max_comments) {
      xml.Fail(L"the workbook has more than " + std::to_wstring(budget.limits.max_comments) + L" comments");
      break;
    }
    // A file may hold two comments for one cell; the first one counts.
    (void)sheet.AddComment(*cell, std::move(text), author_id < authors.size() ? authors[author_id] : L"");
  }
  return xml.status();
}

}  // namespace sb::sheet::xlsx
