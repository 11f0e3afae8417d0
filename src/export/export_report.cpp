/*
 * Builds the export's command-line sentences from a finished tally or a typed name and hands each
 * to ReportLine, keeping nothing between calls.
 */
#include "export/export_report.h"

#include "report/command_line_report.h"

void ReportExport(const ExportTally& tally) {
  if (tally.references == 0) {
    // An enabled layer filter is given as the reason, with its layers listed; an empty list reads
    // "no layer".
    std::wstring why = tally.layerFilterOn
                           ? L" the layer filter set in the block-name dialog keeps only references on " +
                                 (tally.filterLayers.empty() ? std::wstring(L"no layer")
                                                             : L"the layers " + JoinedNames(tally.filterLayers)) +
                                 L" (its dialog's \"Filter by layers\" turns it off)."
                           : std::wstring(L" no reference of the chosen blocks passed.");
    ReportLine(L"Exported no references to workbook \"" + tally.workbook + L"\":" + why);
    return;
  }
  // The sheet count picks the noun: one entry gives "sheet DOOR", two give "sheets" before the
  // joined names.
  ReportLine(L"Exported " + Counted(tally.references, L"reference", L"references") + L" of " +
             Counted(tally.blocks, L"block", L"blocks") + L" to workbook \"" + tally.workbook + L"\", " +
             (tally.sheets.size() == 1 ? L"sheet " : L"sheets ") + JoinedNames(tally.sheets) + L".");
}

void ReportUnknownBlockName(const std::wstring& name) {
  ReportLine(L"No block named \"" + name + L"\" in this drawing; it is not exported.");
}

void ReportStartingSpreadsheet() { ReportLine(L"Starting the spreadsheet application..."); }
