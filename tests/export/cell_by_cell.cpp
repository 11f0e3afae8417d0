// The test build of the module that writes every row one cell at a time, to
// hold its worksheets against those of the product module.
#include "export/worksheet_writer.h"

namespace {
const bool kCellByCell = (ExportWritesCellByCell = true);
}  // namespace
