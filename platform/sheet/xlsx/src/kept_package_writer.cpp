// Saving a workbook read from a file: every part of the file is copied as it
// was stored, except the parts whose model content changed, which are
// written anew with only the changed elements replaced (kept_workbook.cpp,
// kept_worksheet.cpp, kept_styles.cpp, kept_comments.cpp, kept_vml.cpp,
// kept_renames.cpp), and the parts the changes add
// (comments of a sheet that had none, new sheets, strings or formats).
//
// What a save cannot keep, knowingly:
//  - the calculation chain (xl/calcChain.xml) is left out once cells are
//    written, since it may name cells that no longer hold formulas; the
//    spreadsheet builds it again;
//  - references to a renamed sheet are followed wherever the format names
//    sheets in formulas or references (kept_renames.cpp); macros, and any
//    other place that names it, are not rewritten;
//  - threaded comments are kept as they were when the plain comments beside
//    them change.
// Each of these is said in the save's warnings when it happens, naming the part.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/text.h"
#include "sheet/model/cell_ref.h"
#include "kept_package.h"
#include "xml_reader.h"

namespace sb::sheet::xlsx {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

class StringSink final : public PartSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  bool Write(const char* data, std::size_t size) override {
    out_.append(data, size);
    return true;
  }

 private:
  std::string& out_;
};

Result<std::string> MakeXml(const std::function<void(XmlWriter&)>& body) {
  std::string text;
  StringSink sink(text);
  XmlWriter xml(sink);
  body(xml);
  if (auto s = xml.Finish(); !s) return s;
  return text;
}

Result<std::string> PartText(ZipReader& zip, std::string_view part) {
  if (auto s = zip.OpenPart(part); !s) return s;
  std::string text;
  char buffer[1 << 16];
  for (int n; (n = zip.Read(buffer, sizeof buffer)) != 0;) {
    if (n < 0) return Status::Error(zip.error());
    text.append(buffer, static_cast<std::size_t>(n));
  }
  zip.ClosePart();
  return text;
}

bool HasFormulas(const Workbook& book) {
  for (std::size_t i = 0; i < book.SheetCount(); ++i)
    if (!book.Sheet(i)->formulas().empty()) return true;
  return false;
}

// The highest shape block a legacy drawing claims (<o:idmap data="1,2"/>).
std::uint32_t HighestShapeBlock(std::string_view vml) {
  std::uint32_t highest = 0;
  for (std::size_t at = 0; (at = vml.find("idmap", at)) != std::string_view::npos; ++at) {
    std::size_t data = vml.find("data=", at);
    if (data == std::string_view::npos) break;
    std::size_t i = data + 6;
    std::uint32_t n = 0;
    for (; i < vml.size() && vml[i] != '"' && vml[i] != '\''; ++i) {
      if (vml[i] >= '0' && vml[i] <= '9') n = n * 10 + static_cast<std::uint32_t>(vml[i] - '0');
      else highest = std::max(highest, n), n = 0;
    }
    highest = std::max(highest, n);
  }
  return highest;
}

// The template of a sheet added to a kept workbook, written by the same
// rewriting as a kept one.
constexpr std::string_view kNewSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/></worksheet>";

class KeptWriter {
 public:
  KeptWriter(const Workbook& book, const KeptPackage& kept, std::vector<std::wstring>& warnings)
      : book_(book), kept_(kept), zip_(*kept.zip), warnings_(warnings) {
    for (const auto& name : zip_.parts()) used_.insert(Lower(name));
  }

  Status Run(ZipWriter& out) {
    zip_.ResetCounts();
    if (auto s = Plan(); !s) return s;
    for (const auto& name : zip_.parts()) {
      const std::string key = Lower(name);
      if (dropped_.count(key)) continue;
      if (auto it = replaced_.find(key); it != replaced_.end()) {
        if (auto s = WriteText(out, name, it->second); !s) return s;
        continue;
      }
      auto stored = zip_.ReadStored(name);
      if (!stored) return stored.status();
      if (auto s = out.AddStored(name, *stored); !s) return s;
    }
    for (const auto& [name, text] : added_)
      if (auto s = WriteText(out, name, text); !s) return s;
    return Status::Ok();
  }

 private:
  static Status WriteText(ZipWriter& out, const std::string& name, const std::string& text) {
    if (auto s = out.BeginPart(name); !s) return s;
    if (!out.Write(text.data(), text.size())) return Status::Error(L"writing the part " + FromUtf8(name) + L" failed");
    return out.EndPart();
  }

  // A part name of the pattern (prefix + number + suffix) that is free.
  std::string FreeName(const std::string& prefix, const std::string& suffix) {
    for (int k = 1;; ++k) {
      std::string name = prefix + std::to_string(k) + suffix;
      if (used_.insert(Lower(name)).second) return name;
    }
  }

  void AddPart(const std::string& name, std::string text, const char* content_type) {
    added_.emplace_back(name, std::move(text));
    if (content_type) new_types_.push_back({name, content_type});
  }

  // Relationships of a part: their ids, read once, and the additions.
  Result<std::string> AddRelationship(const std::string& source, std::string type, const std::string& target) {
    auto& rels = rels_[source];
    if (!rels.read) {
      auto existing = ReadRelationships(zip_, source);
      if (!existing) return existing.status();
      for (const auto& r : *existing) rels.ids.insert(r.id);
      rels.read = true;
    }
    std::string id;
    for (int k = 1; rels.ids.count(id = "rId" + std::to_string(k)); ++k) {
    }
    rels.ids.insert(id);
    rels.added.push_back({id, std::move(type), "/" + target});
    return id;
  }

  Status LoadOriginals() {
    if (originals_loaded_) return Status::Ok();
    originals_loaded_ = true;
    ReadBudget budget{kept_.limits};
    if (!kept_.strings_part.empty()) {
      auto read = ReadSharedStrings(zip_, kept_.strings_part, budget);
      if (!read) return read.status();
      originals_ = std::move(*read);
    }
    auto decoded = ReadStyles(zip_, kept_.styles_part, budget);
    if (!decoded) return decoded.status();
    decoded_ = *decoded;
    std::string text;
    if (!kept_.styles_part.empty()) {
      auto read = PartText(zip_, kept_.styles_part);
      if (!read) return read.status();
      text = std::move(*read);
    } else {
      // A package without styles gets the default style sheet once it needs one.
      auto made = MakeXml([](XmlWriter& x) { StyleTable().Write(x); });
      if (!made) return made.status();
      text = std::move(*made);
    }
    styles_.emplace(std::move(text), std::move(*decoded));
    strings_.Seed(originals_);
    return Status::Ok();
  }

  Status Plan() {
    // Which sheets are the file's, and which are new.
    std::vector<const KeptSheet*> records;
    for (std::size_t i = 0; i < book_.SheetCount(); ++i) {
      auto* record = dynamic_cast<const KeptSheet*>(book_.Sheet(i)->kept().get());
      records.push_back(record && record->package == &kept_ ? record : nullptr);
    }
    const KeptSheet* was_active = kept_.active < kept_.sheets.size() ? kept_.sheets[kept_.active].first : nullptr;
    const KeptSheet* now_active = records[static_cast<std::size_t>(std::max(0L, book_.IndexOf(book_.ActiveSheet())))];
    for (const auto& name : zip_.parts())
      if (name.ends_with(".vml")) {
        auto text = PartText(zip_, name);
        if (!text) return text.status();
        next_shape_block_ = std::max(next_shape_block_, HighestShapeBlock(*text) + 1);
      }

    bool cells_written = false;
    std::vector<WorkbookSheet> list;
    std::vector<SheetRename> renamed;
    for (std::size_t i = 0; i < book_.SheetCount(); ++i) {
      const Worksheet& sheet = *book_.Sheet(i);
      const KeptSheet* record = records[i];
      if (!record) {
        auto rel = AddSheet(sheet, &sheet == book_.ActiveSheet());
        if (!rel) return rel.status();
        list.push_back({*rel, sheet.name(), true});
        cells_written = true;
        continue;
      }
      list.push_back({record->rel_id, sheet.name(), false});
      for (const auto& [r, name] : kept_.sheets)
        if (r == record && name != sheet.name()) renamed.push_back({name, sheet.name()});
      SheetRewrite what;
      what.cells = sheet.cells_revision() != record->cells_revision;
      what.columns = sheet.columns_revision() != record->columns_revision;
      if (was_active != now_active && (record == was_active || record == now_active))
        what.tab_selected = record == now_active;
      if (sheet.comments_revision() != record->comments_revision)
        if (auto s = Comments(sheet, record->part, record->comments_part, record->vml_part, what); !s) return s;
      if (what.cells || what.columns || what.tab_selected || !what.legacy_drawing_rel_id.empty()) {
        auto text = Sheet(sheet, record->part, what);
        if (!text) return text.status();
        replaced_[Lower(record->part)] = std::move(*text);
      }
      if (what.cells)
        if (auto s = TableHeaders(sheet, record->part); !s) return s;
      cells_written = cells_written || what.cells;
    }

    bool listed_as_read = list.size() == kept_.sheets.size() && now_active == was_active;
    for (std::size_t i = 0; listed_as_read && i < list.size(); ++i)
      listed_as_read = records[i] == kept_.sheets[i].first && list[i].name == kept_.sheets[i].second;
    // Results this spreadsheet could not calculate may have moved: the next
    // application calculates every formula again.
    const bool full_calculation = cells_written && HasFormulas(book_);
    if (full_calculation) UncalculatedFormulas();
    if (!listed_as_read || full_calculation) {
      auto text = PartText(zip_, kept_.workbook_part);
      if (!text) return text.status();
      replaced_[Lower(kept_.workbook_part)] =
          RewriteWorkbookPart(*text, list, static_cast<std::size_t>(std::max(0L, book_.IndexOf(book_.ActiveSheet()))),
                              renamed, full_calculation);
    }
    if (!renamed.empty() || list.size() != kept_.sheets.size())
      if (auto s = AppProperties(list, renamed); !s) return s;
    if (!renamed.empty())
      if (auto s = FollowRenames(renamed); !s) return s;
    if (cells_written)
      if (auto s = DropCalcChain(); !s) return s;
    if (auto s = StringsAndStyles(); !s) return s;
    return EditPackageLists();
  }

  // The comments of a kept or new sheet written anew; a sheet without a
  // legacy drawing gets one, named in `what`.
  Status Comments(const Worksheet& sheet, const std::string& sheet_part, const std::string& comments_part,
                  const std::string& vml_part, SheetRewrite& what) {
    if (comments_part.empty() && sheet.comments().empty()) return Status::Ok();
    if (!comments_part.empty()) {
      // Threaded comments stand beside the plain ones the model holds.
      auto rels = ReadRelationships(zip_, sheet_part);
      if (!rels) return rels.status();
      for (const auto& r : *rels)
        if (r.type == "threadedComment")
          Warn(r.target, L"kept as it was, though the sheet's comments changed: its threads may no longer match them");
      auto text = PartText(zip_, comments_part);
      if (!text) return text.status();
      Worksheet as_read(L"as read");
      ReadBudget budget{kept_.limits};
      if (auto s = ReadCommentsPart(zip_, comments_part, as_read, budget); !s) return s;
      replaced_[Lower(comments_part)] = RewriteCommentsPart(*text, sheet, as_read);
    } else {
      auto comments = MakeXml([&](XmlWriter& x) { WriteCommentsPart(x, sheet); });
      if (!comments) return comments.status();
      std::string part = FreeName("xl/comments", ".xml");
      AddPart(part, std::move(*comments), kCommentsType);
      if (auto id = AddRelationship(sheet_part, "comments", part); !id) return id.status();
    }
    const std::uint32_t block = next_shape_block_;
    auto drawing =
        MakeXml([&](XmlWriter& x) { next_shape_block_ += WriteVmlDrawingPart(x, sheet, next_shape_block_); });
    if (!drawing) return drawing.status();
    if (vml_part.empty()) {
      std::string part = FreeName("xl/drawings/vmlDrawing", ".vml");
      AddPart(part, std::move(*drawing), nullptr);
      vml_default_needed_ = true;
      auto id = AddRelationship(sheet_part, "vmlDrawing", part);
      if (!id) return id.status();
      what.legacy_drawing_rel_id = *id;
      return Status::Ok();
    }
    auto old = PartText(zip_, vml_part);
    if (!old) return old.status();
    replaced_[Lower(vml_part)] = ReplaceNotes(*old, *drawing, block, sheet);
    return Status::Ok();
  }

  // A kept sheet's part written anew.
  Result<std::string> Sheet(const Worksheet& sheet, const std::string& part, const SheetRewrite& what) {
    auto text = PartText(zip_, part);
    if (!text) return text.status();
    if (auto s = LoadOriginals(); !s) return s;
    Worksheet as_read(L"as read");
    if (what.cells) {
      ReadBudget budget{kept_.limits};
      if (auto s = ReadWorksheetPart(zip_, part, as_read, originals_, decoded_, budget); !s) return s;
    }
    return RewriteWorksheetPart(*text, sheet, as_read, what, *styles_, strings_);
  }

  // A sheet added since the file was read: its part, relationship and type.
  Result<std::string> AddSheet(const Worksheet& sheet, bool active) {
    if (auto s = LoadOriginals(); !s) return s;
    std::string part = FreeName("xl/worksheets/sheet", ".xml");
    auto id = AddRelationship(kept_.workbook_part, "worksheet", part);
    if (!id) return id;
    SheetRewrite what;
    what.cells = what.columns = true;
    if (active) what.tab_selected = true;
    if (auto s = Comments(sheet, part, "", "", what); !s) return s;
    Worksheet empty(L"empty");
    AddPart(part, RewriteWorksheetPart(kNewSheet, sheet, empty, what, *styles_, strings_), kWorksheetType);
    return id;
  }

  // The parts that name sheets outside cells follow renames; a part still
  // naming a sheet by its old name, or macros that may, are said.
  Status FollowRenames(const std::vector<SheetRename>& renamed) {
    std::set<std::string> people;  // parts of people's texts, which may say anything
    people.insert(Lower(kept_.strings_part));
    for (const auto& [record, name] : kept_.sheets) people.insert(Lower(record->comments_part));
    for (const auto& name : zip_.parts()) {
      const std::string key = Lower(name);
      if (key.ends_with("vbaproject.bin")) {
        for (const auto& r : renamed)
          Warn(name, L"the macros are kept as they were; any that name the sheet \"" + r.from +
                         L"\" must be changed to name \"" + r.to + L"\"");
        continue;
      }
      if (!(key.ends_with(".xml") || key.ends_with(".vml")) || people.count(key) || key == app_properties_ ||
          key.starts_with("xl/threadedcomments/"))
        continue;
      std::string text;
      if (auto it = replaced_.find(key); it != replaced_.end()) {
        text = it->second;
      } else {
        auto read = PartText(zip_, name);
        if (!read) return read.status();
        text = std::move(*read);
      }
      if (auto moved = FollowRenamesInPart(text, renamed)) text = replaced_[key] = std::move(*moved);
      if (NamesRenamedSheet(text, renamed))
        Warn(name, L"still names a renamed sheet by its old name, in a place this spreadsheet does not rewrite");
    }
    return Status::Ok();
  }

  // The document properties' list of sheets, kept in step with the sheets.
  Status AppProperties(const std::vector<WorkbookSheet>& list, const std::vector<SheetRename>& renamed) {
    auto rels = ReadRelationships(zip_, "");
    if (!rels) return rels.status();
    const Relationship* app = FindRelationship(*rels, "extended-properties");
    if (!app || app->external || !zip_.Has(app->target)) return Status::Ok();
    app_properties_ = Lower(app->target);
    auto text = PartText(zip_, app->target);
    if (!text) return text.status();
    std::vector<std::wstring> as_read, now;
    for (const auto& [record, name] : kept_.sheets) as_read.push_back(name);
    for (const auto& s : list) now.push_back(s.name);
    auto rewritten = RewriteAppProperties(*text, as_read, now, renamed);
    if (!rewritten) Warn(app->target, rewritten.message() + L"; left as it was");
    else if (*rewritten) replaced_[app_properties_] = std::move(**rewritten);
    return Status::Ok();
  }

  // A table's columns are named by its header cells: a header cell written
  // with another text leaves the column's name behind, which is said (the
  // spreadsheet would rename the column, and every formula naming it).
  Status TableHeaders(const Worksheet& sheet, const std::string& sheet_part) {
    auto rels = ReadRelationships(zip_, sheet_part);
    if (!rels) return rels.status();
    for (const auto& r : *rels) {
      if (r.type != "table" || r.external || !zip_.Has(r.target)) continue;
      auto text = PartText(zip_, r.target);
      if (!text) return text.status();
      auto root = RootElement(*text);
      if (!root) continue;
      std::string_view tag = root->StartTag(*text);
      auto range = ParseA1Range(FromUtf8(TagAttr(tag, "ref").value_or("")));
      if (!range || TagAttr(tag, "headerRowCount") == "0") continue;
      auto columns = FindChild(*text, *root, "tableColumns");
      if (!columns) continue;
      std::int32_t column = range->first.column;
      for (const XmlSpan& c : ChildElements(*text, *columns)) {
        const CellRef header{range->first.row, column++};
        const std::wstring name = FromUtf8(TagAttr(c.StartTag(*text), "name").value_or(""));
        const std::wstring shown = sheet.Text(header);
        if (shown != name)
          Warn(r.target, L"the header cell " + FormatA1(header) + L" of the table \"" +
                             FromUtf8(TagAttr(tag, "displayName").value_or("")) + L"\" now reads \"" + shown +
                             L"\"; its column keeps the name \"" + name + L"\"");
      }
    }
    return Status::Ok();
  }

  // Formulas the engine could not calculate keep their last results; the
  // next application to open the file calculates them.
  void UncalculatedFormulas() {
    std::size_t count = 0;
    std::wstring first;
    for (const auto& [sheet, cell] : book_.UncalculatedFormulas())
      if (count++ == 0) first = sheet->name() + L"!" + FormatA1(cell);
    if (count)
      Warn(kept_.workbook_part,
           std::to_wstring(count) + (count == 1 ? L" formula (" : L" formulas (the first ") + first +
               (count == 1 ? L") keeps the result" : L") keep the results") +
               L" stored with the file, which this spreadsheet cannot calculate; the file asks the "
               L"next application to calculate every formula on opening");
  }

  void Warn(const std::string& part, const std::wstring& what) { warnings_.push_back(FromUtf8(part) + L": " + what); }

  Status DropCalcChain() {
    auto rels = ReadRelationships(zip_, kept_.workbook_part);
    if (!rels) return rels.status();
    for (const auto& r : *rels)
      if (r.type == "calcChain" && !r.external) {
        Warn(r.target, L"left out, since cells changed; the next spreadsheet application to open the file builds "
                       L"it again");
        dropped_.insert(Lower(r.target));
        rels_[kept_.workbook_part].dropped.insert(r.id);
      }
    return Status::Ok();
  }

  Status StringsAndStyles() {
    if (!originals_loaded_) return Status::Ok();  // no cell was written
    if (strings_.size() > originals_.size()) {
      if (!kept_.strings_part.empty()) {
        auto text = PartText(zip_, kept_.strings_part);
        if (!text) return text.status();
        auto root = RootElement(*text);
        if (!root) return Status::Error(L"the part " + FromUtf8(kept_.strings_part) + L" has no root element");
        std::string items;
        strings_.AppendItems(items, originals_.size());
        std::string tag = SetTagAttr(root->StartTag(*text), "uniqueCount", std::to_string(strings_.size()));
        std::vector<TextEdit> edits{{root->begin, root->tag_end, tag}};
        if (root->self_closing()) {
          edits[0].text.replace(edits[0].text.size() - 2, 2, ">");
          edits.push_back({root->end, root->end, items + "</" + std::string(PrefixOfElement(*text, *root)) + "sst>"});
        } else {
          edits.push_back({root->content_end, root->content_end, items});
        }
        replaced_[Lower(kept_.strings_part)] = ApplyEdits(*text, std::move(edits));
      } else {
        auto text = MakeXml([&](XmlWriter& x) { strings_.Write(x); });
        if (!text) return text.status();
        std::string part = FreeName("xl/sharedStrings", ".xml");
        if (part == "xl/sharedStrings1.xml" && used_.insert("xl/sharedstrings.xml").second) {
          used_.erase(Lower(part));
          part = "xl/sharedStrings.xml";
        }
        AddPart(part, std::move(*text), kSharedStringsType);
        if (auto id = AddRelationship(kept_.workbook_part, "sharedStrings", part); !id) return id.status();
      }
    }
    if (styles_->changed()) {
      if (!kept_.styles_part.empty()) {
        replaced_[Lower(kept_.styles_part)] = styles_->Text();
      } else {
        std::string part = "xl/styles.xml";
        if (!used_.insert(Lower(part)).second) part = FreeName("xl/styles", ".xml");
        AddPart(part, styles_->Text(), kStylesType);
        if (auto id = AddRelationship(kept_.workbook_part, "styles", part); !id) return id.status();
      }
    }
    return Status::Ok();
  }

  // The relationship parts and the content types with what was added and dropped.
  Status EditPackageLists() {
    for (auto& entry : rels_) {
      // Named, not bound: the lambdas below capture them, which clang 14
      // does not allow of structured bindings (the fuzz build is clang's).
      const auto& source = entry.first;
      auto& rels = entry.second;
      if (rels.added.empty() && rels.dropped.empty()) continue;
      const std::string part = RelationshipsPartOf(source);
      if (!zip_.Has(part)) {
        auto text = MakeXml([&](XmlWriter& x) { WriteRelationships(x, rels.added); });
        if (!text) return text.status();
        used_.insert(Lower(part));
        AddPart(part, std::move(*text), nullptr);
        continue;
      }
      auto text = PartText(zip_, part);
      if (!text) return text.status();
      auto root = RootElement(*text);
      if (!root) return Status::Error(L"the part " + FromUtf8(part) + L" has no root element");
      std::vector<TextEdit> edits;
      for (const XmlSpan& r : ChildElements(*text, *root))
        if (rels.dropped.count(TagAttr(r.StartTag(*text), "Id").value_or(""))) edits.push_back({r.begin, r.end, ""});
      std::string items;
      const std::string prefix(PrefixOfElement(*text, *root));
      for (const auto& r : rels.added)
        items += "<" + prefix + "Relationship Id=\"" + r.id + "\" Type=\"" + kRelTypeBase + r.type + "\" Target=\"" +
                 EscapeXml(r.target) + "\"/>";
      edits.push_back(AppendToElement(*text, *root, items));
      replaced_[Lower(part)] = ApplyEdits(*text, std::move(edits));
    }
    if (new_types_.empty() && dropped_.empty() && !vml_default_needed_) return Status::Ok();
    auto text = PartText(zip_, "[Content_Types].xml");
    if (!text) return text.status();
    auto root = RootElement(*text);
    if (!root) return Status::Error(L"the part [Content_Types].xml has no root element");
    std::vector<TextEdit> edits;
    bool has_vml = false;
    for (const XmlSpan& t : ChildElements(*text, *root)) {
      std::string_view tag = t.StartTag(*text);
      if (t.name == "Default" && Lower(TagAttr(tag, "Extension").value_or("")) == "vml") has_vml = true;
      std::string name = TagAttr(tag, "PartName").value_or("");
      if (t.name == "Override" && name.size() > 1 && dropped_.count(Lower(name.substr(1))))
        edits.push_back({t.begin, t.end, ""});
    }
    std::string items;
    const std::string prefix(PrefixOfElement(*text, *root));
    if (vml_default_needed_ && !has_vml)
      items += "<" + prefix +
               "Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>";
    for (const auto& t : new_types_)
      items +=
          "<" + prefix + "Override PartName=\"/" + EscapeXml(t.part) + "\" ContentType=\"" + t.content_type + "\"/>";
    edits.push_back({root->content_end, root->content_end, items});
    replaced_["[content_types].xml"] = ApplyEdits(*text, std::move(edits));
    return Status::Ok();
  }

  struct Rels {
    bool read = false;
    std::set<std::string> ids;
    std::vector<Relationship> added;
    std::set<std::string> dropped;
  };

  const Workbook& book_;
  const KeptPackage& kept_;
  ZipReader& zip_;
  std::vector<std::wstring>& warnings_;
  std::string app_properties_;  // lower-case part name, once looked for
  std::set<std::string> used_;                      // lower-case part names
  std::map<std::string, std::string> replaced_;     // lower-case part name -> its new text
  std::set<std::string> dropped_;                   // lower-case part names
  std::vector<std::pair<std::string, std::string>> added_;
  std::vector<PartType> new_types_;
  bool vml_default_needed_ = false;
  std::map<std::string, Rels> rels_;                // by source part
  std::uint32_t next_shape_block_ = 1;

  bool originals_loaded_ = false;
  std::vector<std::string> originals_;  // the file's shared strings
  std::vector<CellStyle> decoded_;
  std::optional<KeptStyles> styles_;
  SharedStringTable strings_;
};

}  // namespace

Status WriteKeptPackage(const Workbook& book, const KeptPackage& kept, ZipWriter& zip,
                        std::vector<std::wstring>& warnings) {
  return KeptWriter(book, kept, warnings).Run(zip);
}

}  // namespace sb::sheet::xlsx
