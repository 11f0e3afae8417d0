#pragma once
// TransferSettings: every choice that shapes an export or an import, as one
// plain record that each operation loads afresh (settings_registry.h) and
// only the options dialog saves.

// The import group: all the import engine is given.
struct ImportParameters {
  int ImportSettings;  // 0 the active worksheet, 1 every worksheet of the active workbook
  bool IgnoreProps;    // attribute values only; position, scale, rotation and layer untouched
  int StartCol;        // first worksheet column read (1-based)
  int StartRow;        // first worksheet row read (1-based); "StartRow" under the Import key

  bool operator==(const ImportParameters&) const = default;
};

struct TransferSettings {
  int WorkbookSettings;   // 0 a new workbook, 1 the active one
  int WorksheetSettings;  // 0 a new worksheet per block name, 1 the active one
  int ExportStartRow;     // "StartRow" under the Export key
  bool AddHeader;
  bool BlockNames;
  bool XCoord;
  bool YCoord;
  bool ZCoord;
  bool OddLine;
  bool Rotation;
  bool LayerNames;
  bool AutoConnect;
  bool IncludeConstant;
  bool Scale;
  bool Sort;
  bool LayoutNames;
  bool NoAutofit;
  bool JTSK;
  bool AsText;
  bool FindNextBlankLine;
  bool ExportAttPrompts;
  bool Selection;
  ImportParameters Import;  // the tail: the four values of the Import key

  void SetDefaults();
  bool operator==(const TransferSettings&) const = default;
};
