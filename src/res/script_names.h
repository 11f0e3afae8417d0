#pragma once
// The names dialog scripts may use for the controls and menu commands of the
// resource module's templates: those of ids.h without their "k"
// ("~check ByPattern 1", "~menu SelectNone"). The framework knows only
// numbers; the module gives it these when it attaches its resource module,
// so the framework never reaches into the module for them.
#include <span>

#include "framework/script_names.h"
#include "win/windows.h"

// One template's names.
struct ScriptNamedTemplate {
  enum class Kind { kDialog, kMenu } kind;
  UINT id;
  std::span<const sb::ui::ResourceName> names;
};
// Every template of the resource module with the names of its ids.
std::span<const ScriptNamedTemplate> ScriptNamedTemplates();

// Gives the framework the names of every template in `resources`.
void NameScriptIds(HINSTANCE resources);
// Takes them back, before the resource module goes.
void ForgetScriptIds(HINSTANCE resources);
