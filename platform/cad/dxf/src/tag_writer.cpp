/*
 * Writes tags as text and rewrites single records with few changes to their bytes. RecordPatch
 * gathers new values and insertions, and AppendTo then emits the record, copying untouched tags
 * from the source text. Indices refer to the original tags, so an insertion does not shift later
 * ones.
 */
#include "cad/dxf/tag_writer.h"

namespace sb::cad::dxf {

void AppendTag(std::string& out, const TagStyle& style, int code, std::string_view value) {
  std::string c = std::to_string(code);
  // Pads to three columns: code 0 is written as "  0", code 10 as " 10".
  if (style.padded_codes && c.size() < 3) out.append(3 - c.size(), ' ');
  out += c;
  out += style.crlf ? "\r\n" : "\n";
  out += value;
  out += style.crlf ? "\r\n" : "\n";
}

void RecordPatch::SetValue(int index, std::string value) {
  if (tags_[index].value == value && (changed_.empty() || !changed_[index])) return;
  if (values_.empty()) {
    values_.resize(tags_.size());
    changed_.assign(tags_.size(), false);
  }
  values_[index] = std::move(value);
  changed_[index] = true;
  touched_ = true;
}

void RecordPatch::Insert(int before, int code, std::string value) {
  // The extra slot takes insertions after the last tag; those at the same index keep their call
  // order.
  if (inserts_.empty()) inserts_.resize(tags_.size() + 1);
  inserts_[before].emplace_back(code, std::move(value));
  touched_ = true;
}

void RecordPatch::AppendTo(std::string& out) const {
  for (std::size_t i = 0; i <= tags_.size(); ++i) {
    if (!inserts_.empty())
      for (const auto& [code, value] : inserts_[i]) AppendTag(out, style_, code, value);
    if (i == tags_.size()) break;
    const Tag& t = tags_[i];
    if (changed_.empty() || !changed_[i]) {
      out.append(text_.substr(t.begin, t.end - t.begin));
      continue;
    }
    // Pointer subtraction requires each tag's value to be a view into text_.
    std::size_t value_begin = static_cast<std::size_t>(t.value.data() - text_.data());
    std::size_t value_end = value_begin + t.value.size();
    out.append(text_.substr(t.begin, value_begin - t.begin));
    out += values_[i];
    std::string_view ending = text_.substr(value_end, t.end - value_end);
    // The last line of a file may lack its line ending; a changed value there
    // still ends its line so that whatever follows starts a line of its own.
    out.append(ending.empty() ? (style_.crlf ? "\r\n" : "\n") : ending);
  }
}

}  // namespace sb::cad::dxf
