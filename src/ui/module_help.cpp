#include "ui/module_help.h"

namespace {

// Handed over by the application object's constructor.
void (*g_show)() = nullptr;

}  // namespace

void SetModuleHelp(void (*show)()) { g_show = show; }

void ShowModuleHelp() {
  if (g_show) g_show();
}
