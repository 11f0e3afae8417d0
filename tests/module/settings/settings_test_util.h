#pragma once
// A record with every field away from its default, so a test sees which
// fields a store changed and which it left alone.
#include "settings/transfer_settings.h"

inline TransferSettings NonDefaultSettings() {
  TransferSettings s;
  s.SetDefaults();
  s.WorkbookSettings = 1;
  s.WorksheetSettings = 1;
  s.ExportStartRow = 17;
  s.AddHeader = !s.AddHeader;
  s.BlockNames = !s.BlockNames;
  s.XCoord = !s.XCoord;
  s.YCoord = !s.YCoord;
  s.ZCoord = !s.ZCoord;
  s.OddLine = !s.OddLine;
  s.Rotation = !s.Rotation;
  s.LayerNames = !s.LayerNames;
  s.AutoConnect = !s.AutoConnect;
  s.IncludeConstant = !s.IncludeConstant;
  s.Scale = !s.Scale;
  s.Sort = !s.Sort;
  s.LayoutNames = !s.LayoutNames;
  s.NoAutofit = !s.NoAutofit;
  s.JTSK = !s.JTSK;
  s.AsText = !s.AsText;
  s.FindNextBlankLine = !s.FindNextBlankLine;
  s.ExportAttPrompts = !s.ExportAttPrompts;
  s.Selection = !s.Selection;
  s.Import.ImportSettings = 1;
  s.Import.IgnoreProps = !s.Import.IgnoreProps;
  s.Import.StartCol = 4;
  s.Import.StartRow = 9;
  return s;
}

inline TransferSettings DefaultSettings() {
  TransferSettings s;
  s.SetDefaults();
  return s;
}
