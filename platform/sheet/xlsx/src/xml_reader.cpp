#include "xml_reader.h"

#include <libxml/xmlreader.h>

#include "base/text.h"

namespace sb::sheet::xlsx {

namespace {

int ReadFromZip(void* context, char* buffer, int len) { return static_cast<ZipReader*>(context)->Read(buffer, len); }
int CloseNothing(void*) { return 0; }

void OnError(void* arg, const char* msg, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator) {
  if (severity != XML_PARSER_SEVERITY_ERROR && severity != XML_PARSER_SEVERITY_VALIDITY_ERROR) return;
  static_cast<XmlReader*>(arg)->RecordError(msg, locator ? xmlTextReaderLocatorLineNumber(locator) : 0);
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::optional<std::string> Take(xmlChar* value) {
  if (!value) return std::nullopt;
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

}  // namespace

XmlReader::XmlReader(ZipReader& zip, std::string part) : zip_(zip), part_(std::move(part)) {
  reader_ = xmlReaderForIO(ReadFromZip, CloseNothing, &zip_, part_.c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_COMPACT);
  if (!reader_) {
    error_ = L"cannot read " + FromUtf8(part_) + L": " + (zip_.error().empty() ? L"not XML" : zip_.error());
    return;
  }
  xmlTextReaderSetErrorHandler(reader_, OnError, this);
}

XmlReader::~XmlReader() {
  if (reader_) xmlFreeTextReader(reader_);
}

void XmlReader::RecordError(const char* message, int line) {
  if (error_) return;
  if (!zip_.error().empty()) {
    error_ = zip_.error();
    return;
  }
  std::wstring m = FromUtf8(message ? message : "bad XML");
  while (!m.empty() && (m.back() == L'\n' || m.back() == L' ')) m.pop_back();
  if (line <= 0 && reader_) line = xmlTextReaderGetParserLineNumber(reader_);
  error_ = L"bad XML in " + FromUtf8(part_) + L" at line " + std::to_wstring(line) + L": " + m;
}

bool XmlReader::Next() {
  if (!reader_ || error_ || done_) return false;
  int rc = xmlTextReaderRead(reader_);
  if (rc != 1) {
    if (rc < 0 && !error_) RecordError(nullptr, xmlTextReaderGetParserLineNumber(reader_));
    if (rc == 0) done_ = true;
    type_ = 0;
    return false;
  }
  type_ = xmlTextReaderNodeType(reader_);
  if (type_ == XML_READER_TYPE_DOCUMENT_TYPE) {
    Fail(L"a document type declaration (DTD) is not allowed in " + FromUtf8(part_));
    return false;
  }
  depth_ = xmlTextReaderDepth(reader_);
  empty_ = type_ == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(reader_) == 1;
  const xmlChar* n = xmlTextReaderConstLocalName(reader_);
  name_ = n ? std::string_view(reinterpret_cast<const char*>(n)) : std::string_view();
  return true;
}

std::optional<std::string> XmlReader::Attr(const char* name) const {
  return reader_ ? Take(xmlTextReaderGetAttribute(reader_, X(name))) : std::nullopt;
}

std::optional<std::string> XmlReader::AttrNs(const char* name, const char* ns) const {
  return reader_ ? Take(xmlTextReaderGetAttributeNs(reader_, X(name), X(ns))) : std::nullopt;
}

bool XmlReader::NextAttr() {
  if (!reader_ || type_ != XML_READER_TYPE_ELEMENT) return false;
  int rc = in_attrs_ ? xmlTextReaderMoveToNextAttribute(reader_) : xmlTextReaderMoveToFirstAttribute(reader_);
  if (rc != 1) {
    if (in_attrs_) xmlTextReaderMoveToElement(reader_);
    in_attrs_ = false;
    return false;
  }
  in_attrs_ = true;
  const xmlChar* n = xmlTextReaderConstLocalName(reader_);
  const xmlChar* v = xmlTextReaderConstValue(reader_);
  attr_name_ = n ? reinterpret_cast<const char*>(n) : "";
  attr_value_ = v ? reinterpret_cast<const char*>(v) : "";
  return true;
}

std::string XmlReader::ReadText() {
  std::string out;
  if (!IsStart() || empty_) return out;
  int depth = depth_;
  while (Next()) {
    if (type_ == XML_READER_TYPE_TEXT || type_ == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
        type_ == XML_READER_TYPE_CDATA || type_ == XML_READER_TYPE_WHITESPACE) {
      const xmlChar* v = xmlTextReaderConstValue(reader_);
      if (v) out += reinterpret_cast<const char*>(v);
    } else if (type_ == XML_READER_TYPE_END_ELEMENT && depth_ == depth) {
      break;
    }
  }
  return out;
}

std::string XmlReader::ReadRichText() {
  std::string out;
  if (!IsStart() || empty_) return out;
  int depth = depth_;
  while (Next()) {
    if (type_ == XML_READER_TYPE_END_ELEMENT && depth_ == depth) break;
    if (IsStart("rPh")) Skip();
    else if (IsStart("t")) out += ReadText();
  }
  return out;
}

void XmlReader::Skip() {
  if (!IsStart() || empty_) return;
  int depth = depth_;
  while (Next())
    if (type_ == XML_READER_TYPE_END_ELEMENT && depth_ == depth) break;
}

void XmlReader::Fail(std::wstring message) {
  if (!error_) error_ = std::move(message);
}

Status XmlReader::status() const {
  if (error_) return Status::Error(*error_);
  if (!done_) return Status::Error(L"the XML of " + FromUtf8(part_) + L" ends early");
  return Status::Ok();
}

std::wstring XmlReader::Where() const {
  return L"in " + FromUtf8(part_) + L" at line " +
         std::to_wstring(reader_ ? xmlTextReaderGetParserLineNumber(reader_) : 0);
}

}  // namespace sb::sheet::xlsx
