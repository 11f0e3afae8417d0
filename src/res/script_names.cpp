/*
 * Pairs the numeric ids of dialog controls and menu commands with the names scripts use, one table
 * per template. A master table ties each of those tables to its template's id and kind, and
 * registration walks it to hand every entry to the framework. The tables are compile-time
 * constants, so nothing has to be built before the first call. Registration and removal both work
 * on a module handle, and removal needs no template ids.
 */
#include "res/script_names.h"

#include <string_view>

#include "res/ids.h"

namespace {

using sb::ui::ResourceName;

// A constant of ids.h and its name in scripts, spelt once: kByPattern is
// "ByPattern".
#define SB_NAMED(space, constant) \
  { std::wstring_view(L## #constant).substr(1), static_cast<UINT>(ids::space::constant) }

// The macro turns the constant's spelling into the script name and drops its first character:
// kResetButton becomes "ResetButton". Renaming a constant therefore renames it for scripts too.
constexpr ResourceName kOptionsDialog[] = {
    SB_NAMED(options_dialog, kSettingsButton),
    SB_NAMED(options_dialog, kResetButton),
    SB_NAMED(options_dialog, kTabControl),
};
// These ids share a namespace with the dialog's controls but belong to a menu, so they have a
// table of their own.
constexpr ResourceName kSettingsMenu[] = {
    SB_NAMED(options_dialog, kReadSettings),
    SB_NAMED(options_dialog, kWriteSettings),
};
constexpr ResourceName kExportPage[] = {
    SB_NAMED(export_page, kNewWorkbook),
    SB_NAMED(export_page, kActiveWorkbook),
    SB_NAMED(export_page, kNewWorksheet),
    SB_NAMED(export_page, kActiveWorksheet),
    SB_NAMED(export_page, kStartRow),
    SB_NAMED(export_page, kStartRowSpin),
    SB_NAMED(export_page, kXCoord),
    SB_NAMED(export_page, kYCoord),
    SB_NAMED(export_page, kZCoord),
    SB_NAMED(export_page, kScale),
    SB_NAMED(export_page, kRotation),
    SB_NAMED(export_page, kLayerNames),
    SB_NAMED(export_page, kAddHeader),
    SB_NAMED(export_page, kBlockNames),
    SB_NAMED(export_page, kLayoutNames),
    SB_NAMED(export_page, kJTSK),
    SB_NAMED(export_page, kFindNextBlankLine),
    SB_NAMED(export_page, kAutoConnect),
    SB_NAMED(export_page, kIncludeConstant),
    SB_NAMED(export_page, kSort),
    SB_NAMED(export_page, kOddLine),
    SB_NAMED(export_page, kNoAutofit),
    SB_NAMED(export_page, kAsText),
    SB_NAMED(export_page, kExportAttPrompts),
    SB_NAMED(export_page, kSelection),
};
// StartRow, StartRowSpin and ActiveWorksheet occur on the export page as well. Each table is
// registered under its own template id, which tells the two uses apart.
constexpr ResourceName kImportPage[] = {
    SB_NAMED(import_page, kActiveWorksheet), SB_NAMED(import_page, kAllWorksheets), SB_NAMED(import_page, kIgnoreProps),
    SB_NAMED(import_page, kStartCol),        SB_NAMED(import_page, kStartColSpin),  SB_NAMED(import_page, kStartRow),
    SB_NAMED(import_page, kStartRowSpin),
};
constexpr ResourceName kAboutPage[] = {
    SB_NAMED(about_page, kDescription),
    SB_NAMED(about_page, kLink),
    SB_NAMED(about_page, kVersion),
};
constexpr ResourceName kNamesDialog[] = {
    SB_NAMED(names_dialog, kNamesList),
};
constexpr ResourceName kNamesMenu[] = {
    SB_NAMED(names_dialog, kSelectAll),  SB_NAMED(names_dialog, kInvertSelection),
    SB_NAMED(names_dialog, kSelectNone), SB_NAMED(names_dialog, kAllButFocused),
    SB_NAMED(names_dialog, kAllBlocks),  SB_NAMED(names_dialog, kAttributedOnly),
    SB_NAMED(names_dialog, kFilter),
};
constexpr ResourceName kFilterDialog[] = {
    SB_NAMED(filter_dialog, kLayerList),   SB_NAMED(filter_dialog, kByLayers),  SB_NAMED(filter_dialog, kByPattern),
    SB_NAMED(filter_dialog, kPatternEdit), SB_NAMED(filter_dialog, kSelection),
};

#undef SB_NAMED

using Kind = ScriptNamedTemplate::Kind;
// Each row holds a span over one of the arrays above, so an entry added to an array is picked up
// without a change here. A new template needs its own row, with the kind that matches its
// resource.
constexpr ScriptNamedTemplate kTemplates[] = {
    {Kind::kDialog, ids::options_dialog::kTemplate, kOptionsDialog},
    {Kind::kMenu, ids::options_dialog::kSettingsMenu, kSettingsMenu},
    {Kind::kDialog, ids::export_page::kTemplate, kExportPage},
    {Kind::kDialog, ids::import_page::kTemplate, kImportPage},
    {Kind::kDialog, ids::about_page::kTemplate, kAboutPage},
    {Kind::kDialog, ids::names_dialog::kTemplate, kNamesDialog},
    {Kind::kMenu, ids::names_dialog::kContextMenu, kNamesMenu},
    {Kind::kDialog, ids::filter_dialog::kTemplate, kFilterDialog},
};

}  // namespace

// The span views a static array and stays valid for the life of the module.
std::span<const ScriptNamedTemplate> ScriptNamedTemplates() {
  return kTemplates;
}

void NameScriptIds(HINSTANCE resources) {
  for (const ScriptNamedTemplate& t : kTemplates) {
    // Dialogs and menus are different resource types, so the kind decides which framework call
    // receives the id.
    if (t.kind == Kind::kDialog)
      sb::ui::NameDialogControls(resources, t.id, t.names);
    else
      sb::ui::NameMenuCommands(resources, t.id, t.names);
  }
}

// Takes the handle given to NameScriptIds; one call covers all the templates.
void ForgetScriptIds(HINSTANCE resources) {
  sb::ui::ForgetResourceNames(resources);
}
