/*
 * Turns libxml2's push callbacks into nodes that a caller pulls one by one. Feed hands the parser
 * a chunk, the callbacks append to events_, attrs_ and arena_, and Next steps through events_,
 * clearing all three and feeding again once they are used up. Views of attribute values therefore
 * hold only until the next call of Next. The first fault is kept in error_ and makes Next return
 * false, so callers loop on Next and then ask status() what ended the loop.
 */
#include "xml_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>

#include "base/text.h"

namespace sb::sheet::xlsx {

namespace {

constexpr int kChunk = 1 << 16;

// The parser context itself comes in as ctx, because the constructor passes no user data; its
// _private field leads back to the reader.
XmlReader* Self(void* ctx) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  return static_cast<XmlReader*>(ctxt->_private);
}

void StartElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                  int nb_attributes, int, const xmlChar** attributes) {
  Self(ctx)->OnStart(reinterpret_cast<const char*>(localname), reinterpret_cast<const char**>(attributes),
                     nb_attributes);
}
void EndElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*) {
  Self(ctx)->OnEnd(reinterpret_cast<const char*>(localname));
}
void Characters(void* ctx, const xmlChar* ch, int len) { Self(ctx)->OnText(reinterpret_cast<const char*>(ch), len); }
void InternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  Self(ctx)->OnDoctype();
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}
void StructuredError(void* ctx, xmlErrorPtr error) {
  if (!error || error->level < XML_ERR_ERROR) return;
  Self(ctx)->OnError(error->message, error->line);
}

// Without entity substitution (which stays off: it is what expansion bombs
// need) libxml2 hands an attribute's "&" on as the reference "&#38;", for a
// tree builder to resolve later. Every "&#38;" it hands on stands for "&",
// since a literal "&" of the file arrives as that reference too.
void AppendAttrValue(std::string& out, std::string_view value) {
  constexpr std::string_view kAmp = "&#38;";
  for (std::size_t at = 0;;) {
    std::size_t hit = value.find(kAmp, at);
    if (hit == std::string_view::npos) {
      out.append(value.substr(at));
      return;
    }
    out.append(value.substr(at, hit - at));
    out.push_back('&');
    // The search goes on past the reference and does not look again at the "&" just written: the
    // file's "&amp;#38;" arrives as "&#38;#38;" and becomes "&#38;".
    at = hit + kAmp.size();
  }
}

}  // namespace

XmlReader::XmlReader(ZipReader& zip, std::string part) : zip_(zip), part_(std::move(part)) {
  // Only the callbacks set here run: no entity declarations are taken, no
  // tree is built, nothing outside the part is loaded.
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = StartElement;
  sax.endElementNs = EndElement;
  sax.characters = Characters;
  sax.cdataBlock = Characters;
  sax.ignorableWhitespace = Characters;
  sax.internalSubset = InternalSubset;
  sax.serror = StructuredError;
  // No data is passed yet, so no element callback can run before _private is set.
  ctxt_ = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, part_.c_str());
  if (!ctxt_) {
    error_ = L"cannot read " + FromUtf8(part_) + L": out of memory";
    return;
  }
  ctxt_->_private = this;
  xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET);
}

XmlReader::~XmlReader() {
  if (ctxt_) {
    // xmlFreeParserCtxt does not free the document, so that is done first.
    if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
    xmlFreeParserCtxt(ctxt_);
  }
}

// ---- parser callbacks

int XmlReader::Line() const { return ctxt_ && ctxt_->input ? ctxt_->input->line : 0; }

void XmlReader::OnStart(const char* name, const char** attributes, int count) {
  Event e{kStart, open_depth_++, name, static_cast<std::uint32_t>(attrs_.size()),
          static_cast<std::uint32_t>(count), 0, 0, Line()};
  for (int i = 0; i < count; ++i) {
    const char** a = attributes + 5 * i;  // localname, prefix, URI, value, end
    const auto at = static_cast<std::uint32_t>(arena_.size());
    // The value is not null-terminated and lies in the parser's own memory, so it is copied.
    // Offsets are kept instead of pointers because arena_ may move as it grows.
    AppendAttrValue(arena_, std::string_view(a[3], static_cast<std::size_t>(a[4] - a[3])));
    attrs_.push_back(AttrRef{a[0], a[2], at, static_cast<std::uint32_t>(arena_.size() - at)});
  }
  events_.push_back(e);
}

void XmlReader::OnEnd(const char* name) { events_.push_back(Event{kEnd, --open_depth_, name, 0, 0, 0, 0, Line()}); }

// Pieces are joined only within one batch of events: "a&amp;b" may come in three calls and give
// one node, while a text cut by the end of a chunk can give two. ReadText puts those together.
void XmlReader::OnText(const char* text, int len) {
  // Neighbouring pieces of one text become one node.
  if (!events_.empty() && events_.back().type == kText &&
      events_.back().text_at + events_.back().text_len == arena_.size()) {
    events_.back().text_len += static_cast<std::uint32_t>(len);
  } else {
    events_.push_back(Event{kText, open_depth_, "", 0, 0, static_cast<std::uint32_t>(arena_.size()),
                            static_cast<std::uint32_t>(len), Line()});
  }
  arena_.append(text, static_cast<std::size_t>(len));
}

void XmlReader::OnDoctype() { Fail(L"a document type declaration (DTD) is not allowed in " + FromUtf8(part_)); }

void XmlReader::OnError(const char* message, int line) {
  if (error_) return;
  // A fault of the zip is reported in place of the XML error it leads to.
  if (!zip_.error().empty()) {
    error_ = zip_.error();
    return;
  }
  std::wstring m = FromUtf8(message ? message : "bad XML");
  while (!m.empty() && (m.back() == L'\n' || m.back() == L' ')) m.pop_back();
  error_ = L"bad XML in " + FromUtf8(part_) + L" at line " + std::to_wstring(line) + L": " + m;
}

// ---- the pull side

void XmlReader::Feed() {
  char buffer[kChunk];
  // A count of 0 is the end of the part and sets the parser's terminate flag below, so a document
  // cut short is reported as an error. A negative count is a failed read.
  int n = zip_.Read(buffer, kChunk);
  if (n < 0) {
    Fail(zip_.error());
    fed_all_ = true;
    return;
  }
  if (xmlParseChunk(ctxt_, buffer, n, n == 0 ? 1 : 0) != 0 && !error_)
    OnError("the XML is not well formed", ctxt_->input ? ctxt_->input->line : 0);
  if (n == 0) fed_all_ = true;
}

bool XmlReader::Next() {
  if (!ctxt_ || error_ || done_) return false;
  if (++pos_ >= events_.size()) {
    events_.clear();
    attrs_.clear();
    arena_.clear();
    // A chunk may end inside a long tag and give no event, so feeding goes on until one comes.
    pos_ = 0;
    while (events_.empty() && !fed_all_ && !error_) Feed();
    // Events recorded in this batch ahead of the fault are dropped.
    if (error_) return false;
    if (events_.empty()) {
      done_ = true;
      type_ = 0;
      return false;
    }
  }
  const Event& e = events_[pos_];
  type_ = e.type;
  depth_ = e.depth;
  name_ = e.name;
  return true;
}

std::optional<std::string> XmlReader::Attr(const char* name) const {
  std::optional<std::string> out;
  ForEachAttr([&](std::string_view n, std::string_view v) {
    // The prefix is not looked at, so of id and r:id the first one written wins; AttrNs tells them
    // apart.
    if (!out && n == name) out = std::string(v);
  });
  return out;
}

std::optional<std::string> XmlReader::AttrNs(const char* name, const char* ns) const {
  if (type_ != kStart) return std::nullopt;
  const Event& e = events_[pos_];
  for (std::uint32_t i = 0; i < e.attr_count; ++i) {
    const AttrRef& a = attrs_[e.attr_begin + i];
    if (a.uri && std::strcmp(a.name, name) == 0 && std::strcmp(a.uri, ns) == 0)
      return std::string(arena_, a.value_at, a.value_len);
  }
  return std::nullopt;
}

std::string XmlReader::ReadText() {
  std::string out;
  if (!IsStart()) return out;
  int depth = depth_;
  while (Next()) {
    if (type_ == kText) out += TextOf(events_[pos_]);
    else if (type_ == kEnd && depth_ == depth) break;
  }
  return out;
}

std::string XmlReader::ReadRichText() {
  std::string out;
  if (!IsStart()) return out;
  int depth = depth_;
  while (Next()) {
    if (type_ == kEnd && depth_ == depth) break;
    // Skip and ReadText stop on the end of their own element, deeper than the starting depth, so
    // the loop goes on with the next run.
    if (IsStart("rPh")) Skip();
    else if (IsStart("t")) out += ReadText();
  }
  return out;
}

void XmlReader::Skip() {
  if (!IsStart()) return;
  int depth = depth_;
  while (Next())
    if (type_ == kEnd && depth_ == depth) break;
}

void XmlReader::Fail(std::wstring message) {
  if (!error_) error_ = std::move(message);
  if (ctxt_) xmlStopParser(ctxt_);
}

Status XmlReader::status() const {
  if (error_) return Status::Error(*error_);
  // Asked before Next has reached the end, this is an error too, so status() belongs after the
  // loop.
  if (!done_) return Status::Error(L"the XML of " + FromUtf8(part_) + L" ends early");
  return Status::Ok();
}

std::wstring XmlReader::Where() const {
  // The parser has usually read ahead of the current node, so the line recorded with the node is
  // preferred to the parser's own.
  int line = pos_ < events_.size() ? events_[pos_].line : Line();
  return L"in " + FromUtf8(part_) + L" at line " + std::to_wstring(line);
}

}  // namespace sb::sheet::xlsx
