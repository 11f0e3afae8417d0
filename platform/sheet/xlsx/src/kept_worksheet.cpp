// A kept worksheet written anew: the part as read is copied, and only what
// the model changed is written from the model in its place.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>

#include "base/text.h"
#include "kept_package.h"
#include "sheet/model/cell_ref.h"

namespace sb::sheet::xlsx {

namespace {

// None when the attribute is missing or does not start with a number. Text after the digits is
// ignored, so "12x" reads as 12.
std::optional<std::int64_t> IntAttr(std::string_view tag, std::string_view name) {
  auto v = TagAttr(tag, name);
  if (!v) return std::nullopt;
  std::int64_t n = 0;
  auto r = std::from_chars(v->data(), v->data() + v->size(), n);
  if (r.ec != std::errc()) return std::nullopt;
  return n;
}

// The column of a cell reference ("AB12" -> 28); 0 when it has none.
std::int32_t ColumnOf(std::string_view ref) {
  std::int32_t col = 0;
  for (char c : ref) {
    if (c >= 'A' && c <= 'Z') col = col * 26 + (c - 'A' + 1);
    else if (c >= 'a' && c <= 'z') col = col * 26 + (c - 'a' + 1);
    else break;
    // Checking after each letter also stops a long run of letters before the 32-bit column can
    // overflow.
    if (col > kMaxColumns) return 0;
  }
  return col;
}

// `to_chars` writes the shortest text that reads back as the same double and ignores the locale,
// so the decimal sign stays a point. The longest such text fits the buffer.
std::string Number(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Null when the model holds no entry for the row; the callers take that as a row without cells.
const Worksheet::Row* RowOf(const Worksheet& sheet, std::int32_t row) {
  auto it = sheet.rows().find(row);
  return it == sheet.rows().end() ? nullptr : &it->second;
}

// The binary search relies on the row's entries being sorted by column. The result points into the
// row and is null when the row or the column is missing.
const Worksheet::CellData* CellOf(const Worksheet::Row* row, std::int32_t column) {
  if (!row) return nullptr;
  auto e = std::lower_bound(row->begin(), row->end(), column,
                            [](const Worksheet::Entry& e, std::int32_t c) { return e.column < c; });
  return e != row->end() && e->column == column ? &e->data : nullptr;
}

// Merges three sources into new sheet data: the file's XML, the model now, and the model as it was
// read from that XML. What is equal in both models is copied from the file; the rest is written
// from the current model. Rows and cells have to be handled in ascending order, because
// `lost_shared_` gathers the shared formulas whose first cell is gone and later cells depend on
// it. It holds only views and references, so the XML, both sheets and both tables must outlive it.
class Rewriter {
 public:
  Rewriter(std::string_view xml, const Worksheet& sheet, const Worksheet& as_read, KeptStyles& styles,
           SharedStringTable& strings)
      : xml_(xml), now_(sheet), before_(as_read), styles_(styles), strings_(strings) {}

  // The content of <sheetData>, row by row.
  std::string SheetData(const XmlSpan& data) {
    // Set before any row is written, as `Row` builds its tags with it.
    prefix_ = PrefixOfElement(xml_, data);
    std::string out;
    auto rows = now_.rows().begin();
    auto bold = now_.bold_rows().begin();
    std::size_t at = data.tag_end;
    std::optional<XmlSpan> orig = NextRow(at, data.content_end);
    std::int32_t orig_row = orig ? RowNumber(*orig, 0) : 0;
    // Each turn handles the lowest row number still waiting in the file, among the model's rows or
    // among its bold rows. With file rows 1 and 3, model rows 2 and 3 and bold row 5, the turns
    // are 1, 2, 3, 5. Every source that stands at the row then moves on, so row 3 is written once.
    for (;;) {
      // One past the last row stands for "nothing left". A file row numbered above the limit
      // cannot lower it, so such rows are not written.
      std::int64_t next = kMaxRows + 1;
      if (orig) next = std::min<std::int64_t>(next, orig_row);
      if (rows != now_.rows().end()) next = std::min<std::int64_t>(next, rows->first);
      if (bold != now_.bold_rows().end()) next = std::min<std::int64_t>(next, *bold);
      if (next > kMaxRows) break;
      const auto n = static_cast<std::int32_t>(next);
      const bool from_file = orig && orig_row == n;
      Row(out, n, from_file ? &*orig : nullptr);
      if (from_file) {
        at = orig->end;
        orig = NextRow(at, data.content_end);
        if (orig) orig_row = RowNumber(*orig, orig_row);
      }
      if (rows != now_.rows().end() && rows->first == n) ++rows;
      if (bold != now_.bold_rows().end() && *bold == n) ++bold;
    }
    return out;
  }

 private:
  // Passes over elements other than rows; their text does not reach the result.
  std::optional<XmlSpan> NextRow(std::size_t at, std::size_t limit) {
    auto e = NextElement(xml_, at, limit);
    while (e && e->name != "row") e = NextElement(xml_, e->end, limit);
    return e;
  }
  // The row number is optional in the format: a row without one follows the row before it. The
  // first call passes 0, which makes an unnumbered first row row 1.
  std::int32_t RowNumber(const XmlSpan& row, std::int32_t previous) {
    auto r = IntAttr(row.StartTag(xml_), "r");
    return r ? static_cast<std::int32_t>(*r) : previous + 1;
  }

  // `a` must come from the current sheet and `b` from the sheet as read: each sheet turns its own
  // format number into text, and only the texts are compared.
  bool SameCell(const Worksheet::CellData& a, const Worksheet::CellData& b) const {
    return a.value == b.value && a.bold == b.bold && a.style == b.style &&
           now_.FormatText(a.format) == before_.FormatText(b.format);
  }
  // A null pointer means no formula, so two cells without one are equal.
  bool SameFormula(CellRef c) const {
    const std::string* a = now_.Formula(c);
    const std::string* b = before_.Formula(c);
    return a ? b && *a == *b : !b;
  }
  // Equal sizes are checked first, so that one index serves both rows. A missing row equals only
  // another missing row.
  bool SameRow(std::int32_t n, const Worksheet::Row* a, const Worksheet::Row* b) const {
    if (!a || !b) return !a && !b;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
      if ((*a)[i].column != (*b)[i].column || !SameCell((*a)[i].data, (*b)[i].data) ||
          !SameFormula({n, (*a)[i].column}))
        return false;
    return true;
  }

  // Whether the columns a row declares it spans ("1:8") still hold its cells.
  static bool SpansHold(std::string_view tag, const Worksheet::Row* cells) {
    // For "1:8", cells in columns 2 to 9 give false, and so does a value without a colon. A
    // missing attribute or a row without cells gives true. The attribute is optional, so the
    // caller can simply remove it.
    auto spans = TagAttr(tag, "spans");
    if (!spans || !cells || cells->empty()) return true;
    std::int64_t first = 0, last = 0;
    auto colon = spans->find(':');
    if (colon == std::string::npos) return false;
    std::from_chars(spans->data(), spans->data() + colon, first);
    std::from_chars(spans->data() + colon + 1, spans->data() + spans->size(), last);
    return cells->front().column >= first && cells->back().column <= last;
  }

  // The file's cell with a new result of its unchanged formula: its <f>
  // (a shared formula's range, say) stays as written.
  std::string WithResult(const XmlSpan& cell, std::string start, const CellValue& value) const {
    // The type attribute has to match the new result. Text is "str", written in the cell itself
    // rather than as a shared string index; a number needs no attribute, as that is the default
    // type.
    switch (value.kind()) {
      case CellValue::Kind::Text: start = SetTagAttr(start, "t", "str"); break;
      case CellValue::Kind::Boolean: start = SetTagAttr(start, "t", "b"); break;
      case CellValue::Kind::Error: start = SetTagAttr(start, "t", "e"); break;
      default: start = RemoveTagAttr(start, "t"); break;
    }
    std::string v;
    AppendValue(v, value);
    std::vector<TextEdit> edits;
    // The start tag is written apart, so the edits count from its end. The new value replaces the
    // old one or goes last, after the formula; an empty result writes nothing and so removes the
    // old value.
    if (auto old = FindChild(xml_, cell, "v")) edits.push_back({old->begin - cell.tag_end, old->end - cell.tag_end, v});
    else edits.push_back({cell.content_end - cell.tag_end, cell.content_end - cell.tag_end, v});
    return start + ApplyEdits(xml_.substr(cell.tag_end, cell.end - cell.tag_end), std::move(edits));
  }

  // The shared formula a file's cell takes part in, and whether it is the
  // group's first cell (the one holding the formula).
  struct Shared {
    // The file's own group number, compared as text.
    std::string index;
    bool first = false;
  };
  std::optional<Shared> SharedOf(const XmlSpan& cell) const {
    auto f = FindChild(xml_, cell, "f");
    if (!f) return std::nullopt;
    std::string_view tag = f->StartTag(xml_);
    auto index = TagAttr(tag, "si");
    if (TagAttr(tag, "t") != "shared" || !index) return std::nullopt;
    // The first cell has the formula's text inside the element, as in <f t="shared" ref="A1:A5"
    // si="0">B1*2</f>; the others have only the number, as in <f t="shared" si="0"/>.
    return Shared{*index, f->content_end > f->tag_end};
  }
  // A file's cell that is written anew or left out: a shared formula it
  // held first is gone from the file.
  void Replaced(const XmlSpan& cell) {
    // Losing one of the group's other cells does no harm, as no cell refers to it.
    if (auto shared = SharedOf(cell); shared && shared->first) lost_shared_.insert(shared->index);
  }
  // A cell of a shared formula whose first cell is gone: it is written with
  // its own formula.
  bool LostShared(const XmlSpan& cell) const {
    // The empty check spares parsing every cell's formula in the usual case.
    if (lost_shared_.empty()) return false;
    auto shared = SharedOf(cell);
    return shared && !shared->first && lost_shared_.count(shared->index);
  }

  // Writes row `n`, where `orig` is the file's row or null when the file has none. An unchanged
  // row is copied whole. Otherwise its start tag is adjusted and its cells are merged by column,
  // each copied, partly changed or written anew.
  void Row(std::string& out, std::int32_t n, const XmlSpan* orig) {
    const Worksheet::Row* now = RowOf(now_, n);
    const Worksheet::Row* before = RowOf(before_, n);
    const bool bold = now_.RowBold(n), was_bold = before_.RowBold(n);
    // A plain text search is enough here: a false hit only sends the row through the cell by cell
    // path, which still copies its unchanged cells. Without this check, an unchanged row could
    // keep cells whose shared formula is gone.
    const bool holds_lost_shared =
        orig && !lost_shared_.empty() && orig->Of(xml_).find("si=") != std::string_view::npos;
    if (orig && bold == was_bold && !holds_lost_shared && SameRow(n, now, before)) {
      out.append(orig->Of(xml_));
      return;
    }
    if (!orig && !now && !bold) return;
    std::string tag = orig ? std::string(orig->StartTag(xml_)) : "<" + std::string(prefix_) + "row>";
    // The row always gets an end tag below, so a self-closing start tag has to be opened.
    if (tag.ends_with("/>")) tag.replace(tag.size() - 2, 2, ">");
    tag = SetTagAttr(tag, "r", std::to_string(n));
    if (!SpansHold(tag, now)) tag = RemoveTagAttr(tag, "spans");
    if (bold != was_bold) {
      auto base = IntAttr(tag, "s");
      // A row without a style starts from style 0. If the result is 0 again, both attributes go;
      // otherwise customFormat must be set, as the row's style applies only with it.
      std::uint32_t style = styles_.WithBold(base ? static_cast<std::uint32_t>(*base) : 0, bold);
      tag = style == 0 ? RemoveTagAttr(RemoveTagAttr(tag, "s"), "customFormat")
                       : SetTagAttr(SetTagAttr(tag, "s", std::to_string(style)), "customFormat", "1");
    }
    out += tag;
    // The file's cells of the row by column, and what else the row holds.
    std::vector<std::pair<std::int32_t, XmlSpan>> cells;
    // Children other than cells are collected and written after all cells, whatever their place in
    // the file.
    std::string other;
    if (orig && !orig->self_closing()) {
      std::int32_t column = 0;
      for (const XmlSpan& child : ChildElements(xml_, *orig)) {
        if (child.name != "c") {
          other.append(child.Of(xml_));
          continue;
        }
        auto ref = TagAttr(child.StartTag(xml_), "r");
        // A cell without a reference takes the column after the one before it: following C5 it is
        // column 4.
        column = ref ? ColumnOf(*ref) : column + 1;
        cells.emplace_back(column, child);
      }
    }
    auto file_cell = cells.begin();
    // With no model row the loop below does not run, and all the file's cells reach `Replaced`.
    static const Worksheet::Row kNone;
    for (const auto& e : now ? *now : kNone) {
      // File cells in columns the model no longer holds are left out, but a shared formula they
      // held first must still be noted.
      for (; file_cell != cells.end() && file_cell->first < e.column; ++file_cell) Replaced(file_cell->second);
      const XmlSpan* o = file_cell != cells.end() && file_cell->first == e.column ? &(file_cell++)->second : nullptr;
      const Worksheet::CellData* b = CellOf(before, e.column);
      const CellRef at{n, e.column};
      // A cell that relied on a lost shared formula counts as changed even if the model's formula
      // is the same; copied as it was, it would name a group without a formula.
      const bool same_formula = SameFormula(at) && !(o && LostShared(*o));
      if (o && b && same_formula && SameCell(e.data, *b)) {
        out.append(o->Of(xml_));
        continue;
      }
      std::uint32_t style = styles_.Derive(e.data.style, now_.FormatText(e.data.format), e.data.bold || bold);
      // The exact opposite of the next condition: the file's cell is about to be written anew, so
      // a shared formula it holds first is lost to the cells after it.
      if (o && !(b && same_formula && (e.data.value == b->value || now_.Formula(at)))) Replaced(*o);
      // A changed value without a formula does not qualify: a cell that held 5 and now holds 7 is
      // written anew.
      if (o && b && same_formula && (e.data.value == b->value || now_.Formula(at))) {
        // The look or a formula's result changed: the cell keeps all else.
        std::string start(o->StartTag(xml_));
        start = style == 0 ? RemoveTagAttr(start, "s") : SetTagAttr(start, "s", std::to_string(style));
        if (e.data.value == b->value) {
          out += start;
          out.append(xml_.substr(o->tag_end, o->end - o->tag_end));
        } else {
          out += WithResult(*o, start, e.data.value);
        }
        continue;
      }
      // Nothing of the file's cell is carried over here; value, style and formula come from the
      // model.
      AppendCellXml(out, e.column, n, e.data.value, style, strings_, now_.Formula(at));
    }
    // File cells to the right of the model's last one are left out in the same way.
    for (; file_cell != cells.end(); ++file_cell) Replaced(file_cell->second);
    out += other;
    out += "</" + std::string(prefix_) + "row>";
  }

  // The spans used in this class are offsets into this text.
  std::string_view xml_;
  const Worksheet& now_;
  // The sheet as read from `xml_`; comparing with it, not with the XML, tells what has changed.
  const Worksheet& before_;
  KeptStyles& styles_;
  SharedStringTable& strings_;
  std::string_view prefix_;
  std::set<std::string> lost_shared_;  // shared formulas whose first cell was written anew
};

// <cols> as the model's widths have it, each column keeping the other
// attributes (style, hidden, outline level) of the file's definition.
std::string Columns(std::string_view xml, const std::optional<XmlSpan>& cols, std::string_view prefix,
                    const Worksheet& sheet) {
  // Ranges are spread to one tag per column, given the model's widths, and joined again at the
  // end.
  std::map<std::int32_t, std::string> tags;  // by column
  if (cols)
    for (const XmlSpan& c : ChildElements(xml, *cols)) {
      std::string_view tag = c.StartTag(xml);
      auto min = IntAttr(tag, "min"), max = IntAttr(tag, "max");
      if (!min || !max) continue;
      // The range and width are taken off, so that what is left can be shared by columns. A column
      // the model has no width for is written without one, even if the file gave it one.
      std::string plain = RemoveTagAttr(RemoveTagAttr(RemoveTagAttr(RemoveTagAttr(tag, "min"), "max"), "width"),
                                        "customWidth");
      // The range is cut to the valid columns before it is spread, which bounds the loop whatever
      // the file says. Where ranges overlap, the first one wins.
      for (std::int64_t k = std::max<std::int64_t>(1, *min); k <= std::min<std::int64_t>(kMaxColumns, *max); ++k)
        tags.emplace(static_cast<std::int32_t>(k), plain);
    }
  for (const auto& [column, width] : sheet.column_widths()) {
    auto [it, fresh] = tags.emplace(column, "<" + std::string(prefix) + "col/>");
    it->second = SetTagAttr(SetTagAttr(it->second, "width", Number(width)), "customWidth", "1");
  }
  // The format does not allow an empty <cols>, so the whole element is left out.
  if (tags.empty()) return "";
  std::string out = cols ? std::string(cols->StartTag(xml)) : "<" + std::string(prefix) + "cols>";
  if (out.ends_with("/>")) out.replace(out.size() - 2, 2, ">");
  for (auto it = tags.begin(); it != tags.end();) {
    auto last = it;
    // Neighbouring columns with the same tag text become one range: equal tags for 2, 3, 4 and 6
    // give min 2, max 4 and then min 6, max 6.
    while (std::next(last) != tags.end() && std::next(last)->first == last->first + 1 &&
           std::next(last)->second == it->second)
      ++last;
    std::string tag = SetTagAttr(SetTagAttr(it->second, "min", std::to_string(it->first)), "max",
                                 std::to_string(last->first));
    // A file may write a column with a separate end tag; only its start tag was kept, so it has to
    // close itself.
    if (!tag.ends_with("/>")) tag.replace(tag.size() - 1, 1, "/>");
    out += tag;
    it = std::next(last);
  }
  return out + "</" + std::string(prefix) + "cols>";
}

// The elements a legacy drawing reference comes before, in the worksheet's order.
constexpr std::string_view kAfterLegacyDrawing[] = {"legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                                                    "webPublishItems", "tableParts", "extLst"};

}  // namespace

// Each part of `what` asks for one change, and what it does not ask for stays as written. The
// edits hold offsets into `xml` and are applied together at the end. Without a root or a sheetData
// element the part comes back unchanged. Cells written anew may add to `styles` and `strings`, so
// those parts must be written after the sheets.
std::string RewriteWorksheetPart(std::string_view xml, const Worksheet& sheet, const Worksheet& as_read,
                                 const SheetRewrite& what, KeptStyles& styles, SharedStringTable& strings) {
  auto root = RootElement(xml);
  if (!root) return std::string(xml);
  const std::string prefix(PrefixOfElement(xml, *root));
  std::vector<TextEdit> edits;
  std::optional<XmlSpan> cols, data, legacy, follower;
  for (const XmlSpan& child : ChildElements(xml, *root)) {
    if (child.name == "cols") cols = child;
    else if (child.name == "sheetData") data = child;
    else if (child.name == "legacyDrawing") legacy = child;
    else if (child.name == "dimension" && what.cells) {
      // An empty sheet has no used range and is given as A1.
      auto used = sheet.UsedRange();
      edits.push_back({child.begin, child.tag_end,
                       SetTagAttr(child.StartTag(xml), "ref", ToUtf8(used ? FormatA1(*used) : L"A1"))});
    } else if (child.name == "sheetViews" && what.tab_selected) {
      // `tab_selected` has three states: unset leaves the view alone, true sets the attribute and
      // false removes it.
      if (auto view = FindChild(xml, child, "sheetView"))
        edits.push_back({view->begin, view->tag_end,
                         *what.tab_selected ? SetTagAttr(view->StartTag(xml), "tabSelected", "1")
                                            : RemoveTagAttr(view->StartTag(xml), "tabSelected")});
    }
    if (!follower && std::find(std::begin(kAfterLegacyDrawing), std::end(kAfterLegacyDrawing), child.name) !=
                         std::end(kAfterLegacyDrawing))
      follower = child;
  }
  if (!data) return std::string(xml);
  if (what.columns) {
    // New columns go directly before sheetData, where the schema wants them. An empty text removes
    // the file's element or adds nothing.
    std::string text = Columns(xml, cols, prefix, sheet);
    if (cols) edits.push_back({cols->begin, cols->end, text});
    else edits.push_back({data->begin, data->begin, text});
  }
  if (what.cells) {
    Rewriter rewriter(xml, sheet, as_read, styles, strings);
    std::string start(data->StartTag(xml));
    if (start.ends_with("/>")) start.replace(start.size() - 2, 2, ">");
    edits.push_back({data->begin, data->end, start + rewriter.SheetData(*data) + "</" + prefix + "sheetData>"});
  }
  // A sheet that already has a legacy drawing keeps its reference.
  if (!what.legacy_drawing_rel_id.empty() && !legacy) {
    auto r = PrefixOf(root->StartTag(xml), kRelNs);
    std::string id_attr = r && !r->empty() ? *r + ":id" : "r:id";
    std::string element =
        "<" + prefix + "legacyDrawing " + id_attr + "=\"" + EscapeXml(what.legacy_drawing_rel_id) + "\"";
    // An attribute without a prefix is in no namespace, so a default namespace on the root cannot
    // serve the id; the element then declares a prefix itself.
    if (!r || r->empty()) element += " xmlns:r=\"" + std::string(kRelNs) + "\"";
    element += "/>";
    // Placed before the first child that must follow it, or at the end of the root.
    std::size_t at = follower ? follower->begin : root->content_end;
    edits.push_back({at, at, element});
  }
  return ApplyEdits(xml, std::move(edits));
}

}  // namespace sb::sheet::xlsx
