// A module for the host session tests of drawing access: commands that run
// the reference selection and collection and print what they give.
//   tdsel       SelectReferences, then the handles added
//   tdcollect   asks for a block name, prints CollectBlockReferences
//   tdclear     empties the selection
#include <string>

#include "cad/acdocman.h"
#include "cad/adslib.h"
#include "cad/dbmain.h"
#include "drawing/block_references.h"
#include "testsupport/command_module.h"

namespace {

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

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return 0x110000; }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                    void* appId) {
  return sb::test::ServeCommandGroup(msg, appId, L"DRAWTEST",
                                   {{L"tdsel", Select}, {L"tdcollect", Collect}, {L"tdclear", Clear}}, false);
}
