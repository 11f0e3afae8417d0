#pragma once
// The load and unload of a test module that only brings commands: at load it
// stays loaded (unlocked), says whether it is MDI aware, and adds its commands
// as one group, each modal under one name both global and local; at unload
// it removes the group. The module's acrxEntryPoint hands its messages here.
#include <initializer_list>

#include "cad/accmd.h"
#include "cad/rxapp.h"
#include "cad/rxregistry.h"

namespace sb::test {

struct ModuleCommand {
  const ACHAR* name;
  void (*run)();
};

inline AcEdCommandStack* ModuleCommands() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

inline AcRx::AppRetCode ServeCommandGroup(AcRx::AppMsgCode msg, void* appId, const ACHAR* group,
                                          std::initializer_list<ModuleCommand> commands, bool mdiAware) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      if (mdiAware)
        if (auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker")))
          linker->registerAppMDIAware(appId);
      for (const ModuleCommand& c : commands)
        ModuleCommands()->addCommand(group, c.name, c.name, ACRX_CMD_MODAL, c.run, nullptr, -1, nullptr, nullptr);
      break;
    case AcRx::kUnloadAppMsg:
      ModuleCommands()->removeGroup(group);
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

}  // namespace sb::test
