/*
 * Keeps each distinct cell text once and gives cells a number for it, and reads such a list back.
 * The texts lie in a vector in the order of their numbers; beside it a hash table with linear
 * probing finds a text's number. Its size is a power of two, so a mask picks the slot, and it is
 * kept at most half full, so a probe meets an empty slot. Slots hold the number plus one, leaving
 * 0 to mean empty.
 */
#include <algorithm>

#include "base/text.h"
#include "package.h"
#include "xstring.h"

namespace sb::sheet::xlsx {

namespace {
// Leading or trailing blanks (or line breaks) are lost without this marker.
bool NeedsPreserve(std::string_view t) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !t.empty() && (blank(t.front()) || blank(t.back()));
}
}  // namespace

namespace {
std::uint32_t HashText(std::string_view t) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the bytes
  for (char c : t) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}
}  // namespace

// Picks a power of two of at least twice the texts: 100 texts need 200 slots and get 256. It never
// shrinks the table.
void SharedStringTable::Reserve(std::size_t texts) {
  std::size_t slots = 16;
  while (slots < texts * 2) slots *= 2;
  if (slots > slots_.size()) Grow(slots);
}

// The slot count must be a power of two and larger than the number of used slots, or the probing
// would not end. The stored hashes are reused, and no texts are compared because the entries are
// already distinct.
void SharedStringTable::Grow(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots - 1;
  for (const Slot& s : old) {
    if (s.index == 0) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].index != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

// Keeps repeated texts, so that existing numbers stay right: "a", "b", "a" fills three places, and
// a later Add of "a" returns 0. It does not count references.
void SharedStringTable::Seed(const std::vector<std::string>& texts) {
  Reserve(texts.size());
  for (const std::string& text : texts) {
    if ((texts_.size() + 1) * 2 > slots_.size()) Grow(std::max<std::size_t>(16, slots_.size() * 2));
    const std::uint32_t hash = HashText(text);
    const std::size_t mask = slots_.size() - 1;
    texts_.push_back(text);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.index == 0) {
        s = {hash, static_cast<std::uint32_t>(texts_.size())};
        break;
      }
      if (s.hash == hash && texts_[s.index - 1] == text) break;  // the first of repeated texts is the one found
    }
  }
}

// Returns the text's number, counted from 0, and adds the text if it is new. The first text makes
// the vector one long, so its slot holds 1 and the result is 0.
std::uint32_t SharedStringTable::Add(const std::string& text) {
  ++references_;
  if ((texts_.size() + 1) * 2 > slots_.size()) Grow(std::max<std::size_t>(16, slots_.size() * 2));
  const std::uint32_t hash = HashText(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.index == 0) {
      texts_.push_back(text);
      s = {hash, static_cast<std::uint32_t>(texts_.size())};
      return s.index - 1;
    }
    if (s.hash == hash && texts_[s.index - 1] == text) return s.index - 1;
  }
}

void SharedStringTable::Write(XmlWriter& xml) const {
  xml.Start("sst");
  xml.Attr("xmlns", kMainNs);
  // The count is the number of Add calls, repeats included: one text added three times gives count
  // 3 and uniqueCount 1.
  xml.Attr("count", static_cast<std::int64_t>(references_));
  xml.Attr("uniqueCount", static_cast<std::int64_t>(texts_.size()));
  std::string out;
  // Works in batches of 1024 texts and passes the buffer on once it exceeds 64 KiB, so the whole
  // list is not held in memory a second time.
  for (std::size_t i = 0; i < texts_.size(); i += 1024) {
    AppendItems(out, i, std::min(texts_.size(), i + 1024));
    if (out.size() > (1u << 16)) {
      xml.Raw(out);
      out.clear();
    }
  }
  xml.Raw(out);
  xml.End();
}

void SharedStringTable::AppendItems(std::string& out, std::size_t first) const {
  AppendItems(out, first, texts_.size());
}

void SharedStringTable::AppendItems(std::string& out, std::size_t first, std::size_t last) const {
  for (std::size_t i = first; i < last; ++i) {
    std::string_view t = texts_[i];
    out += NeedsPreserve(t) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    AppendXmlTextUtf8(out, t);
    out += "</t></si>";
  }
}

// Cells refer to these texts by position, so each item gets an entry, even an empty one. Going
// over the limit is an error and does not return a shortened list.
Result<std::vector<std::string>> ReadSharedStrings(ZipReader& zip, const std::string& part, ReadBudget& budget) {
  std::vector<std::string> strings;
  if (auto s = zip.OpenPart(part); !s) return s;
  XmlReader xml(zip, part);
  while (xml.Next()) {
    if (!xml.IsStart("si")) continue;
    if (strings.size() >= budget.limits.max_shared_strings) {
      xml.Fail(L"the shared strings of " + FromUtf8(part) + L" exceed the limit of " +
               std::to_wstring(budget.limits.max_shared_strings));
      break;
    }
    strings.push_back(DecodeXStringUtf8(xml.ReadRichText()));
  }
  if (auto s = xml.status(); !s) return s;
  return strings;
}

}  // namespace sb::sheet::xlsx
