/*
 * Gives back the tags of the source records an object came from, one list per record, or nothing
 * if there are none.
 */
#include "cad/dxf/source_records.h"

#include "source.h"
#include "writer.h"

namespace sb::cad::dxf {

std::vector<std::vector<Tag>> SourceRecords(const AcDbDatabase& db, const AcDbObject& obj) {
  std::vector<std::vector<Tag>> out;
  // A save leaves the records to be settled on first use.
  if (!SettleSource(db)) return out;
  const DrawingSource* src = SourceOf(db);
  ObjectSource s = SourceOf(obj);
  if (!src || s.record == ObjectSource::kNone) return out;
  const auto& records = src->structure.records;
  // Without a `last` the object has just its own record; with record 40 and last 43, four lists
  // come out.
  std::uint32_t last = s.last == ObjectSource::kNone ? s.record : s.last;
  for (std::uint32_t i = s.record; i <= last && i < records.size(); ++i)
    out.push_back(RecordTags(src->text, records[i]));
  return out;
}

}  // namespace sb::cad::dxf
