/*
 * Registers each table entry with the host under its index, then uses the index that
 * acedGetFunCode returns to find the handler when LISP calls.
 */
#include "app/lisp_imp.h"

#include "app/host/host_api.h"
#include "app/menu_loader.h"

const LispFunction kLispFunctions[] = {
    {L"C:init_sbond", &LoadSbondMenu, false},
};
const int kLispFunctionCount = static_cast<int>(sizeof(kLispFunctions) / sizeof(kLispFunctions[0]));

int CLispImp::DefineFunctions() {
  for (int i = 0; i < kLispFunctionCount; ++i) {
    if (acedDefun(kLispFunctions[i].LispName, i) != RTNORM) return RTERROR;
    // Entries without DirectCall skip this registration and are reached through InvokeFunction, as
    // the table's single entry is.
    if (kLispFunctions[i].DirectCall && acedRegFunc(kLispFunctions[i].Handler, i) != RTNORM) return RTERROR;
  }
  return 1;
}

int CLispImp::UndefineFunctions() {
  for (int i = 0; i < kLispFunctionCount; ++i) (void)acedUndef(kLispFunctions[i].LispName, i);
  return RTNORM;
}

int CLispImp::InvokeFunction() {
  int code = acedGetFunCode();
  if (code >= 0 && code < kLispFunctionCount) return kLispFunctions[code].Handler();
  acdbFail(L"Received nonexistent function code.");
  return RTERROR;
}
