/*
 * Reads and writes integer host variables through a local result buffer.
 */
#include "app/system_vars.h"

#include "app/host/host_api.h"

int GetIntVar(const wchar_t* name) {
  resbuf rb;
  if (acedGetVar(name, &rb) != RTNORM) return 0;
  // Short and long values sit in different members of resval, so restype picks the one to read.
  return rb.restype == RTSHORT ? rb.resval.rint : static_cast<int>(rb.resval.rlong);
}

void SetShortVar(const wchar_t* name, int value) {
  resbuf rb;
  rb.restype = RTSHORT;
  rb.resval.rint = static_cast<short>(value);
  (void)acedSetVar(name, &rb);
}
