/*
 * Splits the text of a drawing into records and checks that sections, tables and blocks are
 * properly nested. The Grouper reads one tag after another; a tag with code 0, or 9 in the header,
 * opens a record, and other tags belong to the record that is open. Records hold offsets into the
 * text and no copies, so the text must be kept unchanged along with the Structure. RecordTags and
 * RecordName later read single records again from those offsets, and StatedOwner looks for the
 * owner among the tags.
 */
#include "cad/dxf/structure.h"

#include <algorithm>
#include <string>

namespace cad::dxf {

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

// What grouping notes of a record as its tags go by: the name a section or
// table start must have, and the handle.
struct RecordNotes {
  enum class Result { kOk, kName, kWantedName, kBadHandle };

  void Start(const Record& r, std::string_view type) {
    want_name = r.kind == RecordKind::kSectionStart || r.kind == RecordKind::kTableStart;
    // A DIMSTYLE entry states its handle under 105, because 5 has another meaning there.
    handle_code = type == "DIMSTYLE" ? 105 : 5;
    // Handles are looked for only in kinds of record that can have one. In a header variable, for
    // example, a 5 is the variable's value.
    notes = r.kind != RecordKind::kHeaderVar && r.kind != RecordKind::kSectionEnd &&
            r.kind != RecordKind::kOpaque && r.kind != RecordKind::kEof && r.kind != RecordKind::kSectionStart &&
            r.kind != RecordKind::kPrologue;
  }

  // kName: this tag is the start's name.
  Result Take(Record& r, const Tag& t) {
    if (want_name) {
      // Comments may stand between the start and its name; the first other tag must be the name.
      if (t.code == 999) return Result::kOk;
      if (t.code != 2) return Result::kWantedName;
      want_name = false;
      return Result::kName;
    }
    if (!notes) return Result::kOk;
    // Only the first handle counts. A later tag with the same code is left alone and is not
    // checked as a handle here.
    if (t.code == handle_code && !r.has_handle) {
      auto h = ParseHandle(t.value);
      if (!h) return Result::kBadHandle;
      r.handle = *h;
      r.has_handle = true;
    }
    return Result::kOk;
  }

  bool want_name = false, notes = false;
  int handle_code = 5;
};

// A state machine over the tags: the current section, whether a table or block is open, and
// whether a start still waits for its name. Those decide which tag may come next. It serves for
// one run.
class Grouper {
 public:
  Grouper(std::string_view text, Structure& out, DxfError& error)
      : text_(text), out_(out), error_(error), reader_(text, BomLength(text)) {}

  bool Run() {
    out_.records.clear();
    // With this record in place there is always a last record, so tags before the first section,
    // such as comments, have somewhere to go and Open can always close its predecessor.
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
      // Open only notes that the limit was passed, since it has to return a record; the run stops
      // here.
      if (too_many_)
        return Fail(too_many_, "the drawing has more than " + std::to_string(limit_) +
                                   " records for its size; a file like that is not read");
      if (done_) {
        // Whatever follows EOF is not read, but it falls within the last record, so that the
        // records together cover the whole text.
        out_.records.back().end = static_cast<std::uint32_t>(text_.size());
        return true;
      }
    }
  }

 private:
  static std::size_t BomLength(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  }

  // Takes the style from the first tag alone. For "  0\r\nSECTION" the newline is at index 4 with
  // a carriage return before it, and the code starts with two spaces, so both flags are set.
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

  // Reaching the end of the text is always an error, since a complete drawing stops at its EOF
  // record. The message names the innermost thing still open.
  bool AtEnd() {
    std::size_t line = reader_.line() + 1;
    if (section_ == SectionKind::kNone) return Fail(line, "expected 0 EOF, found the end of the file");
    if (in_table_) return Fail(line, "expected 0 ENDTAB, found the end of the file");
    if (in_block_) return Fail(line, "expected 0 ENDBLK, found the end of the file");
    return Fail(line, "expected 0 ENDSEC, found the end of the file");
  }

  // Ends the previous record where this one begins, so there are no gaps between records. The
  // returned reference holds only until the next Open, which may move the list.
  Record& Open(RecordKind kind, const Tag& t) {
    if (out_.records.size() >= limit_) too_many_ = t.line;
    out_.records.back().end = static_cast<std::uint32_t>(t.begin);
    Record r;
    r.begin = static_cast<std::uint32_t>(t.begin);
    r.line = static_cast<std::uint32_t>(t.line);
    r.kind = kind;
    // The section is the one current at this moment. Step therefore calls Open before it changes
    // section_: a section end still counts as part of its section, and a section start is
    // corrected when its name arrives.
    r.section = section_;
    r.type_at = static_cast<std::uint32_t>(t.value.data() - text_.data());
    r.type_size = static_cast<std::uint16_t>(std::min<std::size_t>(t.value.size(), 0xFFFF));
    out_.records.push_back(r);
    notes_.Start(out_.records.back(), t.value);
    return out_.records.back();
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
        // The name decides how the following tags are read, so it goes both to the state and to
        // the record opened before it was known.
        if (r.kind == RecordKind::kSectionStart) section_ = r.section = SectionKindOf(t.value);
        return true;
      case RecordNotes::Result::kWantedName:
        return Fail(t.line, "expected group code 2 with the name after 0 " + Type(r) + ", found " + Show(t));
      case RecordNotes::Result::kBadHandle:
        return Fail(t.line + 1, "expected a hexadecimal handle for group code " + std::to_string(t.code) +
                                    ", found \"" + std::string(t.value.substr(0, 40)) + "\"");
    }
    return true;
  }

  // Handles one tag: it either opens a record or goes to the current one. False means that error_
  // is set and the run must stop.
  bool Step(const Tag& t) {
    if (t.code != 0) {
      if (section_ == SectionKind::kHeader && t.code == 9) {
        Open(RecordKind::kHeaderVar, t);
        return true;
      }
      Record& cur = out_.records.back();
      // Between the section's name and its first variable only comments may stand; any other tag
      // would belong to no variable.
      if (section_ == SectionKind::kHeader && cur.kind == RecordKind::kSectionStart &&
          !notes_.want_name && t.code != 999)
        return Fail(t.line, "expected group code 9 with a header variable, found " + Show(t));
      // Outside a section, before the first one or after an ENDSEC, only comments are accepted
      // besides records.
      if (section_ == SectionKind::kNone && !notes_.want_name && t.code != 999)
        return Fail(t.line, "expected group code 0 with SECTION or EOF, found " + Show(t));
      return Inner(t);
    }
    // A new record cannot begin while a section or table start lacks its name.
    if (notes_.want_name)
      return Fail(t.line, "expected group code 2 with the name after 0 " + Type(out_.records.back()) +
                              ", found " + Show(t));
    std::string_view v = t.value;
    if (section_ == SectionKind::kNone) {
      if (v == "SECTION") {
        Open(RecordKind::kSectionStart, t);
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
      // The innermost open part is named first: with a table open, the message asks for ENDTAB and
      // not ENDSEC.
      const char* what = in_table_ ? "0 ENDTAB" : in_block_ ? "0 ENDBLK" : "0 ENDSEC";
      return Fail(t.line, std::string("expected ") + what + " before 0 " + std::string(v));
    }
    if (v == "ENDSEC") {
      if (in_table_) return Fail(t.line, "expected 0 ENDTAB before 0 ENDSEC");
      if (in_block_) return Fail(t.line, "expected 0 ENDBLK before 0 ENDSEC");
      Open(RecordKind::kSectionEnd, t);
      section_ = SectionKind::kNone;
      return true;
    }
    // From here on a section is open and the tag is none of SECTION, EOF and ENDSEC. Tables and
    // blocks each have two states, outside and inside, and neither can be nested in itself.
    switch (section_) {
      case SectionKind::kHeader:
        return Fail(t.line, "expected 0 ENDSEC after the header variables, found 0 \"" +
                                std::string(v) + "\"");
      case SectionKind::kTables:
        if (!in_table_) {
          if (v != "TABLE")
            return Fail(t.line, "expected 0 TABLE or 0 ENDSEC, found 0 \"" + std::string(v) + "\"");
          Open(RecordKind::kTableStart, t);
          in_table_ = true;
          return true;
        }
        if (v == "ENDTAB") {
          Open(RecordKind::kTableEnd, t);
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
          in_block_ = true;
          return true;
        }
        if (v == "ENDBLK") {
          Open(RecordKind::kBlockEnd, t);
          in_block_ = false;
          return true;
        }
        if (v == "BLOCK") return Fail(t.line, "expected 0 ENDBLK before 0 BLOCK");
        // Whatever lies between BLOCK and ENDBLK is an entity of that block, whatever its type.
        Open(RecordKind::kEntity, t);
        return true;
      case SectionKind::kEntities:
        Open(RecordKind::kEntity, t);
        return true;
      case SectionKind::kObjects:
        Open(RecordKind::kObject, t);
        return true;
      // Classes and unknown sections have no structure that is checked; their records are only
      // delimited.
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

// The size is tested first, because the records keep their offsets in 32 bits. On failure the
// error is set and the structure may be partly filled, so it must not be used.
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

// Clears and refills the caller's vector, so a loop over many records can reuse its memory. The
// values are views into the text.
void RecordTags(std::string_view text, const Record& record, std::vector<Tag>& tags) {
  tags.clear();
  // Cut only at the end, not at the start, so that the positions of the tags still count from the
  // beginning of the whole text.
  std::string_view span = text.substr(0, record.end);
  std::size_t start = record.begin;
  if (record.kind == RecordKind::kPrologue && span.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  TagReader reader(span, start, record.line ? record.line : 1, /*validate=*/false);
  Tag t;
  while (reader.Next(t) == TagReader::Status::kTag) tags.push_back(t);
}

}  // namespace cad::dxf

namespace cad::dxf {

// Gives the value of the first 2 after the record's start, or empty text when there is none or the
// record is of another kind. In a BLOCK the name may come after its handle, markers and layer, so
// the search goes on to the end of the record.
std::string_view RecordName(std::string_view text, const Record& record) {
  bool start = record.kind == RecordKind::kSectionStart || record.kind == RecordKind::kTableStart ||
               record.kind == RecordKind::kBlockBegin;
  if (!start) return {};
  TagReader reader(text.substr(0, record.end), record.begin, record.line, /*validate=*/false);
  Tag t;
  if (reader.Next(t) != TagReader::Status::kTag) return {};  // the 0 tag
  while (reader.Next(t) == TagReader::Status::kTag)
    if (t.code == 2) return t.value;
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

}  // namespace cad::dxf
