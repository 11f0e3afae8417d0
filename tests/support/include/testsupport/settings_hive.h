#pragma once
// The module's settings as a test puts them in place before a run: the
// per-user registry hive, one key under ...\Sheetbond\Settings a group, each
// value a DWORD.
#include <map>
#include <string>
#include <vector>

#include "testsupport/temp_home.h"

namespace sb::test {

using SettingValues = std::map<std::string, int>;

struct SettingsGroup {
  std::string key;  // "Export", "Import"
  SettingValues values;
};

// Writes registry/HKCU.reg under the home, replacing any hive there, with the
// groups' keys in the order given.
void WriteSettingsHive(const TempHome& home, const std::vector<SettingsGroup>& groups);

}  // namespace sb::test
