// The workbook part of a kept package written anew: only its sheet list, its
// active tab and the sheet names inside its defined names change.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>

#include "base/text.h"
#include "kept_package.h"
#include "sheet/model/sheet_name.h"

namespace sb::sheet::xlsx {

namespace {
// The elements the calculation properties come before, in the workbook's order.
constexpr std::string_view kAfterCalcPr[] = {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
                                             "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects",
                                             "extLst"};
}  // namespace

// The renames run in list order, each on the text the one before it left; an empty list gives the
// formula back as it came.
std::string RenameSheetReferences(std::string formula, const std::vector<SheetRename>& renamed) {
  for (const auto& r : renamed) formula = RenameSheetInFormula(std::move(formula), r.from, r.to);
  return formula;
}

// Builds a list of edits whose offsets all refer to `xml` as passed in and applies them together
// at the end, so no step may use an offset into changed text. A part without a root element or a
// sheet list comes back unchanged. `active` counts in `sheets`, not in the file's own list.
std::string RewriteWorkbookPart(std::string_view xml, const std::vector<WorkbookSheet>& sheets, std::size_t active,
                                const std::vector<SheetRename>& renamed, bool full_calculation) {
  auto root = RootElement(xml);
  if (!root) return std::string(xml);
  const std::string prefix(PrefixOfElement(xml, *root));
  auto r = PrefixOf(root->StartTag(xml), kRelNs);
  const std::string id_attr = (r && !r->empty() ? *r : std::string("r")) + ":id";
  std::vector<TextEdit> edits;

  auto list = FindChild(xml, *root, "sheets");
  if (!list) return std::string(xml);
  const std::vector<XmlSpan> entries = ChildElements(xml, *list);
  // On a repeated relationship id `emplace` keeps the first entry.
  std::map<std::string, std::size_t> entry_of;  // relationship id -> entry
  std::int64_t max_id = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string_view tag = entries[i].StartTag(xml);
    entry_of.emplace(TagAttr(tag, id_attr).value_or(""), i);
    std::int64_t id = 0;
    // A missing or unreadable sheetId counts as 0. New sheets are numbered above the highest id
    // found: with ids 1 and 4 in the file the first new sheet gets 5, so no id of the file is used
    // twice.
    std::string text = TagAttr(tag, "sheetId").value_or("0");
    std::from_chars(text.data(), text.data() + text.size(), id);
    max_id = std::max(max_id, id);
  }
  // An entry left false is not dropped: `flush_until` copies it as written, near the place it had.
  std::vector<bool> held(entries.size(), false);  // entries the model holds
  for (const auto& s : sheets)
    if (auto it = entry_of.find(s.rel_id); !s.fresh && it != entry_of.end()) held[it->second] = true;

  std::string out(list->StartTag(xml));
  if (out.ends_with("/>")) out.replace(out.size() - 2, 2, ">");
  // -1 until the entry is placed. With file entries A, B, C, where the model holds only C and A,
  // in that order, the list becomes B, C, A and `new_index` is 2, 0, 1.
  std::vector<std::int64_t> new_index(entries.size(), -1);  // of the file's entries
  std::size_t next_entry = 0, position = 0, active_tab = 0;
  // Writes the entries before `end` that the model does not hold. `next_entry` only moves forward,
  // so each of them is written once.
  auto flush_until = [&](std::size_t end) {
    for (; next_entry < end; ++next_entry) {
      if (held[next_entry]) continue;
      out.append(entries[next_entry].Of(xml));
      new_index[next_entry] = static_cast<std::int64_t>(position++);
    }
  };
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const WorkbookSheet& s = sheets[k];
    if (k == active) active_tab = position;
    auto it = s.fresh ? entry_of.end() : entry_of.find(s.rel_id);
    if (it == entry_of.end()) {
      out += "<" + prefix + "sheet name=\"" + EscapeXml(ToUtf8(s.name)) + "\" sheetId=\"" + std::to_string(++max_id) +
             "\" " + id_attr + "=\"" + EscapeXml(s.rel_id) + "\"";
      // With no prefix bound on the root, the new element has to declare the one its id attribute
      // uses.
      if (!r) out += " xmlns:r=\"" + std::string(kRelNs) + "\"";
      out += "/>";
      ++position;
      continue;
    }
    flush_until(it->second);
    const XmlSpan& e = entries[it->second];
    std::string_view tag = e.StartTag(xml);
    // Only the name inside the start tag is replaced, so the entry's id and its other attributes
    // survive a rename.
    if (FromUtf8(TagAttr(tag, "name").value_or("")) != s.name) {
      out += SetTagAttr(tag, "name", ToUtf8(s.name));
      out.append(xml.substr(e.tag_end, e.end - e.tag_end));
    } else {
      out.append(e.Of(xml));
    }
    new_index[it->second] = static_cast<std::int64_t>(position++);
    // A sheet moved towards the end must not pull `next_entry` back. In the example above, A is
    // written after C; going back to 1 would make the last flush write B a second time.
    next_entry = std::max(next_entry, it->second + 1);
  }
  flush_until(entries.size());
  out += "</" + prefix + "sheets>";
  edits.push_back({list->begin, list->end, out});

  if (auto views = FindChild(xml, *root, "bookViews"))
    if (auto view = FindChild(xml, *views, "workbookView")) {
      // A missing activeTab means 0, so a view without one is left alone while the first tab is
      // active.
      std::string_view tag = view->StartTag(xml);
      if (TagAttr(tag, "activeTab").value_or("0") != std::to_string(active_tab))
        edits.push_back({view->begin, view->tag_end, SetTagAttr(tag, "activeTab", std::to_string(active_tab))});
    }

  // Defined names follow renamed sheets, and a name local to a sheet follows
  // its sheet to its new place in the list.
  if (auto names = FindChild(xml, *root, "definedNames"))
    for (const XmlSpan& name : ChildElements(xml, *names)) {
      std::string tag(name.StartTag(xml));
      if (auto local = TagAttr(tag, "localSheetId")) {
        std::size_t old = 0;
        std::from_chars(local->data(), local->data() + local->size(), old);
        // `localSheetId` is a position in the sheet list, not a sheetId, so it has to follow the
        // move: in the example above 2 becomes 1. A position past the end of the file's list stays
        // as it is.
        if (old < new_index.size() && new_index[old] >= 0 && static_cast<std::size_t>(new_index[old]) != old)
          tag = SetTagAttr(tag, "localSheetId", std::to_string(new_index[old]));
      }
      std::string formula = UnescapeXml(xml.substr(name.tag_end, name.content_end - name.tag_end));
      std::string renamed_formula = RenameSheetReferences(formula, renamed);
      // Skipping an unchanged name keeps its bytes, which unescaping and escaping again might
      // write differently.
      if (tag == name.StartTag(xml) && renamed_formula == formula) continue;
      edits.push_back({name.begin, name.end,
                       tag + (name.self_closing() ? std::string()
                                                  : EscapeXml(renamed_formula) + "</" +
                                                        std::string(PrefixOfElement(xml, name)) + "definedName>")});
    }
  if (full_calculation) {
    if (auto calc = FindChild(xml, *root, "calcPr")) {
      edits.push_back({calc->begin, calc->tag_end, SetTagAttr(calc->StartTag(xml), "fullCalcOnLoad", "1")});
    } else {
      // The schema fixes the order of the workbook's children, so the new element goes before the
      // first child that must follow it, or at the end of the root when there is none.
      std::size_t at = root->content_end;
      for (const XmlSpan& child : ChildElements(xml, *root))
        if (std::find(std::begin(kAfterCalcPr), std::end(kAfterCalcPr), child.name) != std::end(kAfterCalcPr)) {
          at = child.begin;
          break;
        }
      edits.push_back({at, at, "<" + prefix + "calcPr fullCalcOnLoad=\"1\"/>"});
    }
  }
  return ApplyEdits(xml, std::move(edits));
}

}  // namespace sb::sheet::xlsx
