#pragma once
// Streaming XML into a part (of a ZipWriter, or deflated in memory), over
// libxml2's text writer: nothing of a part is held in memory beyond libxml2's
// buffer (and, deflated, its compressed bytes). Texts
// and attribute values are escaped by libxml2 (after the _xHHHH_ encoding of
// xstring.h); Raw is for markup this program generates from digits and
// letters only (cell references, numbers), the hot path of big sheets.
#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/model/status.h"
#include "zip_archive.h"

typedef struct _xmlTextWriter* xmlTextWriterPtr;

namespace sb::sheet::xlsx {

class XmlWriter {
 public:
  // Sets up libxml2's global state once, as it asks before writers are used
  // on more than one thread.
  static void PrepareForThreads();

  // Starts the document (XML declaration, standalone="yes").
  explicit XmlWriter(PartSink& sink);
  ~XmlWriter();
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;

  void Start(const char* name);
  void Attr(const char* name, std::string_view utf8);
  void Attr(const char* name, std::wstring_view text);
  void Attr(const char* name, const char* utf8) { Attr(name, std::string_view(utf8)); }
  void Attr(const char* name, std::int64_t number);
  void Text(std::wstring_view text);
  void Text(std::string_view utf8);
  void Raw(std::string_view markup);
  void End();
  // A start tag, its text and its end.
  void Element(const char* name, std::wstring_view text) {
    Start(name);
    Text(text);
    End();
  }
  // Ends the document and flushes it into the part; the first failure of any
  // call before is reported here.
  Status Finish();

 private:
  void Check(int rc) {
    if (rc < 0) failed_ = true;
  }
  xmlTextWriterPtr writer_ = nullptr;
  bool failed_ = false;
};

}  // namespace sb::sheet::xlsx
