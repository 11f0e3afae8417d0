#pragma once
// The export's lines on the command line: what it wrote, and why it wrote
// nothing when that is so.
#include <string>
#include <vector>

struct ExportTally {
  std::wstring workbook;
  std::vector<std::wstring> sheets;  // in the order written, each once
  long references = 0;
  long blocks = 0;  // block names of which a reference was written
  bool layerFilterOn = false;
  std::vector<std::wstring> filterLayers;
};

// "Exported 1,204 references of 3 blocks to workbook "Book1", sheets DOOR,
// WINDOW, TITLE." -- or, with nothing written, what kept it all out.
void ReportExport(const ExportTally& tally);
// A name typed for Export2 that no block of the drawing has.
void ReportUnknownBlockName(const std::wstring& name);
// Before starting the spreadsheet, which may take a while.
void ReportStartingSpreadsheet();
