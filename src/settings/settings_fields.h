#pragma once
// The value names of the two stores (registry keys and settings-file
// sections) with the field each one holds, in the order the stores write
// them. Both stores keep every field as a 32-bit integer: a flag is written
// as 0 or 1 and any non-zero value read back is true.
#include <span>

#include "settings/transfer_settings.h"

struct SettingsField {
  const wchar_t* name;
  int (*get)(const TransferSettings&);
  void (*set)(TransferSettings&, int);
};

// The 22 values of the Export key and section, in write order.
std::span<const SettingsField> ExportFields();
// The 4 values of the Import key and section, in write order.
std::span<const SettingsField> ImportFields();
