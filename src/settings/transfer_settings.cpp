#include "settings/transfer_settings.h"

void TransferSettings::SetDefaults() {
  WorkbookSettings = 0;
  WorksheetSettings = 0;
  ExportStartRow = 1;
  AddHeader = false;
  BlockNames = true;
  XCoord = true;
  YCoord = true;
  ZCoord = true;
  OddLine = false;
  Rotation = true;
  LayerNames = true;
  AutoConnect = false;
  // Off: a constant attribute never appears on a reference, so by default
  // the worksheet shows what the references themselves carry, and an import
  // of its columns has nothing it could not write back.
  IncludeConstant = false;
  Scale = true;
  Sort = false;
  LayoutNames = false;
  NoAutofit = false;
  JTSK = false;
  AsText = true;
  FindNextBlankLine = false;
  ExportAttPrompts = false;
  Selection = false;
  Import.ImportSettings = 0;
  Import.IgnoreProps = true;
  Import.StartCol = 1;
  Import.StartRow = 2;
}
