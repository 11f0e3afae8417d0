#pragma once
// Streaming XML out of one part of a ZipReader, over libxml2's text reader,
// with the hostile-input rules: no network, no external entities, no DTD at
// all (a package's parts never have one, and refusing it also refuses entity
// expansion bombs), libxml2's default size limits on names and texts. The
// first fault (bad XML, a DTD, a failed read of the zip) ends the walk; the
// message names the part and the line.
#include <optional>
#include <string>
#include <string_view>

#include "sheet/model/status.h"
#include "zip_archive.h"

typedef struct _xmlTextReader* xmlTextReaderPtr;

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
  bool IsStart() const { return type_ == 1; }
  bool IsEnd() const { return type_ == 15 || (type_ == 1 && empty_); }
  // A start tag without content (<x/>): no end node follows it.
  bool IsEmptyElement() const { return empty_; }
  int Depth() const { return depth_; }
  // The element's name without its prefix.
  std::string_view Name() const { return name_; }
  bool IsStart(std::string_view name) const { return IsStart() && name_ == name; }

  // An attribute of the current element by its unprefixed name (or by its
  // name in `ns`), as UTF-8.
  std::optional<std::string> Attr(const char* name) const;
  std::optional<std::string> AttrNs(const char* name, const char* ns) const;
  // Every attribute of the current element, unprefixed name and value, in one
  // pass without copies: the hot path of big sheets.
  template <typename F>
  void ForEachAttr(F&& f) {
    while (NextAttr()) f(attr_name_, attr_value_);
  }
  // The text inside the current element (text and CDATA of all its
  // descendants), leaving the reader on its end; "" for an empty element.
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
  // "in xl/worksheets/sheet1.xml" and the line, for the callers' messages.
  std::wstring Where() const;

  void RecordError(const char* message, int line);

 private:
  bool NextAttr();
  std::string_view attr_name_, attr_value_;
  bool in_attrs_ = false;
  ZipReader& zip_;
  std::string part_;
  xmlTextReaderPtr reader_ = nullptr;
  int type_ = 0;
  int depth_ = 0;
  bool empty_ = false;
  std::string_view name_;
  bool done_ = false;
  std::optional<std::wstring> error_;
};

}  // namespace sb::sheet::xlsx
