/*
 * Writes the setting groups as registry text into the HKCU file of a temporary home, replacing
 * that file's content.
 */
#include "testsupport/settings_hive.h"

#include <cstdio>
#include <filesystem>

namespace sb::test {

void WriteSettingsHive(const TempHome& home, const std::vector<SettingsGroup>& groups) {
  std::string reg = "Windows Registry Editor Version 5.00\r\n";
  for (const SettingsGroup& group : groups) {
    reg += "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\" + group.key + "]\r\n";
    for (const auto& [name, value] : group.values) {
      char digits[16];
      // Eight hex digits with leading zeros: 26 gives dword:0000001a. The digits and the closing
      // null fit the buffer.
      std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
      reg += "\"" + name + "\"=dword:" + digits + "\r\n";
    }
  }
  WriteFile(home.path() / "registry" / "HKCU.reg", reg);
}

}  // namespace sb::test
