// Renamed sheets followed in the kept parts that name sheets outside cells,
// and the document properties' list of sheets kept in step with the workbook.
#include <charconv>
#include <functional>

#include "base/text.h"
#include "kept_package.h"
#include "sheet/model/sheet_name.h"

namespace sb::sheet::xlsx {

namespace {

// Elements whose text is a formula: cells' array formulas (the model holds
// the others), charts' and sparklines' series (<c:f>,
// <xm:f>), validations' and conditional formats' formulas, tables' column
// formulas, form controls' links in legacy drawings (<x:FmlaLink>, ...).
bool FormulaElement(std::string_view name) {
  return name == "f" || name == "formula" || name == "formula1" || name == "formula2" ||
         name == "calculatedColumnFormula" || name == "totalsRowFormula" || name.starts_with("Fmla");
}

// Attributes holding a reference: internal hyperlinks' targets, form
// controls' cell links and list ranges, shapes' texts linked to a cell.
constexpr std::string_view kReferenceAttrs[] = {"location", "fmlaLink",  "fmlaRange",
                                                "fmlaTxbx", "fmlaGroup", "textlink"};

}  // namespace

std::optional<std::string> FollowRenamesInPart(std::string_view xml, const std::vector<SheetRename>& renamed) {
  std::vector<TextEdit> edits;
  // Parts nest a few levels deep; one nesting deeper than any of them does
  // is not searched further (nor can it overflow the stack).
  // In cells only array formulas are followed: the others are the model's.
  std::function<void(const XmlSpan&, int, bool)> walk = [&](const XmlSpan& parent, int depth, bool cells) {
    if (depth > 64) return;
    for (const XmlSpan& child : ChildElements(xml, parent)) {
      if (cells) {
        if (child.name == "f" && TagAttr(child.StartTag(xml), "t") == "array" && !child.self_closing()) {
          std::string formula = UnescapeXml(xml.substr(child.tag_end, child.content_end - child.tag_end));
          std::string moved = RenameSheetReferences(formula, renamed);
          if (moved != formula) edits.push_back({child.tag_end, child.content_end, EscapeXml(moved)});
        } else if (child.name == "row" || child.name == "c") {
          walk(child, depth + 1, true);
        }
        continue;
      }
      if (child.name == "sheetData") {
        walk(child, depth + 1, true);
        continue;
      }
      std::string tag(child.StartTag(xml));
      if (child.name == "worksheetSource") {
        for (const auto& r : renamed)
          if (FromUtf8(TagAttr(tag, "sheet").value_or("")) == r.from) tag = SetTagAttr(tag, "sheet", ToUtf8(r.to));
      }
      for (std::string_view attr : kReferenceAttrs)
        if (auto value = TagAttr(tag, attr)) {
          std::string moved = RenameSheetReferences(*value, renamed);
          if (moved != *value) tag = SetTagAttr(tag, attr, moved);
        }
      if (tag != child.StartTag(xml)) edits.push_back({child.begin, child.tag_end, tag});
      if (FormulaElement(child.name) && !child.self_closing()) {
        std::string formula = UnescapeXml(xml.substr(child.tag_end, child.content_end - child.tag_end));
        std::string moved = RenameSheetReferences(formula, renamed);
        if (moved != formula) edits.push_back({child.tag_end, child.content_end, EscapeXml(moved)});
      } else {
        walk(child, depth + 1, false);
      }
    }
  };
  auto root = RootElement(xml);
  if (!root) return std::nullopt;
  walk(*root, 0, false);
  if (edits.empty()) return std::nullopt;
  return ApplyEdits(xml, std::move(edits));
}

bool NamesRenamedSheet(std::string_view xml, const std::vector<SheetRename>& renamed) {
  // As the part writes them: escaped for XML.
  for (const auto& r : renamed) {
    const std::wstring from = FromUtf8(EscapeXml(ToUtf8(r.from)));
    if (RenameSheetInFormula(std::string(xml), from, L"x") != xml) return true;
  }
  return false;
}

Result<std::optional<std::string>> RewriteAppProperties(std::string_view xml, const std::vector<std::wstring>& as_read,
                                                        const std::vector<std::wstring>& now,
                                                        const std::vector<SheetRename>& renamed) {
  auto root = RootElement(xml);
  if (!root) return std::optional<std::string>();
  auto pairs = FindChild(xml, *root, "HeadingPairs");
  auto titles = FindChild(xml, *root, "TitlesOfParts");
  if (!pairs && !titles) return std::optional<std::string>();  // it lists no parts
  const Status stale = Status::Error(L"its list of the workbook's sheets does not match the file's sheets");
  if (!pairs || !titles) return stale;
  auto heading_vector = FindChild(xml, *pairs, "vector");
  auto title_vector = FindChild(xml, *titles, "vector");
  if (!heading_vector || !title_vector) return stale;
  const std::vector<XmlSpan> headings = ChildElements(xml, *heading_vector);
  const std::vector<XmlSpan> items = ChildElements(xml, *title_vector);
  auto text = [&](const XmlSpan& e) { return UnescapeXml(xml.substr(e.tag_end, e.content_end - e.tag_end)); };

  // The heading pairs are (name, count) in the titles' order: the group of
  // the worksheets is the one whose titles are the sheets as read.
  std::size_t first = 0;
  std::optional<std::size_t> group;
  for (std::size_t h = 0; h + 1 < headings.size(); h += 2) {
    auto count = FindChild(xml, headings[h + 1], "i4");
    if (!count) return stale;
    std::size_t n = 0;
    const std::string digits = text(*count);
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (n == as_read.size() && first + n <= items.size()) {
      bool same = true;
      for (std::size_t k = 0; same && k < n; ++k) same = FromUtf8(text(items[first + k])) == as_read[k];
      if (same) {
        group = h;
        break;
      }
    }
    first += n;
  }
  if (!group) return stale;

  std::vector<TextEdit> edits;
  const std::string prefix(PrefixOfElement(xml, items.empty() ? *title_vector : items.front()));
  if (now.size() != as_read.size()) {
    auto count = FindChild(xml, headings[*group + 1], "i4");
    edits.push_back({count->tag_end, count->content_end, std::to_string(now.size())});
    const std::size_t size = items.size() - as_read.size() + now.size();
    edits.push_back({title_vector->begin, title_vector->tag_end,
                     SetTagAttr(title_vector->StartTag(xml), "size", std::to_string(size))});
  }
  // The worksheets' titles replaced as one run (the list may have grown),
  // the other titles (names local to a sheet, "Sums!Print_Area") renamed.
  std::string sheets;
  for (const auto& name : now) sheets += "<" + prefix + "lpstr>" + EscapeXml(ToUtf8(name)) + "</" + prefix + "lpstr>";
  if (as_read.empty()) {
    const std::size_t at = first < items.size() ? items[first].begin : title_vector->content_end;
    edits.push_back({at, at, sheets});
  } else {
    edits.push_back({items[first].begin, items[first + as_read.size() - 1].end, sheets});
  }
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k >= first && k < first + as_read.size()) continue;
    const std::string title = text(items[k]);
    const std::string moved = RenameSheetReferences(title, renamed);
    if (moved != title) edits.push_back({items[k].tag_end, items[k].content_end, EscapeXml(moved)});
  }
  std::string out = ApplyEdits(xml, std::move(edits));
  if (out == xml) return std::optional<std::string>();
  return std::optional<std::string>(std::move(out));
}

}  // namespace sb::sheet::xlsx
