#pragma once
// Hooks for tests of the registry and of code built on it (the settings
// store): failures that real disks produce rarely, on demand. Not for product
// code.
#include "win/types.h"

namespace sb::win::test {

// The n-th RegSetValueExW from now (1 = the very next one) fails with `error`
// and changes nothing; the writes before and after it behave normally. n = 0
// disarms the hook.
void FailNthRegistryValueWrite(int n, LONG error);

// The next write of a hive file (at RegCloseKey or RegFlushKey) fails with
// `error`; the changes stay pending as after a real write failure. 0 disarms.
void FailNextRegistryFileWrite(LONG error);

// Drops everything this process holds of the registry — open handles,
// in-memory hives, changes not yet written — as if the process had ended
// without closing its keys; the next call reads the hive files afresh.
void ForgetRegistryState();

}  // namespace sb::win::test
