#pragma once
// The exports whose block names are chosen in the block-name dialog:
// "Export" and "Selection+export".
#include "settings/transfer_settings.h"

// The flow of both, with the settings the caller loaded: the block
// catalogue, the block-name dialog, then the export of the chosen names
// (live link off, spreadsheet attached or started, workbook and start row
// prepared, ExportChosenNames). With AutoConnect on, the live link is
// switched on again once the export has finished. False when the block
// table is unavailable, the dialog is cancelled or the spreadsheet cannot
// be reached; a refused spreadsheet call raises _com_error to the command
// wrapper, leaving the live link off.
[[nodiscard]] bool RunExport(const TransferSettings& settings);

// "Export" (also Enter at the keyword prompt): the person selects the
// references only when the Selection setting is on. False when that
// selection is empty.
bool ExportKeyword();

// "Selection+export": the references are always selected (the pick-first
// selection when there is one, without asking). False when nothing is
// selected.
bool SelectionExportKeyword();
