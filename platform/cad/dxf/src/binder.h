#pragma once
#include <optional>

#include "cad/dxf/audit.h"
#include "source.h"

namespace sb::cad::dxf {

// Makes the database objects of a grouped drawing (see binder.cpp). The
// database is empty (made without its default drawing); findings go to audit.
// An error when a value the database holds as a number reads as none; the
// database is then to be dropped.
DxfStatus Bind(DrawingSource& source, AcDbDatabase& db, AuditReport& audit);

}  // namespace sb::cad::dxf
