// A test module loaded beside the product module: its command ERASEFIRST
// erases the first reference the block table lists for a block name, so that
// an export meets an erased reference at the head of its list.
#include "cad/adslib.h"
#include "cad/dbblock.h"
#include "cad/dbmain.h"
#include "testsupport/command_module.h"

namespace {

// Prints what it did, or why it did nothing; the test reads it.
void EraseFirst() {
  ACHAR name[133] = {};
  if (acedGetString(1, L"\nBlock name: ", name) != RTNORM) return;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
  AcDbBlockTableRecord* block = nullptr;
  Acad::ErrorStatus es = table->getAt(name, block, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) {
    acutPrintf(L"ERASEFIRST: no block %s\n", name);
    return;
  }
  AcDbObjectIdArray ids;
  es = block->getBlockReferenceIds(ids, true, false);
  block->close();
  if (es != Acad::eOk || ids.length() == 0) {
    acutPrintf(L"ERASEFIRST: no reference of %s\n", name);
    return;
  }
  AcDbObject* first = nullptr;
  if (acdbOpenObject(first, ids[0], AcDb::kForWrite) != Acad::eOk) return;
  es = first->erase();
  first->close();
  acutPrintf(L"ERASEFIRST: erased=%d listed=%d\n", es == Acad::eOk ? 1 : 0, ids.length());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return 0x110000; }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                    void* appId) {
  return sb::test::ServeCommandGroup(msg, appId, L"ERASETEST", {{L"ERASEFIRST", EraseFirst}}, true);
}
