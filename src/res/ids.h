#pragma once
// The numbers of the resource module (res/sbond17res.sbrc, res/dialogs,
// res/menus) by name, once for the module and its tests: its strings, and
// each template with its controls and menu commands. Dialog scripts know
// the controls and commands by these names too, without the "k"
// (res/script_names.cpp).
#include "win/windows.h"

namespace ids {

// Strings of the resource module.
namespace strings {
inline constexpr UINT kAboutLinkText = 1;
inline constexpr UINT kAboutLinkTarget = 2;
inline constexpr UINT kLiveLinkCaption = 4;
inline constexpr UINT kProblem = 5;          // "Sheetbond met a problem."
inline constexpr UINT kUnexpectedError = 6;  // the command wrapper's text
inline constexpr UINT kKeywordList = 7;
inline constexpr UINT kKeywordPrompt = 8;
inline constexpr UINT kNamesPrompt = 9;
inline constexpr UINT kNoSpreadsheet = 10;
// The header row: each column's title, then the key its comment carries.
inline constexpr UINT kBlockNameHeader = 12;
inline constexpr UINT kXHeader = 13, kXKey = 14;
inline constexpr UINT kYHeader = 15, kYKey = 16;
inline constexpr UINT kZHeader = 17, kZKey = 18;
inline constexpr UINT kRotationHeader = 19, kRotationKey = 20;
inline constexpr UINT kScaleXHeader = 21, kScaleXKey = 22;
inline constexpr UINT kScaleYHeader = 23, kScaleYKey = 24;
inline constexpr UINT kScaleZHeader = 25, kScaleZKey = 26;
inline constexpr UINT kLayerHeader = 27, kLayerKey = 28;
inline constexpr UINT kLayoutHeader = 29, kLayoutKey = 30;
// The options dialog.
inline constexpr UINT kResetCaption = 31;
inline constexpr UINT kResetText = 35;
inline constexpr UINT kExportTab = 36;
inline constexpr UINT kImportTab = 37;
inline constexpr UINT kAboutTab = 38;
inline constexpr UINT kCoordinatesCaption = 39;
inline constexpr UINT kCoordinatesText = 40;
inline constexpr UINT kSettingsFileFilter = 41;
inline constexpr UINT kSettingsFileName = 42;
inline constexpr UINT kSettingsFileExtension = 43;
inline constexpr UINT kOptionsTitle = 53;
inline constexpr UINT kAboutDescription = 54;
// The live link's notes, and the import's refusal of another drawing's rows.
inline constexpr UINT kLinkLost = 80;
inline constexpr UINT kLinkBack = 81;
inline constexpr UINT kRowsOfAnotherDrawing = 82;
}  // namespace strings

// Dialog 1001, the options dialog, and its settings button's menu 1006.
namespace options_dialog {
inline constexpr UINT kTemplate = 1001;
inline constexpr int kSettingsButton = 3;
inline constexpr int kResetButton = 4;
inline constexpr int kTabControl = 1012;
inline constexpr UINT kSettingsMenu = 1006;
inline constexpr UINT kReadSettings = 32771;
inline constexpr UINT kWriteSettings = 32772;
}  // namespace options_dialog

// Dialog 132, the options' Export page.
namespace export_page {
inline constexpr UINT kTemplate = 132;
inline constexpr int kNewWorkbook = 1000;  // first of the workbook radio group
inline constexpr int kActiveWorkbook = 1001;
inline constexpr int kNewWorksheet = 1003;
inline constexpr int kActiveWorksheet = 1004;
inline constexpr int kStartRow = 1005;
inline constexpr int kStartRowSpin = 1007;
inline constexpr int kXCoord = 1006;
inline constexpr int kYCoord = 1013;
inline constexpr int kZCoord = 1014;
inline constexpr int kScale = 1008;
inline constexpr int kRotation = 1009;
inline constexpr int kLayerNames = 1010;
inline constexpr int kAddHeader = 1011;
inline constexpr int kBlockNames = 1012;
inline constexpr int kLayoutNames = 1015;
inline constexpr int kJTSK = 1016;
inline constexpr int kFindNextBlankLine = 1017;
inline constexpr int kAutoConnect = 1020;
inline constexpr int kIncludeConstant = 1021;
inline constexpr int kSort = 1022;
inline constexpr int kOddLine = 1023;
inline constexpr int kNoAutofit = 1024;
inline constexpr int kAsText = 1025;
inline constexpr int kExportAttPrompts = 1027;
inline constexpr int kSelection = 1033;
}  // namespace export_page

// Dialog 1002, the options' Import page.
namespace import_page {
inline constexpr UINT kTemplate = 1002;
inline constexpr int kActiveWorksheet = 1013;  // first of the worksheets radio group
inline constexpr int kAllWorksheets = 1014;
inline constexpr int kIgnoreProps = 1015;
inline constexpr int kStartCol = 1006;
inline constexpr int kStartColSpin = 1008;
inline constexpr int kStartRow = 1005;
inline constexpr int kStartRowSpin = 1016;
}  // namespace import_page

// Dialog 1003, the options' About page.
namespace about_page {
inline constexpr UINT kTemplate = 1003;
inline constexpr int kDescription = 1028;
inline constexpr int kLink = 1018;
inline constexpr int kVersion = 1022;
}  // namespace about_page

// Dialog 131, the block names, and its list's context menu 1009.
namespace names_dialog {
inline constexpr UINT kTemplate = 131;
inline constexpr int kNamesList = 1005;
inline constexpr UINT kContextMenu = 1009;
inline constexpr UINT kFilter = 1011;  // the menu's command that opens dialog 9
inline constexpr UINT kSelectAll = 32773;
inline constexpr UINT kInvertSelection = 32774;
inline constexpr UINT kSelectNone = 32775;
inline constexpr UINT kAllButFocused = 32776;
inline constexpr UINT kAllBlocks = 32777;
inline constexpr UINT kAttributedOnly = 32778;
}  // namespace names_dialog

// Dialog 9, the references' filter.
namespace filter_dialog {
inline constexpr UINT kTemplate = 9;
inline constexpr int kLayerList = 1005;
inline constexpr int kByLayers = 1030;
inline constexpr int kByPattern = 1031;
inline constexpr int kPatternEdit = 1032;
inline constexpr int kSelection = 1033;
}  // namespace filter_dialog

}  // namespace ids
