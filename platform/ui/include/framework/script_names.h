#pragma once
// Names a dialog script may use in place of numbers: "~check ByPattern 1"
// for "~check 1031 1", "~menu SelectNone" for "~menu 32775".
//
// The framework itself knows resources only by number. A module that wants
// its scripts readable gives the names of its templates' ids here when it
// attaches its resource module, as it gives the framework the resources
// themselves (framework/resources.h), and takes them back when it detaches. Names
// are kept per resource module and template, since two dialogs may use one
// control id for different things; they are matched ignoring ASCII case,
// as the actions are. A number always means itself.
//
// Threads: any thread may name and look up.
#include <optional>
#include <span>
#include <string_view>

#include "win/windows.h"

namespace sb::ui {

struct ResourceName {
  std::wstring_view name;
  UINT id;
};

// The names of the controls of dialog template `dialog`, and of the
// commands of menu template `menu`, in `resources`. Naming a template again
// replaces its names.
void NameDialogControls(HINSTANCE resources, UINT dialog, std::span<const ResourceName> names);
void NameMenuCommands(HINSTANCE resources, UINT menu, std::span<const ResourceName> names);
// Forgets every name given for `resources`.
void ForgetResourceNames(HINSTANCE resources);

// The id a name stands for in a template, if it was given.
std::optional<UINT> ControlNamed(HINSTANCE resources, UINT dialog, std::wstring_view name);
std::optional<UINT> CommandNamed(HINSTANCE resources, UINT menu, std::wstring_view name);

}  // namespace sb::ui
