#pragma once
#include "cad/dxf/audit.h"
#include "source.h"

namespace cad::dxf {

// Makes the database objects of a grouped drawing (see binder.cpp). The
// database is empty (made without its default drawing); findings go to audit.
void Bind(DrawingSource& source, AcDbDatabase& db, AuditReport& audit);

}  // namespace cad::dxf
