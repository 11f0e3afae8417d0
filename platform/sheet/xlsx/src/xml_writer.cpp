/*
 * Turns calls for elements, attributes and text into XML that libxml2 buffers and hands on to a
 * PartSink. The wide-string overloads go through EncodeXString to the UTF-8 ones, where libxml2
 * escapes the markup characters. A failing call only sets failed_ and the caller may carry on,
 * since Finish reports it. Finish also frees the writer, after which the other calls do nothing.
 */
#include "xml_writer.h"

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include "xstring.h"

namespace sb::sheet::xlsx {

namespace {
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

int WriteToSink(void* context, const char* buffer, int len) {
  // A refused write becomes -1, which is how libxml2 learns of an output error.
  return static_cast<PartSink*>(context)->Write(buffer, static_cast<std::size_t>(len)) ? len : -1;
}
// The sink belongs to the caller, so freeing the writer must not end its part.
int CloseNothing(void*) { return 0; }
}  // namespace

void XmlWriter::PrepareForThreads() { xmlInitParser(); }

XmlWriter::XmlWriter(PartSink& sink) {
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteToSink, CloseNothing, &sink, nullptr);
  if (out) writer_ = xmlNewTextWriter(out);  // owns `out` from here
  if (!writer_) {
    if (out) xmlOutputBufferClose(out);
    failed_ = true;
    return;
  }
  Check(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", "yes"));
}

XmlWriter::~XmlWriter() {
  // Freeing flushes what is still buffered, so the sink must outlive this object even when Finish
  // was not called.
  if (writer_) xmlFreeTextWriter(writer_);
}

void XmlWriter::Start(const char* name) {
  if (writer_) Check(xmlTextWriterStartElement(writer_, X(name)));
}

void XmlWriter::Attr(const char* name, std::string_view utf8) {
  // The copy supplies the terminating zero that libxml2 needs and a string_view need not have.
  if (writer_) Check(xmlTextWriterWriteAttribute(writer_, X(name), X(std::string(utf8).c_str())));
}

void XmlWriter::Attr(const char* name, std::wstring_view text) { Attr(name, std::string_view(EncodeXString(text))); }

void XmlWriter::Attr(const char* name, std::int64_t number) { Attr(name, std::string_view(std::to_string(number))); }

void XmlWriter::Text(std::wstring_view text) { Text(std::string_view(EncodeXString(text))); }

void XmlWriter::Text(std::string_view utf8) {
  if (writer_) Check(xmlTextWriterWriteString(writer_, X(std::string(utf8).c_str())));
}

void XmlWriter::Raw(std::string_view markup) {
  if (writer_)
    Check(xmlTextWriterWriteRawLen(writer_, reinterpret_cast<const xmlChar*>(markup.data()),
                                   static_cast<int>(markup.size())));
}

void XmlWriter::End() {
  if (writer_) Check(xmlTextWriterEndElement(writer_));
}

Status XmlWriter::Finish() {
  if (writer_) {
    Check(xmlTextWriterEndDocument(writer_));
    Check(xmlTextWriterFlush(writer_));
    xmlFreeTextWriter(writer_);
    writer_ = nullptr;
  }
  if (failed_) return Status::Error(L"writing the XML of a part failed");
  return Status::Ok();
}

}  // namespace sb::sheet::xlsx
