// sbreg as a person uses it: set, query, delete and export from a terminal,
// against the same hive files the registry functions use.
#include <gtest/gtest.h>

#include "registry_test_util.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"

namespace {

sb::test::ProgramResult Sbreg(const std::vector<std::string>& args) {
  return sb::test::RunProgram(sb::test::BuildBin() / "sbreg", args);
}

TEST(Sbreg, SetsQueriesDeletesAndExports) {
  sb::test::TempHome home;
  // The set and query steps run in child processes, while ReadDword below runs in this one, so
  // registry state held here is dropped before the new home is used.
  sb::win::test::ForgetRegistryState();
  const std::string key = "HKCU\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export";
  ASSERT_EQ(Sbreg({"set", key, "StartRow", "dword", "10"}).exit_code, 0);
  // The name @ addresses the key's default value, which query prints as (Default). The bytes C5 BE
  // are the UTF-8 form of U+017E and must come back unchanged.
  ASSERT_EQ(Sbreg({"set", key, "@", "sz", "text \xC5\xBE"}).exit_code, 0);
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export", L"StartRow"), 10u);

  // Key lookup ignores case: the lower-case path finds the key made above. The output keeps the
  // caller's spelling for the path, but the subkey's stored name, Export.
  auto query = Sbreg({"query", "HKEY_CURRENT_USER\\software\\norvik\\sheetbond\\settings"});
  ASSERT_EQ(query.exit_code, 0) << query.err;
  EXPECT_EQ(query.out,
            "HKEY_CURRENT_USER\\software\\norvik\\sheetbond\\settings\n"
            "HKEY_CURRENT_USER\\software\\norvik\\sheetbond\\settings\\Export\n");
  query = Sbreg({"query", key});
  EXPECT_EQ(query.out, "HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export\n"
                       "    StartRow    REG_DWORD    0xa\n"
                       "    (Default)    REG_SZ    text \xC5\xBE\n");

  // The export covers the whole hive, so the test looks for one section in it. The dword 10
  // appears as eight hex digits, 0000000a.
  auto exported = Sbreg({"export", "HKCU"});
  ASSERT_EQ(exported.exit_code, 0);
  EXPECT_NE(exported.out.find("[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export]\n"
                              "\"StartRow\"=dword:0000000a\n"),
            std::string::npos)
      << exported.out;

  EXPECT_EQ(Sbreg({"delete", key, "StartRow"}).exit_code, 0);
  // Deleting the same value twice tells exit code 1, not found, from the code 2 expected for
  // refused arguments below.
  auto missing = Sbreg({"delete", key, "StartRow"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
  // Deleting a key takes its subkeys too, so the query for Export underneath fails.
  EXPECT_EQ(Sbreg({"delete", "HKCU\\SOFTWARE\\Norvik"}).exit_code, 0);
  EXPECT_EQ(Sbreg({"query", key}).exit_code, 1);

  EXPECT_EQ(Sbreg({"set", key, "x", "dword", "-1"}).exit_code, 2);
  EXPECT_EQ(Sbreg({"query", "HKLM\\Software"}).exit_code, 2);
  EXPECT_EQ(Sbreg({"delete", "HKCU"}).exit_code, 2);
  sb::win::test::ForgetRegistryState();
}

}  // namespace
