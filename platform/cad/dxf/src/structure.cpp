#include "cad/dxf/structure.h"

#include <string>

namespace cad::dxf {

SectionKind SectionKindOf(std::string_view name) {
  if (name == "HEADER") return SectionKind::kHeader;
  if (name == "CLASSES") return SectionKind::kClasses;
  if (name == "TABLES") return SectionKind::kTables;
  if (name == "BLOCKS") return SectionKind::kBlocks;
  if (name == "ENTITIES") return SectionKind::kEntities;
  if (name == "OBJECTS") return SectionKind::kObjects;
  return SectionKind::kOther;
}

namespace {

std::string Show(const Tag& t) {
  std::string v(t.value.substr(0, 40));
  return "group code " + std::to_string(t.code) + " \"" + v + "\"";
}

class Grouper {
 public:
  Grouper(std::string_view text, Structure& out, DxfError& error)
      : text_(text), out_(out), error_(error), reader_(text, BomLength(text)) {}

  bool Run() {
    out_.records.clear();
    out_.records.push_back(Record{});  // the prologue, possibly empty
    out_.records.back().kind = RecordKind::kPrologue;
    bool first = true;
    Tag t;
    for (;;) {
      TagReader::Status s = reader_.Next(t);
      if (s == TagReader::Status::kError) {
        error_ = reader_.error();
        return false;
      }
      if (s == TagReader::Status::kEnd) return AtEnd();
      if (first) {
        NoteStyle(t);
        first = false;
      }
      if (!Step(t)) return false;
      if (done_) {
        out_.records.back().end = static_cast<std::uint32_t>(text_.size());
        return true;
      }
    }
  }

 private:
  static std::size_t BomLength(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  }

  void NoteStyle(const Tag& t) {
    std::string_view code_line = text_.substr(t.begin, t.end - t.begin);
    std::size_t nl = code_line.find('\n');
    out_.crlf = nl != std::string_view::npos && nl > 0 && code_line[nl - 1] == '\r';
    out_.padded_codes = code_line.substr(0, 3) == "  0";
  }

  bool Fail(std::size_t line, std::string message) {
    error_ = DxfError{line, std::move(message)};
    return false;
  }

  bool AtEnd() {
    std::size_t line = reader_.line() + 1;
    if (section_ == SectionKind::kNone) return Fail(line, "expected 0 EOF, found the end of the file");
    if (in_table_) return Fail(line, "expected 0 ENDTAB, found the end of the file");
    if (in_block_) return Fail(line, "expected 0 ENDBLK, found the end of the file");
    return Fail(line, "expected 0 ENDSEC, found the end of the file");
  }

  Record& Open(RecordKind kind, const Tag& t) {
    out_.records.back().end = static_cast<std::uint32_t>(t.begin);
    Record r;
    r.begin = static_cast<std::uint32_t>(t.begin);
    r.line = static_cast<std::uint32_t>(t.line);
    r.kind = kind;
    r.section = section_;
    r.type = t.value;
    r.container = container_;
    out_.records.push_back(r);
    in_102_ = false;
    seen_100_ = false;
    want_name_ = kind == RecordKind::kSectionStart || kind == RecordKind::kTableStart;
    return out_.records.back();
  }

  std::uint32_t LastIndex() const { return static_cast<std::uint32_t>(out_.records.size() - 1); }

  // A tag inside the current record: note its handle, owner and name.
  bool Inner(const Tag& t) {
    Record& r = out_.records.back();
    if (want_name_) {
      if (t.code == 999) return true;
      if (t.code != 2)
        return Fail(t.line, "expected group code 2 with the name after 0 " + std::string(r.type) +
                                ", found " + Show(t));
      r.name = t.value;
      want_name_ = false;
      if (r.kind == RecordKind::kSectionStart) section_ = r.section = SectionKindOf(t.value);
      return true;
    }
    if (r.kind == RecordKind::kHeaderVar || r.kind == RecordKind::kPrologue ||
        r.kind == RecordKind::kSectionStart || r.kind == RecordKind::kSectionEnd ||
        r.kind == RecordKind::kOpaque)
      return true;
    if (r.kind == RecordKind::kBlockBegin && t.code == 2 && r.name.empty()) r.name = t.value;
    if (t.code == 102) {
      in_102_ = !t.value.empty() && t.value.front() == '{';
      return true;
    }
    if (t.code == 100) seen_100_ = true;
    int handle_code = r.type == "DIMSTYLE" ? 105 : 5;
    if (t.code == handle_code && !r.has_handle) {
      auto h = ParseHandle(t.value);
      if (!h) return Fail(t.line + 1, "expected a hexadecimal handle for group code " +
                                          std::to_string(t.code) + ", found \"" +
                                          std::string(t.value.substr(0, 40)) + "\"");
      r.handle = *h;
      r.has_handle = true;
    } else if (t.code == 330 && !in_102_ && !seen_100_ && r.owner == 0) {
      r.owner = t.AsHandle();
    }
    return true;
  }

  bool Step(const Tag& t) {
    if (t.code != 0) {
      if (section_ == SectionKind::kHeader && t.code == 9) {
        Record& r = Open(RecordKind::kHeaderVar, t);
        r.container = section_start_;
        return true;
      }
      Record& cur = out_.records.back();
      if (section_ == SectionKind::kHeader && cur.kind == RecordKind::kSectionStart &&
          !want_name_ && t.code != 999)
        return Fail(t.line, "expected group code 9 with a header variable, found " + Show(t));
      if (section_ == SectionKind::kNone && !want_name_ && t.code != 999)
        return Fail(t.line, "expected group code 0 with SECTION or EOF, found " + Show(t));
      return Inner(t);
    }
    if (want_name_)
      return Fail(t.line, "expected group code 2 with the name after 0 " +
                              std::string(out_.records.back().type) + ", found " + Show(t));
    std::string_view v = t.value;
    if (section_ == SectionKind::kNone) {
      if (v == "SECTION") {
        Open(RecordKind::kSectionStart, t);
        section_start_ = container_ = LastIndex();
        out_.records.back().container = container_;
        section_ = SectionKind::kOther;  // until its name is read
        return true;
      }
      if (v == "EOF") {
        Open(RecordKind::kEof, t);
        done_ = true;
        return true;
      }
      return Fail(t.line, "expected 0 SECTION or 0 EOF, found 0 \"" + std::string(v) + "\"");
    }
    if (v == "SECTION" || v == "EOF") {
      const char* what = in_table_ ? "0 ENDTAB" : in_block_ ? "0 ENDBLK" : "0 ENDSEC";
      return Fail(t.line, std::string("expected ") + what + " before 0 " + std::string(v));
    }
    if (v == "ENDSEC") {
      if (in_table_) return Fail(t.line, "expected 0 ENDTAB before 0 ENDSEC");
      if (in_block_) return Fail(t.line, "expected 0 ENDBLK before 0 ENDSEC");
      container_ = section_start_;
      Open(RecordKind::kSectionEnd, t);
      section_ = SectionKind::kNone;
      container_ = 0;
      return true;
    }
    switch (section_) {
      case SectionKind::kHeader:
        return Fail(t.line, "expected 0 ENDSEC after the header variables, found 0 \"" +
                                std::string(v) + "\"");
      case SectionKind::kTables:
        if (!in_table_) {
          if (v != "TABLE")
            return Fail(t.line, "expected 0 TABLE or 0 ENDSEC, found 0 \"" + std::string(v) + "\"");
          Open(RecordKind::kTableStart, t);
          container_ = LastIndex();
          in_table_ = true;
          return true;
        }
        if (v == "ENDTAB") {
          Open(RecordKind::kTableEnd, t);
          container_ = section_start_;
          in_table_ = false;
          return true;
        }
        if (v == "TABLE") return Fail(t.line, "expected 0 ENDTAB before 0 TABLE");
        Open(RecordKind::kTableEntry, t);
        return true;
      case SectionKind::kBlocks:
        if (!in_block_) {
          if (v != "BLOCK")
            return Fail(t.line, "expected 0 BLOCK or 0 ENDSEC, found 0 \"" + std::string(v) + "\"");
          Open(RecordKind::kBlockBegin, t);
          container_ = LastIndex();
          in_block_ = true;
          return true;
        }
        if (v == "ENDBLK") {
          Open(RecordKind::kBlockEnd, t);
          container_ = section_start_;
          in_block_ = false;
          return true;
        }
        if (v == "BLOCK") return Fail(t.line, "expected 0 ENDBLK before 0 BLOCK");
        Open(RecordKind::kEntity, t);
        return true;
      case SectionKind::kEntities:
        Open(RecordKind::kEntity, t);
        return true;
      case SectionKind::kObjects:
        Open(RecordKind::kObject, t);
        return true;
      default:
        Open(RecordKind::kOpaque, t);
        return true;
    }
  }

  std::string_view text_;
  Structure& out_;
  DxfError& error_;
  TagReader reader_;
  SectionKind section_ = SectionKind::kNone;
  std::uint32_t section_start_ = 0;
  std::uint32_t container_ = 0;
  bool in_table_ = false;
  bool in_block_ = false;
  bool in_102_ = false;
  bool seen_100_ = false;
  bool want_name_ = false;
  bool done_ = false;
};

}  // namespace

bool GroupRecords(std::string_view text, Structure& out, DxfError& error) {
  if (text.size() > kMaxFileSize) {
    error = DxfError{0, "the file is " + std::to_string(text.size()) +
                            " bytes; drawings larger than " + std::to_string(kMaxFileSize) +
                            " bytes are not read"};
    return false;
  }
  return Grouper(text, out, error).Run();
}

std::vector<Tag> RecordTags(std::string_view text, const Record& record) {
  std::vector<Tag> tags;
  RecordTags(text, record, tags);
  return tags;
}

void RecordTags(std::string_view text, const Record& record, std::vector<Tag>& tags) {
  tags.clear();
  std::string_view span = text.substr(0, record.end);
  std::size_t start = record.begin;
  if (record.kind == RecordKind::kPrologue && span.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  TagReader reader(span, start, record.line ? record.line : 1, /*validate=*/false);
  Tag t;
  while (reader.Next(t) == TagReader::Status::kTag) tags.push_back(t);
}

}  // namespace cad::dxf
