#include "entity_preparer.h"

#include <algorithm>
#include <system_error>

namespace sb::cad::dxf {

namespace {

// Some hundred kilobytes of tags a window: enough that a hand-over costs
// nothing beside it, few enough that the windows in flight stay small beside
// the drawing.
constexpr std::size_t kWindow = 512;

void ApplyText(AcDbText& text, const TextValues& v) {
  (void)text.setNormal(v.normal);
  (void)text.setPosition(v.position);
  (void)text.setAlignmentPoint(v.alignment);
  (void)text.setHeight(v.height);
  (void)text.setRotation(v.rotation);
  (void)text.setWidthFactor(v.width);
  (void)text.setOblique(v.oblique);
  // A mode the format does not define is kept in the tags only (it is no
  // value of the mode's type).
  if (v.horizontal >= AcDb::kTextLeft && v.horizontal <= AcDb::kTextFit)
    (void)text.setHorizontalMode(static_cast<AcDb::TextHorzMode>(v.horizontal));
  if (v.vertical >= AcDb::kTextBase && v.vertical <= AcDb::kTextTop)
    (void)text.setVerticalMode(static_cast<AcDb::TextVertMode>(v.vertical));
  (void)text.mirrorInX(v.mirror_x);
  (void)text.mirrorInY(v.mirror_y);
  (void)text.setTextString(v.text.c_str());
}

template <typename T>
std::unique_ptr<AcDbText> MakeAttributeText(const TextValues& v) {
  auto att = std::make_unique<T>();
  ApplyText(*att, v);
  if (!v.tag.empty()) (void)att->setTag(v.tag.c_str());
  if constexpr (std::is_same_v<T, AcDbAttributeDefinition>) (void)att->setPrompt(v.prompt.c_str());
  (void)att->setInvisible(v.flags & 1);
  (void)att->setConstant(v.flags & 2);
  (void)att->setVerifiable(v.flags & 4);
  (void)att->setPreset(v.flags & 8);
  (void)att->setFieldLength(static_cast<Adesk::UInt16>(v.field_length));
  return att;
}

}  // namespace

EntityType EntityTypeOf(std::string_view type) {
  if (type == "INSERT") return EntityType::kInsert;
  if (type == "ATTRIB") return EntityType::kAttrib;
  if (type == "ATTDEF") return EntityType::kAttdef;
  if (type == "POLYLINE") return EntityType::kPolyline;
  if (type == "VERTEX") return EntityType::kVertex;
  if (type == "SEQEND") return EntityType::kSeqend;
  return EntityType::kOther;
}

void PrepareEntity(std::string_view text, const Record& r, const TextCodec& codec, PreparedEntity& out) {
  out.type = EntityTypeOf(r.type(text));
  out.text.reset();
  RecordTags(text, r, out.tags);
  const ClassSpec* spec = &AnyEntityClass();
  if (out.type == EntityType::kInsert) spec = FindClass("INSERT");
  if (out.type == EntityType::kAttrib) spec = FindClass("ATTRIB");
  if (out.type == EntityType::kAttdef) spec = FindClass("ATTDEF");
  out.map.emplace(*spec, out.tags);
  out.unreadable = out.map->Unreadable();
  if (out.unreadable) return;
  switch (out.type) {
    case EntityType::kInsert:
      out.insert = ReadInsert(*out.map, codec);
      for (const Tag& t : out.tags)
        if (t.code == 100 && t.value == "AcDbMInsertBlock") out.insert.minsert = true;
      break;
    case EntityType::kAttrib: out.text = MakeAttributeText<AcDbAttribute>(ReadText(*out.map, codec)); break;
    case EntityType::kAttdef:
      out.text = MakeAttributeText<AcDbAttributeDefinition>(ReadText(*out.map, codec));
      break;
    default: break;
  }
}

PreparedRun::PreparedRun(std::string_view text, const std::vector<Record>& records, const TextCodec& codec,
                         std::size_t begin, std::size_t end, unsigned threads)
    : text_(text), records_(records), codec_(codec) {
  for (std::size_t at = begin; at < end;) {
    starts_.push_back(at);
    at = std::min(at + kWindow, end);
    while (at < end) {
      EntityType t = EntityTypeOf(records[at].type(text));
      if (t != EntityType::kAttrib && t != EntityType::kVertex && t != EntityType::kSeqend) break;
      ++at;
    }
  }
  std::size_t windows = starts_.size();
  starts_.push_back(end);
  ready_.assign(windows, 0);
  unsigned helpers = threads > 1 && windows > 2 ? std::min<unsigned>(threads - 1, 7) : 0;
  // The binder's window, one being filled by each helper, and one ready
  // ahead.
  slots_.resize(helpers + 2);
  for (unsigned k = 0; k < helpers; ++k) {
    try {
      helpers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {  // no thread to be had: fewer fill the windows
      break;
    }
  }
}

PreparedRun::~PreparedRun() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  returned_.notify_all();
  helpers_.clear();  // joins
}

void PreparedRun::Fill(std::size_t window) {
  Window& slot = SlotOf(window);
  std::size_t n = starts_[window + 1] - starts_[window];
  if (slot.records.size() < n) slot.records.resize(n);
  for (std::size_t k = 0; k < n; ++k) PrepareEntity(text_, records_[starts_[window] + k], codec_, slot.records[k]);
}

// Windows are taken in order, by the helpers and by the binder alike (which
// fills the one it needs itself when no helper has taken it yet); a window
// may be taken once the one that used its slot before is handed back.
void PreparedRun::Work() {
  for (;;) {
    std::size_t w;
    {
      std::unique_lock lock(mutex_);
      returned_.wait(lock, [&] {
        return stopping_ || next_ == ready_.size() || next_ < returned_count_ + slots_.size();
      });
      if (stopping_ || next_ == ready_.size()) return;
      w = next_++;
    }
    Fill(w);
    {
      std::lock_guard lock(mutex_);
      ready_[w] = 1;
    }
    filled_.notify_all();
  }
}

PreparedEntity& PreparedRun::At(std::size_t i) {
  std::size_t w = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
  if (w != current_) {  // the current window is ready: the binder waited for it
    std::unique_lock lock(mutex_);
    if (w > returned_count_) {
      returned_count_ = w;  // every window before w is done with
      returned_.notify_all();
    }
    current_ = w;
    if (next_ == w) {
      ++next_;
      lock.unlock();
      Fill(w);
      lock.lock();
      ready_[w] = 1;
    }
    filled_.wait(lock, [&] { return ready_[w] != 0; });
  }
  return SlotOf(w).records[i - starts_[w]];
}

}  // namespace sb::cad::dxf
