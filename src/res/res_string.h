#pragma once
// User-interface texts of the resource module, by number.
#include <string>

#include "win/windows.h"

// No data and one virtual operation, LoadResourceString; the one instance
// lives for the process, so nothing is deleted through this type.
class CResString {
 public:
  // The string `id` of the resource module; empty when it has none. On the
  // host's main thread the resource module is made current around the load
  // (pushed and popped), so this works outside a command too. Other threads
  // (the spreadsheet's event sink) do not touch the host's resource stack,
  // which belongs to the main thread: they read the resource module directly.
  virtual std::wstring LoadResourceString(UINT id);
};

// The one instance every part of the module loads its texts through.
extern CResString theResString;
