#pragma once
// Streaming XML out of one part of a ZipReader, over libxml2's SAX2 push
// parser: the part is fed in chunks as it inflates, and the parser's events
// are handed out one at a time (a pull interface over the push parser), so
// memory stays at one chunk's events whatever the part's size, and no tree
// is built. Hostile-input rules: no network, no external entities, no DTD at
// all (a package's parts never have one, and refusing it also refuses entity
// expansion bombs), libxml2's default size limits on names and texts. The
// first fault (bad XML, a DTD, a failed read of the zip) ends the walk; the
// message names the part and the line.
//
// Every element gives a start and an end node, an empty one (<x/>) too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/model/status.h"
#include "zip_archive.h"

typedef struct _xmlParserCtxt* xmlParserCtxtPtr;

namespace sb::sheet::xlsx {

class XmlReader {
 public:
  // The part must be open in `zip`.
  XmlReader(ZipReader& zip, std::string part);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Moves to the next node; false at the end of the document or at a fault.
  bool Next();
  bool IsStart() const { return type_ == kStart; }
  bool IsEnd() const { return type_ == kEnd; }
  bool IsStart(std::string_view name) const { return type_ == kStart && name_ == name; }
  // Nesting depth: the root element is 0; an end node has its start's depth.
  int Depth() const { return depth_; }
  // The element's name without its prefix.
  std::string_view Name() const { return name_; }

  // An attribute of the current start node by its unprefixed name (or by its
  // name in namespace `ns`), as UTF-8.
  std::optional<std::string> Attr(const char* name) const;
  std::optional<std::string> AttrNs(const char* name, const char* ns) const;
  // Every attribute of the current start node, unprefixed name and value,
  // without copies: the hot path of big sheets.
  template <typename F>
  void ForEachAttr(F&& f) const {
    if (type_ != kStart) return;
    const Event& e = events_[pos_];
    for (std::uint32_t i = 0; i < e.attr_count; ++i) {
      const AttrRef& a = attrs_[e.attr_begin + i];
      f(std::string_view(a.name), std::string_view(arena_).substr(a.value_at, a.value_len));
    }
  }
  // The text inside the current element (the text of all its descendants),
  // leaving the reader on its end.
  std::string ReadText();
  // The text of a rich-text element (a shared string, a comment): the texts
  // of its <t> elements, runs included, phonetic runs (<rPh>) left out.
  std::string ReadRichText();
  // Skips the current element with everything inside.
  void Skip();

  // Refuses the part with a message of the caller's: the walk ends.
  void Fail(std::wstring message);
  // Ok when the document was read to its end without a fault.
  Status status() const;
  // "in xl/worksheets/sheet1.xml at line 7", for the callers' messages.
  std::wstring Where() const;

  // ---- for the parser's callbacks
  void OnStart(const char* name, const char** attributes, int count);
  void OnEnd(const char* name);
  void OnText(const char* text, int len);
  void OnDoctype();
  void OnError(const char* message, int line);

 private:
  static constexpr int kStart = 1, kText = 3, kEnd = 15;
  struct Event {
    int type;
    int depth;
    const char* name;  // interned by the parser for its lifetime
    std::uint32_t attr_begin, attr_count;
    std::uint32_t text_at, text_len;
    int line;
  };
  struct AttrRef {
    const char* name;
    const char* uri;  // null for an attribute without a namespace
    std::uint32_t value_at, value_len;
  };
  void Feed();
  int Line() const;
  std::string_view TextOf(const Event& e) const { return std::string_view(arena_).substr(e.text_at, e.text_len); }

  ZipReader& zip_;
  std::string part_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  std::vector<Event> events_;
  std::vector<AttrRef> attrs_;
  std::string arena_;
  std::size_t pos_ = 0;
  int open_depth_ = 0;
  int type_ = 0;
  int depth_ = 0;
  std::string_view name_;
  bool fed_all_ = false;
  bool done_ = false;
  std::optional<std::wstring> error_;
};

}  // namespace sb::sheet::xlsx
