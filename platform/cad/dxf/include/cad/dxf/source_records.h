#pragma once
// The tags an object of a drawing was read from, for what shows the
// drawing: the database does not model lines, arcs, hatches and the like,
// but keeps them as the file stated them.
#include <vector>

#include "cad/dbobject.h"
#include "cad/dxf/tag_reader.h"

class AcDbDatabase;

namespace sb::cad::dxf {

// The object's own record, then the records written with it (a POLYLINE's
// vertices and SEQEND), as tags; empty for an object the file did not hold
// (made since it was read) or a drawing not read from a file. The values
// point into the drawing's text: they stay valid until the drawing is saved
// or closed.
std::vector<std::vector<Tag>> SourceRecords(const AcDbDatabase& db, const AcDbObject& obj);

}  // namespace sb::cad::dxf
