// Test build of the module only ("sbond17i.arx"): the product's objects and
// this file. Its "Import" reads every cell on its own, as the unbatched
// import does, so that a test can compare the two drawings.
#include "app/keyword_dispatcher.h"
#include "import/worksheet_import.h"

namespace {

struct Install {
  Install() {
    (void)SetKeywordHandler(L"Import", [] { return ImportFromExcelReading(WorksheetReading::CellByCell); });
  }
} install;

}  // namespace
