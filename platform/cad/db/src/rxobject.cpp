/*
 * Builds the root class descriptor once, when desc() is first called.
 */
#include "cad/rxobject.h"

const AcRxClass* AcRxObject::desc() {
  static const AcRxClass cls(L"AcRxObject", nullptr, L"");
  return &cls;
}
const AcRxClass* AcRxObject::isA() const { return AcRxObject::desc(); }
