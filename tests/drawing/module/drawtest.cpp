// A module for the host session tests of drawing access: commands that run
// the reference selection and collection and print what they give.
//   tdsel       SelectReferences, then the handles added
//   tdcollect   asks for a block name, prints CollectBlockReferences
//   tdclear     empties the selection
#include <string>

#include "cad/accmd.h"
#include "cad/acdocman.h"
#include "cad/adslib.h"
#include "cad/dbmain.h"
#include "cad/rxapp.h"
#include "cad/rxregistry.h"
#include "drawing/block_references.h"

namespace {

AcEdCommandStack* Commands() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

void PrintIds(const wchar_t* what, const AcDbObjectIdArray& ids, int from = 0) {
  std::wstring line;
  for (int i = from; i < ids.length(); ++i) line += L" " + ids[i].handle().text();
  acutPrintf(L"DRAWTEST: %s%s\n", what, line.c_str());
}

void Select() {
  int before = SelectedReferenceIds.length();
  int added = SelectReferences();
  acutPrintf(L"DRAWTEST: selected %d\n", added);
  PrintIds(L"ids", SelectedReferenceIds, before);
}

void Collect() {
  ACHAR name[133];
  if (acedGetString(0, L"\nBlock name: ", name) != RTNORM) return;
  PrintIds(L"refs", CollectBlockReferences(name));
}

void Clear() { SelectedReferenceIds.removeAll(); }

struct Command {
  const ACHAR* name;
  void (*fn)();
} const kCommands[] = {{L"tdsel", Select}, {L"tdcollect", Collect}, {L"tdclear", Clear}};

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return 0x110000; }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                    void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      for (const Command& c : kCommands)
        Commands()->addCommand(L"DRAWTEST", c.name, c.name, ACRX_CMD_MODAL, c.fn, nullptr, -1, nullptr,
                               nullptr);
      break;
    case AcRx::kUnloadAppMsg:
      Commands()->removeGroup(L"DRAWTEST");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
