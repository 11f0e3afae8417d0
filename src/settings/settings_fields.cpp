/*
 * Builds the two tables that tie each stored name to a getter and a setter for one settings field.
 * The registry and file stores walk them in row order and exchange every field as an int, whatever
 * its real type.
 */
#include "settings/settings_fields.h"

#include <type_traits>

namespace {

// Turns a stored int back into the field's type. For a flag, a stored 2 becomes true, which the
// getter later gives back as 1.
template <typename T>
void Assign(T& field, int value) {
  if constexpr (std::is_same_v<T, bool>)
    field = value != 0;
  else
    field = value;
}

// The member pointer is a template argument, so the lambdas capture nothing and convert to the
// plain function pointers SettingsField holds.
template <auto Member>
constexpr SettingsField Export(const wchar_t* name) {
  return {name, [](const TransferSettings& s) { return static_cast<int>(s.*Member); },
          [](TransferSettings& s, int v) { Assign(s.*Member, v); }};
}

// Reaches one level deeper, into the nested Import parameters, while keeping the same accessor
// signatures, so both tables share one row type.
template <auto Member>
constexpr SettingsField Import(const wchar_t* name) {
  return {name, [](const TransferSettings& s) { return static_cast<int>(s.Import.*Member); },
          [](TransferSettings& s, int v) { Assign(s.Import.*Member, v); }};
}

using S = TransferSettings;
using I = ImportParameters;

// The registry load splits this table at index 3, XCoord, to read "Coords" between the parts. A
// row added or removed above XCoord shifts that split, so the constant there must change with it.
constexpr SettingsField kExport[] = {
    Export<&S::AddHeader>(L"AddHeader"),
    Export<&S::AutoConnect>(L"AutoConnect"),
    Export<&S::BlockNames>(L"BlockNames"),
    Export<&S::XCoord>(L"XCoord"),
    Export<&S::YCoord>(L"YCoord"),
    Export<&S::ZCoord>(L"ZCoord"),
    Export<&S::LayerNames>(L"LayerNames"),
    Export<&S::LayoutNames>(L"LayoutNames"),
    Export<&S::OddLine>(L"OddLine"),
    Export<&S::Rotation>(L"Rotation"),
    Export<&S::Scale>(L"Scale"),
    Export<&S::Sort>(L"Sort"),
    Export<&S::ExportStartRow>(L"StartRow"),
    Export<&S::WorkbookSettings>(L"WorkbookSettings"),
    Export<&S::WorksheetSettings>(L"WorksheetSettings"),
    Export<&S::IncludeConstant>(L"IncludeConstant"),
    Export<&S::JTSK>(L"JTSK"),
    Export<&S::NoAutofit>(L"NoAutofit"),
    Export<&S::AsText>(L"AsText"),
    Export<&S::FindNextBlankLine>(L"FindNextBlankLine"),
    Export<&S::ExportAttPrompts>(L"ExportAttPrompts"),
    Export<&S::Selection>(L"Selection"),
};

// StartRow is a name in both tables; the two values stay apart because each table has its own key
// and section.
constexpr SettingsField kImport[] = {
    Import<&I::ImportSettings>(L"ImportSettings"),
    Import<&I::IgnoreProps>(L"IgnoreProps"),
    Import<&I::StartCol>(L"StartCol"),
    Import<&I::StartRow>(L"StartRow"),
};

}  // namespace

std::span<const SettingsField> ExportFields() { return kExport; }
std::span<const SettingsField> ImportFields() { return kImport; }
