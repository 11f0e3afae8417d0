#pragma once
// Test modules write what happens to them, one word a line, to the file named
// by SB_TEST_MODULE_LOG, so a test sees attach and detach calls even after
// the module is gone.
#include <cstdio>
#include <cstdlib>

inline void ModuleLog(const char* module, const char* what) {
  const char* file = std::getenv("SB_TEST_MODULE_LOG");
  if (!file) return;
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s %s\n", module, what);
    std::fclose(f);
  }
}
