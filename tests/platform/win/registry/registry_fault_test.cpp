// Injected failures: a value write that fails midway, a hive file that
// cannot be written.
#include <gtest/gtest.h>

#include <string>

#include "registry_test_util.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"
#include "win/winreg.h"

namespace {

using regtest::Bytes;

// Makes registry writes fail on purpose through the test hooks and checks what survives, in memory
// and on disk. Each test arms one hook, works through the ordinary registry calls, and then calls
// ForgetRegistryState so that the next read has to come from the hive file. The fixture drops that
// state around each test and sets both hooks back to zero, so that an unused fault does not reach
// the next test.
class RegistryFaults : public ::testing::Test {
 protected:
  void SetUp() override { sb::win::test::ForgetRegistryState(); }
  void TearDown() override {
    sb::win::test::FailNthRegistryValueWrite(0, 0);
    sb::win::test::FailNextRegistryFileWrite(0);
    sb::win::test::ForgetRegistryState();
  }
  sb::test::TempHome home_;
};

TEST_F(RegistryFaults, TheNthValueWriteFailsAndTheOthersStay) {
  const wchar_t* path = L"Software\\Faults";
  const wchar_t* names[] = {L"v1", L"v2", L"v3", L"v4", L"v5"};
  for (const wchar_t* name : names) ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, path, name, 1), ERROR_SUCCESS);

  // Armed after the five values are stored with 1, so the count starts at the loop below and the
  // third write, v3, fails.
  sb::win::test::FailNthRegistryValueWrite(3, ERROR_CANTWRITE);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  std::vector<LONG> results;
  for (const wchar_t* name : names)
    results.push_back(RegSetValueExW(key, name, 0, REG_DWORD, Bytes(DWORD{2}).data(), 4));
  EXPECT_EQ(results, (std::vector<LONG>{ERROR_SUCCESS, ERROR_SUCCESS, ERROR_CANTWRITE, ERROR_SUCCESS, ERROR_SUCCESS}));
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  sb::win::test::ForgetRegistryState();
  std::vector<DWORD> stored;
  // A missing value would show as 0, distinct from the old 1 and the new 2.
  for (const wchar_t* name : names) stored.push_back(regtest::ReadDword(HKEY_CURRENT_USER, path, name).value_or(0));
  EXPECT_EQ(stored, (std::vector<DWORD>{2, 2, 1, 2, 2}));
}

TEST_F(RegistryFaults, AFailedFileWriteKeepsTheChangeForTheNextClose) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Retry", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"v", 0, REG_DWORD, Bytes(DWORD{5}).data(), 4), ERROR_SUCCESS);
  // The file is written on close, so the fault is armed just before it.
  sb::win::test::FailNextRegistryFileWrite(ERROR_CANTWRITE);
  EXPECT_EQ(RegCloseKey(key), ERROR_CANTWRITE);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "the handle is gone all the same";
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Retry", L"v"), 5u) << "still there in memory";

  // No value is set again: the flush writes the change the failed close left pending.
  ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  sb::win::test::ForgetRegistryState();
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Retry", L"v"), 5u);
}

}  // namespace
