// The test build of the module whose "Export2" and "Export3" write every row
// one cell at a time, to hold its worksheets against those of the product
// module.
#include "app/keyword_dispatcher.h"
#include "export/export_commands.h"

namespace {

struct Install {
  Install() {
    for (const wchar_t* keyword : {L"Export2", L"Export3"})
      (void)SetKeywordHandler(keyword, [] { return ExportNamedBlocksWriting(WorksheetWriting::CellByCell); });
  }
} install;

}  // namespace
