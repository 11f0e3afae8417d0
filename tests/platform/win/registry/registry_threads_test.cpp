// Several threads of one process using the registry at once, as the host's
// main thread and the event-sink thread do.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "registry_test_util.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"
#include "win/winreg.h"

namespace {

// Runs four threads that each write and read back 25 values under a key of their own, while also
// listing the parent key they share. Errors are counted in an atomic and checked on the main
// thread after the join. A second pass, with the registry state dropped, looks for all 100 values
// again.
TEST(RegistryThreads, ConcurrentWritersAndReadersLoseNothing) {
  sb::test::TempHome home;
  sb::win::test::ForgetRegistryState();
  constexpr int kThreads = 4;
  constexpr int kValues = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      std::wstring path = L"Software\\Threads\\T" + std::to_wstring(t);
      for (int i = 0; i < kValues; ++i) {
        std::wstring name = L"v" + std::to_wstring(i);
        if (regtest::WriteDword(HKEY_CURRENT_USER, path.c_str(), name.c_str(), i) != ERROR_SUCCESS) ++failures;
        if (regtest::ReadDword(HKEY_CURRENT_USER, path.c_str(), name.c_str()) != static_cast<DWORD>(i)) ++failures;
        // Other threads may be adding their subkeys to this parent during the walk, so the number
        // of names found is not checked.
        HKEY parent = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Threads", 0, KEY_READ, &parent) == ERROR_SUCCESS) {
          wchar_t sub[16];
          DWORD chars = 16;
          // The call overwrites the character count, so it is set back to the full 16 before each
          // step.
          for (DWORD k = 0; RegEnumKeyExW(parent, k, sub, &(chars = 16), nullptr, nullptr, nullptr, nullptr) == 0;
               ++k) {
          }
          RegCloseKey(parent);
        }
      }
    });
  }
  // Joining first means that no thread is still inside the registry when its state is dropped
  // below.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);

  sb::win::test::ForgetRegistryState();
  int missing = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kValues; ++i) {
      std::wstring path = L"Software\\Threads\\T" + std::to_wstring(t);
      std::wstring name = L"v" + std::to_wstring(i);
      if (regtest::ReadDword(HKEY_CURRENT_USER, path.c_str(), name.c_str()) != static_cast<DWORD>(i)) ++missing;
    }
  EXPECT_EQ(missing, 0);
  sb::win::test::ForgetRegistryState();
}

}  // namespace
