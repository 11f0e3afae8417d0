// A second process for the registry tests: waits for a start file, then
// writes COUNT values PREFIX0.. into HKEY_CURRENT_USER\KEY and a class key
// per value under HKEY_CLASSES_ROOT, closing its key after every value so
// each one is a separate write of the hive files.
//   win_registry_writer START_FILE KEY PREFIX COUNT
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "win/winreg.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: win_registry_writer START_FILE KEY PREFIX COUNT\n");
    return 2;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(argv[1])) {
    if (std::chrono::steady_clock::now() > deadline) return 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::wstring key_path(argv[2], argv[2] + std::strlen(argv[2]));
  std::wstring prefix(argv[3], argv[3] + std::strlen(argv[3]));
  int count = std::atoi(argv[4]);
  for (int i = 0; i < count; ++i) {
    std::wstring name = prefix + std::to_wstring(i);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != 0)
      return 4;
    DWORD value = static_cast<DWORD>(i);
    if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != 0) return 5;
    if (RegCloseKey(key) != 0) return 6;
    if (RegSetValueW(HKEY_CLASSES_ROOT, (L"Race." + name).c_str(), REG_SZ, name.c_str(), 0) != 0) return 7;
  }
  return 0;
}
