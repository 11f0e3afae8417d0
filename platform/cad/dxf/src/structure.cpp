#include "cad/dxf/structure.h"

#include <algorithm>
#include <string>

#include "base/parallel.h"

namespace sb::cad::dxf {

// Any other name gives kOther. Its records are still kept, as opaque ones, so an unknown section
// is no error.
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

// Cuts the value at 40 bytes, so that a huge line cannot fill an error message.
std::string Show(const Tag& t) {
  std::string v(t.value.substr(0, 40));
  return "group code " + std::to_string(t.code) + " \"" + v + "\"";
}

bool IsPadding(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// A structural value (a record type, a section name) without the blanks or
// NULs some programs pad it with.
std::string_view Marker(std::string_view v) {
  while (!v.empty() && IsPadding(v.front())) v.remove_prefix(1);
  while (!v.empty() && IsPadding(v.back())) v.remove_suffix(1);
  return v;
}

// What grouping notes of a record as its tags go by: the name a section or
// table start must have, and the handle. A handle that is no hexadecimal
// number is kept in the record's bytes, and the record counts as having
// none that reads.
struct RecordNotes {
  enum class Result { kOk, kName, kWantedName };

  void Start(const Record& r, std::string_view type) {
    want_name = r.kind == RecordKind::kSectionStart || r.kind == RecordKind::kTableStart;
    handle_code = type == "DIMSTYLE" ? 105 : 5;
    notes = r.kind != RecordKind::kHeaderVar && r.kind != RecordKind::kSectionEnd &&
            r.kind != RecordKind::kOpaque && r.kind != RecordKind::kEof && r.kind != RecordKind::kSectionStart &&
            r.kind != RecordKind::kPrologue;
    seen_handle = false;
  }

  // kName: this tag is the start's name.
  Result Take(Record& r, const Tag& t) {
    if (want_name) {
      if (t.code == 999) return Result::kOk;
      if (t.code != 2) return Result::kWantedName;
      want_name = false;
      return Result::kName;
    }
    if (!notes) return Result::kOk;
    if (t.code == handle_code && !seen_handle) {
      seen_handle = true;
      if (auto h = ParseHandle(t.value)) {
        r.handle = *h;
        r.has_handle = true;
        if (!hex_case_noted)
          for (char c : t.value) {
            if (c >= 'a' && c <= 'f') lower_hex = hex_case_noted = true;
            if (c >= 'A' && c <= 'F') hex_case_noted = true;
            if (hex_case_noted) break;
          }
      } else {
        r.unreadable_handle = true;
      }
    }
    return Result::kOk;
  }

  bool want_name = false, notes = false, seen_handle = false;
  int handle_code = 5;
  bool hex_case_noted = false, lower_hex = false;
};

class Grouper {
 public:
  Grouper(std::string_view text, Structure& out, DxfError& error, const GroupOptions& options)
      : text_(text), out_(out), error_(error), options_(options), reader_(text, BomLength(text)) {}

  bool Run() {
    out_.records.clear();
    out_.repairs.clear();
    if (options_.expected_records) out_.records.reserve(options_.expected_records);
    out_.records.push_back(Record{});  // the prologue, possibly empty
    out_.records.back().kind = RecordKind::kPrologue;
    bool styled = false;
    Tag t;
    for (;;) {
      std::size_t at = reader_.offset();
      TagReader::Status s = reader_.Next(t);
      // Blank lines or NULs where the file should end are its end.
      if (s == TagReader::Status::kError && section_ == SectionKind::kNone && RestIsBlank(at)) return EndWithoutEof(at);
      if (s == TagReader::Status::kError) {
        error_ = reader_.error();
        return false;
      }
      if (s == TagReader::Status::kEnd) return AtEnd();
      if (!styled && t.code == 0) {
        NoteStyle(t);
        styled = true;
      }
      if (Splittable(t)) {
        GroupInPieces(t);  // goes on where the pieces end
      } else if (!Step(t)) {
        return false;
      }
      if (too_many_)
        return Fail(too_many_, "the drawing has more than " + std::to_string(limit_) +
                                   " records for its size; a file like that is not read");
      if (done_) {
        out_.records.back().end = static_cast<std::uint32_t>(text_.size());
        out_.lower_hex = notes_.lower_hex;
        return true;
      }
    }
  }

 private:
  static std::size_t BomLength(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  }

  bool RestIsBlank(std::size_t from) const {
    for (std::size_t i = from; i < text_.size(); ++i)
      if (!IsPadding(text_[i]) && text_[i] != '\r' && text_[i] != '\n') return false;
    return true;
  }

  // The style new tags are written in: that of the first structural tag (a
  // comment before it may be written in another).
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

  void Repair(AuditCode code, std::size_t line, std::string message) {
    out_.repairs.push_back({code, static_cast<std::uint32_t>(line), std::move(message)});
  }

  // The end of the text. After the last section it stands for the EOF a
  // producer left out; inside a section the file was cut short, and what
  // was cut is not known.
  bool AtEnd() {
    std::size_t line = reader_.line() + 1;
    if (section_ == SectionKind::kNone)
      return saw_section_ ? EndWithoutEof(text_.size()) : Fail(line, "expected 0 EOF, found the end of the file");
    if (in_table_) return Fail(line, "expected 0 ENDTAB, found the end of the file");
    if (in_block_) return Fail(line, "expected 0 ENDBLK, found the end of the file");
    return Fail(line, "expected 0 ENDSEC, found the end of the file");
  }

  bool EndWithoutEof(std::size_t at) {
    if (!saw_section_) return Fail(reader_.line(), "expected 0 SECTION or 0 EOF, found a blank line");
    out_.lower_hex = notes_.lower_hex;
    Repair(AuditCode::kEndMarkerMissing, reader_.line(), "the file ends without 0 EOF");
    out_.records.back().end = static_cast<std::uint32_t>(at);
    Record r;
    r.begin = r.type_at = static_cast<std::uint32_t>(at);
    r.end = static_cast<std::uint32_t>(text_.size());
    r.line = static_cast<std::uint32_t>(reader_.line());
    r.kind = RecordKind::kEof;
    out_.records.push_back(r);
    return true;
  }

  Record& Open(RecordKind kind, const Tag& t) {
    if (out_.records.size() >= limit_) too_many_ = t.line;
    if (!out_.records.empty()) out_.records.back().end = static_cast<std::uint32_t>(t.begin);
    Record r;
    r.begin = static_cast<std::uint32_t>(t.begin);
    r.line = static_cast<std::uint32_t>(t.line);
    r.kind = kind;
    r.section = section_;
    std::string_view type = Marker(t.value);
    r.type_at = static_cast<std::uint32_t>(type.data() - text_.data());
    r.type_size = static_cast<std::uint16_t>(std::min<std::size_t>(type.size(), 0xFFFF));
    out_.records.push_back(r);
    notes_.Start(out_.records.back(), type);
    return out_.records.back();
  }

  // An end marker the file leaves out where `t` shows it must have been: a
  // record of no bytes, so that the stages above see the table, block or
  // section end and the file is still written back as it came.
  void Implied(RecordKind kind, const Tag& t, const char* marker) {
    Repair(AuditCode::kEndMarkerMissing, t.line,
           std::string(marker) + " is missing before 0 " + std::string(Marker(t.value)) + "; read as if it were there");
    Record& r = Open(kind, t);
    r.end = r.begin;
    r.type_size = 0;
  }

  // Ends what is open below the level of a section (and the section too,
  // when `section`) before the marker `t`, which cannot stand inside it.
  void CloseBefore(const Tag& t, bool section) {
    if (in_table_) Implied(RecordKind::kTableEnd, t, "0 ENDTAB");
    if (in_block_) Implied(RecordKind::kBlockEnd, t, "0 ENDBLK");
    in_table_ = in_block_ = false;
    if (section && section_ != SectionKind::kNone) {
      Implied(RecordKind::kSectionEnd, t, "0 ENDSEC");
      section_ = SectionKind::kNone;
    }
  }

  std::string Type(const Record& r) const { return std::string(r.type(text_)); }

  // A tag inside the current record: note its handle, and the section a
  // section start names.
  bool Inner(const Tag& t) {
    Record& r = out_.records.back();
    switch (notes_.Take(r, t)) {
      case RecordNotes::Result::kOk:
        return true;
      case RecordNotes::Result::kName:
        if (r.kind == RecordKind::kSectionStart) section_ = r.section = SectionKindOf(Marker(t.value));
        return true;
      case RecordNotes::Result::kWantedName:
        return Fail(t.line, "expected group code 2 with the name after 0 " + Type(r) + ", found " + Show(t));
    }
    return true;
  }

  bool Step(const Tag& t) {
    if (t.code != 0) {
      // Variables after the header's ENDSEC, outside any section: some
      // writers put them there, and they can only be the header's.
      if (t.code == 9 && section_ == SectionKind::kNone && last_section_ == SectionKind::kHeader) {
        Repair(AuditCode::kVariablesOutsideHeader, t.line,
               "header variables after the header's 0 ENDSEC are read as part of the header");
        section_ = SectionKind::kHeader;
      }
      if (section_ == SectionKind::kHeader && t.code == 9) {
        Open(RecordKind::kHeaderVar, t);
        return true;
      }
      Record& cur = out_.records.back();
      if (section_ == SectionKind::kHeader && cur.kind == RecordKind::kSectionStart &&
          !notes_.want_name && t.code != 999)
        return Fail(t.line, "expected group code 9 with a header variable, found " + Show(t));
      if (section_ == SectionKind::kNone && !notes_.want_name && t.code != 999)
        return Fail(t.line, "expected group code 0 with SECTION or EOF, found " + Show(t));
      return Inner(t);
    }
    if (notes_.want_name)
      return Fail(t.line, "expected group code 2 with the name after 0 " + Type(out_.records.back()) +
                              ", found " + Show(t));
    std::string_view v = Marker(t.value);
    if (v == "SECTION" || v == "EOF") {
      CloseBefore(t, /*section=*/true);
      if (v == "EOF") {
        Open(RecordKind::kEof, t);
        done_ = true;
        return true;
      }
      Open(RecordKind::kSectionStart, t);
      section_ = SectionKind::kOther;  // until its name is read
      saw_section_ = true;
      return true;
    }
    if (section_ == SectionKind::kNone)
      return Fail(t.line, "expected 0 SECTION or 0 EOF, found 0 \"" + std::string(v) + "\"");
    if (v == "ENDSEC") {
      CloseBefore(t, /*section=*/false);
      Open(RecordKind::kSectionEnd, t);
      last_section_ = section_;
      section_ = SectionKind::kNone;
      return true;
    }
    switch (section_) {
      case SectionKind::kHeader:
        return Fail(t.line, "expected 0 ENDSEC after the header variables, found 0 \"" + std::string(v) + "\"");
      case SectionKind::kTables:
        if (v == "TABLE") {
          CloseBefore(t, /*section=*/false);
          Open(RecordKind::kTableStart, t);
          in_table_ = true;
          return true;
        }
        if (!in_table_) return Fail(t.line, "expected 0 TABLE or 0 ENDSEC, found 0 \"" + std::string(v) + "\"");
        if (v == "ENDTAB") {
          Open(RecordKind::kTableEnd, t);
          in_table_ = false;
          return true;
        }
        Open(RecordKind::kTableEntry, t);
        return true;
      case SectionKind::kBlocks:
        if (v == "BLOCK") {
          CloseBefore(t, /*section=*/false);
          Open(RecordKind::kBlockBegin, t);
          in_block_ = true;
          return true;
        }
        if (!in_block_) return Fail(t.line, "expected 0 BLOCK or 0 ENDSEC, found 0 \"" + std::string(v) + "\"");
        if (v == "ENDBLK") {
          Open(RecordKind::kBlockEnd, t);
          in_block_ = false;
          return true;
        }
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

  // ---- an ENTITIES section in pieces ----

  // The first entity of a section large enough to be worth cutting.
  bool Splittable(const Tag& t) {
    if (split_tried_ || section_ != SectionKind::kEntities || t.code != 0) return false;
    std::string_view v = Marker(t.value);
    if (v == "ENDSEC" || v == "SECTION" || v == "EOF") return false;
    split_tried_ = true;
    threads_ = options_.threads ? options_.threads : std::min(sb::UsableProcessors(), 8u);
    return threads_ > 1 && text_.size() - t.begin >= options_.parallel_from;
  }

  // Where the record after `from` starts: a line reading 0 (as a group
  // code line is written) followed by a value that is no number. Of two such
  // lines the first cannot be a value, since a code line never holds a word;
  // a piece cut at a false start is found out when the pieces are joined.
  std::size_t NextRecordStart(std::size_t from) const {
    std::size_t p = text_.find('\n', from);
    while (p != std::string_view::npos && ++p < text_.size()) {
      std::size_t code_end = text_.find('\n', p);
      if (code_end == std::string_view::npos) break;
      std::string_view code = text_.substr(p, code_end - p);
      if (!code.empty() && code.back() == '\r') code.remove_suffix(1);
      while (!code.empty() && (code.front() == ' ' || code.front() == '\t')) code.remove_prefix(1);
      std::size_t value_end = std::min(text_.find('\n', code_end + 1), text_.size());
      std::string_view value = text_.substr(code_end + 1, value_end - code_end - 1);
      auto word = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
      if (code == "0" && std::any_of(value.begin(), value.end(), word)) return p;
      p = code_end;
    }
    return text_.size();
  }

  // One piece: the records of [start, stop) of the ENTITIES section, with
  // lines counted from 1. True when it ended exactly at `stop` without
  // leaving the section.
  bool RunPiece(std::size_t start, std::size_t stop) {
    reader_ = TagReader(text_, start, 1);
    section_ = SectionKind::kEntities;
    saw_section_ = true;
    Tag t;
    while (reader_.offset() < stop) {
      if (reader_.Next(t) != TagReader::Status::kTag) return false;
      if (t.code == 0) {
        std::string_view v = Marker(t.value);
        if (v == "ENDSEC" || v == "SECTION" || v == "EOF") return false;
      }
      if (!Step(t) || too_many_) return false;
    }
    return reader_.offset() == stop;
  }

  struct Piece {
    std::size_t start = 0;
    Structure out;
    bool clean = false;
    std::size_t lines = 0;
    bool hex_case_noted = false, lower_hex = false;
  };

  // Groups the rest of the text from the entity `first` on in pieces, takes
  // the records of the pieces that joined up, and leaves the reader where
  // the first piece that did not starts.
  void GroupInPieces(const Tag& first) {
    std::vector<Piece> pieces(1);
    pieces[0].start = first.begin;
    for (std::size_t at = first.begin + options_.piece; at < text_.size(); at = pieces.back().start + options_.piece) {
      std::size_t start = NextRecordStart(at);
      if (start >= text_.size()) break;
      pieces.emplace_back().start = start;
    }
    auto stop_of = [&](std::size_t k) { return k + 1 < pieces.size() ? pieces[k + 1].start : text_.size(); };
    sb::ParallelFor(pieces.size(), threads_, [&](std::size_t k) {
      Piece& piece = pieces[k];
      DxfError error;
      GroupOptions one = options_;
      one.expected_records = (stop_of(k) - piece.start) / 128;
      Grouper g(text_, piece.out, error, one);
      g.limit_ = (stop_of(k) - piece.start) / 8 + 64;
      try {
        if (one.expected_records) piece.out.records.reserve(one.expected_records);
        piece.clean = g.RunPiece(piece.start, stop_of(k));
      } catch (...) {  // out of memory: the single pass meets it again and says so
        piece.clean = false;
      }
      piece.lines = g.reader_.line();
      piece.hex_case_noted = g.notes_.hex_case_noted;
      piece.lower_hex = g.notes_.lower_hex;
    });
    std::size_t joined = 0, records = 0;
    while (joined < pieces.size() && pieces[joined].clean) records += pieces[joined++].out.records.size();
    out_.records.reserve(out_.records.size() + records + (text_.size() - stop_of(joined ? joined - 1 : 0)) / 64);
    std::size_t line = first.line;
    for (std::size_t k = 0; k < joined; ++k) {
      Piece& piece = pieces[k];
      out_.records.back().end = static_cast<std::uint32_t>(piece.start);
      for (Record r : piece.out.records) {
        r.line += static_cast<std::uint32_t>(line - 1);
        out_.records.push_back(r);
      }
      std::vector<Record>().swap(piece.out.records);
      line += piece.lines;
      if (!notes_.hex_case_noted && piece.hex_case_noted) {
        notes_.hex_case_noted = true;
        notes_.lower_hex = piece.lower_hex;
      }
    }
    if (out_.records.size() > limit_) too_many_ = out_.records[limit_].line;
    reader_ = TagReader(text_, joined < pieces.size() ? pieces[joined].start : text_.size(), line);
  }

  std::string_view text_;
  Structure& out_;
  DxfError& error_;
  GroupOptions options_;
  TagReader reader_;
  bool split_tried_ = false;
  unsigned threads_ = 1;
  SectionKind section_ = SectionKind::kNone;
  SectionKind last_section_ = SectionKind::kNone;  // the section that ended last
  bool saw_section_ = false;
  bool in_table_ = false;
  bool in_block_ = false;
  RecordNotes notes_;
  std::size_t too_many_ = 0;  // line of the record past the limit
  // No real record is shorter than eight bytes ("0", a type, a layer tag):
  // more records than that means absurd input.
  std::size_t limit_ = std::min(kMaxRecords, text_.size() / 8 + 64);
  bool done_ = false;
};

}  // namespace

bool GroupRecords(std::string_view text, Structure& out, DxfError& error, const GroupOptions& options) {
  if (text.size() > kMaxFileSize) {
    error = DxfError{0, "the file is " + std::to_string(text.size()) +
                            " bytes; drawings larger than " + std::to_string(kMaxFileSize) +
                            " bytes are not read"};
    return false;
  }
  if (!Grouper(text, out, error, options).Run()) return false;
  // A list grown by doubling may hold up to twice what it needs, for as long
  // as the drawing is open.
  if (out.records.capacity() - out.records.size() > out.records.size() / 8) out.records.shrink_to_fit();
  return true;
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
  TagReader reader(span, start, record.line ? record.line : 1);
  Tag t;
  while (reader.Next(t) == TagReader::Status::kTag) tags.push_back(t);
}

}  // namespace sb::cad::dxf

namespace sb::cad::dxf {

std::string_view RecordName(std::string_view text, const Record& record) {
  bool start = record.kind == RecordKind::kSectionStart || record.kind == RecordKind::kTableStart ||
               record.kind == RecordKind::kBlockBegin;
  if (!start) return {};
  TagReader reader(text.substr(0, record.end), record.begin, record.line);
  Tag t;
  if (reader.Next(t) != TagReader::Status::kTag) return {};  // the 0 tag
  while (reader.Next(t) == TagReader::Status::kTag)
    if (t.code == 2) return Marker(t.value);
  return {};
}

// Returns the index of the owner's 330, or -1. For the tags 0, 5, 102 "{ACAD_REACTORS", 330, 102
// "}", 330, 100 it is 5: the 330 at index 3 lies inside the braces and names a reactor. A null
// handle is passed over.
int StatedOwnerTag(std::span<const Tag> tags) {
  bool in_102 = false;
  for (std::size_t i = 1; i < tags.size(); ++i) {
    const Tag& t = tags[i];
    if (t.code == 102) {
      in_102 = !t.value.empty() && t.value.front() == '{';
    } else if (t.code == 100) {
      // After the first marker a 330 belongs to the class's own data, such as the block record of
      // a LAYOUT, so the search ends here.
      return -1;
    } else if (t.code == 330 && !in_102 && t.AsHandle() != 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// 0 means that no owner is stated; a stated null handle gives the same result.
std::uint64_t StatedOwner(std::span<const Tag> tags) {
  int i = StatedOwnerTag(tags);
  return i < 0 ? 0 : tags[static_cast<std::size_t>(i)].AsHandle();
}

}  // namespace sb::cad::dxf
