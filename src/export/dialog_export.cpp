#include "export/dialog_export.h"

#include <string>
#include <vector>

#include "drawing/block_catalogue.h"
#include "drawing/block_references.h"
#include "export/export_commands.h"
#include "export/link_switch.h"
#include "res/resource_scope.h"
#include "settings/settings_registry.h"
#include "ui/dlg_sel_names.h"

bool RunExport(const TransferSettings& settings) {
  ResourceScope resources;
  BlockCatalogue catalogue;
  if (!BuildBlockCatalogue(catalogue)) return false;

  std::vector<std::wstring> names;
  if (!ChooseBlockNames(catalogue, names)) return false;

  if (!ExportChosenNames(names, settings)) return false;
  // The outcome is not the export's: without a running spreadsheet to
  // follow the link simply stays off.
  if (settings.AutoConnect) (void)ExportLinkSwitch().ConnectLiveLink();
  return true;
}

bool ExportKeyword() {
  // An earlier selection never narrows this export.
  SelectedReferenceIds.removeAll();
  TransferSettings settings;
  LoadTransferSettings(settings);
  if (settings.Selection && SelectReferences() == 0) return false;
  return RunExport(settings);
}

bool SelectionExportKeyword() {
  SelectedReferenceIds.removeAll();
  if (SelectReferences() == 0) return false;
  TransferSettings settings;
  LoadTransferSettings(settings);
  return RunExport(settings);
}
