#pragma once
// The export flows that write chosen block names to the spreadsheet.
#include <string>
#include <vector>

#include "export/worksheet_writer.h"
#include "settings/transfer_settings.h"

// What every export shares once the block names are chosen: the live link
// switched off, the spreadsheet attached or started and made visible, the
// workbook chosen and activated, the start row set, and each name exported
// in order (a name twice is exported twice). When the spreadsheet can be
// neither attached nor started, an error box (strings 5 and 10) and false.
// A refused spreadsheet call raises _com_error to the command wrapper.
[[nodiscard]] bool ExportChosenNames(const std::vector<std::wstring>& names, const TransferSettings& settings,
                                     WorksheetWriting writing = WorksheetWriting::Blocks);

// "Export2" and "Export3": block names typed on the command line, all of
// them for an empty answer. False when the block table is unavailable or
// the prompt is cancelled. The live link is as it was before, on every way
// out: a link that was on is switched on again once the names are written.
bool ExportNamedBlocks();
// The same, the rows written as `writing` says.
bool ExportNamedBlocksWriting(WorksheetWriting writing);
