// Two processes writing one hive at the same time, as the host and the
// spreadsheet server both register classes: neither loses the other's values.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "registry_test_util.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"
#include "win/winreg.h"

// Starts a second process that writes the same hive while this one does, then checks that both
// sets of numbered values survived. The child is spawned first and a marker file releases it, so
// that the two loops overlap. After the child has exited, the parent drops its registry state and
// reads everything back.
extern char** environ;

namespace {

TEST(RegistryProcesses, TwoWritersAtOnceLoseNothing) {
  sb::test::TempHome home;
  sb::win::test::ForgetRegistryState();
  constexpr int kCount = 40;
  auto start = home.path() / "start";
  std::string program = (sb::test::BuildBin() / "win_registry_writer").string();
  std::vector<std::string> args = {program, start.string(), "Software\\Race", "child", std::to_string(kCount)};
  // The pointers lead into the strings of args, which must stay unchanged until the spawn returns;
  // the null entry ends the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

  sb::test::WriteFile(start, "");  // both begin now
  for (int i = 0; i < kCount; ++i) {
    std::wstring name = L"parent" + std::to_wstring(i);
    ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, L"Software\\Race", name.c_str(), i), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, (L"Race." + name).c_str(), REG_SZ, name.c_str(), 0), ERROR_SUCCESS);
  }
  int status = 0;
  // The read-back has to wait for the child, or values it had yet to write would count as missing.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  sb::win::test::ForgetRegistryState();
  int missing = 0;
  for (const wchar_t* who : {L"parent", L"child"}) {
    for (int i = 0; i < kCount; ++i) {
      std::wstring name = who + std::to_wstring(i);
      // An absent value gives an empty optional, which differs from every number, so even i = 0
      // cannot pass by accident.
      if (regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Race", name.c_str()) != static_cast<DWORD>(i)) ++missing;
      wchar_t text[64];
      LONG size = sizeof text;
      if (RegQueryValueW(HKEY_CLASSES_ROOT, (L"Race." + name).c_str(), text, &size) != ERROR_SUCCESS || name != text)
        ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
  sb::win::test::ForgetRegistryState();
}

}  // namespace
