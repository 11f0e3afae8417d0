#pragma once
// Reading the entities of a run apart from the database: each record's tags,
// where its fields sit, the first value that does not read, and for a
// reference its values, for an attribute or a definition the object itself
// with its own values set (the binder then makes it resident and links its
// layer, style and owner, which needs the database). Nothing here touches
// the database, so a long run is prepared on several processors while the
// binder takes the records in file order.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cad/dbmain.h"
#include "cad/dxf/class_table.h"
#include "cad/dxf/structure.h"
#include "cad/dxf/text_codec.h"
#include "cad/dxf/values.h"

namespace sb::cad::dxf {

enum class EntityType : std::uint8_t { kInsert, kAttrib, kAttdef, kPolyline, kVertex, kSeqend, kOther };

struct PreparedEntity {
  EntityType type = EntityType::kOther;
  std::vector<Tag> tags;
  std::optional<FieldMap> map;    // by the record's class: INSERT, ATTRIB, ATTDEF, or any entity
  const Tag* unreadable = nullptr;  // a value the database holds as a number that reads as none
  InsertValues insert;            // an INSERT's
  std::unique_ptr<AcDbText> text;  // an ATTRIB's or ATTDEF's object, not yet resident
};

EntityType EntityTypeOf(std::string_view type);

// Reads record `r` into `out`, reusing its storage.
void PrepareEntity(std::string_view text, const Record& r, const TextCodec& codec, PreparedEntity& out);

// The records [begin, end) of an entity run, prepared ahead in windows of a
// few thousand records. A window never ends inside a reference's
// attributes or a polyline's vertices, so what the binder holds of one
// record stays while it binds those that follow it.
class PreparedRun {
 public:
  // With `threads` 0 or 1 the binder prepares each window when it first asks
  // for it; otherwise threads - 1 helpers prepare ahead of it.
  PreparedRun(std::string_view text, const std::vector<Record>& records, const TextCodec& codec, std::size_t begin,
              std::size_t end, unsigned threads);
  ~PreparedRun();
  PreparedRun(const PreparedRun&) = delete;
  PreparedRun& operator=(const PreparedRun&) = delete;

  // Record i, begin <= i < end. Asking for a record of a later window hands
  // the earlier windows back; only records of the current window may be
  // asked for again.
  PreparedEntity& At(std::size_t i);

 private:
  struct Window {
    std::vector<PreparedEntity> records;
  };
  void Work();
  void Fill(std::size_t window);
  Window& SlotOf(std::size_t window) { return slots_[window % slots_.size()]; }

  std::string_view text_;
  const std::vector<Record>& records_;
  const TextCodec& codec_;
  std::vector<std::size_t> starts_;  // of the windows, and the run's end
  std::vector<Window> slots_;
  std::size_t current_ = static_cast<std::size_t>(-1);  // the window the binder is in, none at first

  std::mutex mutex_;
  std::condition_variable filled_, returned_;
  std::vector<char> ready_;         // by window
  std::size_t next_ = 0;            // the first window nobody took
  std::size_t returned_count_ = 0;  // windows handed back
  bool stopping_ = false;
  std::vector<std::jthread> helpers_;
};

}  // namespace sb::cad::dxf
