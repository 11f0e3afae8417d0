// The options dialog as a person runs it: "sbond" then "Options" in sbcad -b,
// the dialog driven by the script's "~" lines, the results read back from
// the registry hive under the per-user root and from settings files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/host_script.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;
using sb::test::BuildBin;

namespace {

class OptionsSession : public ::testing::Test {
 protected:
  sb::test::ProgramResult Run(const std::string& script) {
    return sb::test::RunHostScript(dir_.path(), script);
  }
  fs::path Hive() const { return home_.path() / "registry" / "HKCU.reg"; }
  // The hive's line of a value ("\"XCoord\"=dword:00000000"), in the key.
  bool HiveHas(const std::string& key, const std::string& value) const {
    std::string hive = sb::test::ReadFile(Hive());
    size_t at = hive.find("[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\" + key + "]");
    if (at == std::string::npos) return false;
    size_t end = hive.find("\n[", at + 1);
    return hive.substr(at, end == std::string::npos ? std::string::npos : end - at).find(value) != std::string::npos;
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
};

TEST_F(OptionsSession, OkSavesWithTheNoticeF1OpensTheHelpAndAboutShowsTheModulesVersion) {
  auto r = Run("sbond\nOptions\n~check ZCoord 0\n~key F1\n~tab 2\n~show\n~tab 0\n~ok\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("HTML Help: " + (BuildBin() / "sbond.chm").string()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1022 static \"1.0.0.0\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1018 hyperlink \"Sheetbond on the web\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[Coordinates] X, Y and Z are not all chosen alike"), std::string::npos) << r.out;
  EXPECT_TRUE(HiveHas("Export", "\"ZCoord\"=dword:00000000")) << sb::test::ReadFile(Hive());
  EXPECT_TRUE(HiveHas("Export", "\"XCoord\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Export", "\"StartRow\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Import", "\"StartRow\"=dword:00000002"));
  EXPECT_TRUE(HiveHas("Import", "\"IgnoreProps\"=dword:00000001"));
}

// Said, and the batch run fails as it does for a drawing it cannot save.
TEST_F(OptionsSession, ASettingsFileThatCannotBeWrittenIsSaidAndFailsTheRun) {
  fs::path nowhere = dir_.path() / "missing" / "settings.ini";
  auto r = Run("sbond\nOptions\n~click SettingsButton\n~menu WriteSettings\n~file " + nowhere.string() + "\n~cancel\n");
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("Cannot write the settings file"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Cannot write the settings file \"" + nowhere.string() + "\": its folder does not exist."),
            std::string::npos)
      << r.out;
}

TEST_F(OptionsSession, RefusedValuesResetAndSettingsFilesThroughTheHost) {
  fs::path written = dir_.path() / "written.ini";
  fs::path onlyX = dir_.path() / "only-x.ini";
  sb::test::WriteFile(onlyX, "[Export]\nXCoord=0\n");
  // First run: the import start column 257 is refused, then 12 saved.
  // Second: the start row reads 0 while the settings are written, then the
  // dialog is cancelled. Third: reset, then Cancel. Fourth: the file with
  // only "XCoord" read and saved with OK.
  auto r =
      Run("sbond\nOptions\n~tab 1\n~text StartCol 257\n~ok\n~text StartCol 12\n~ok\n"
          "sbond\nOptions\n~check ActiveWorksheet 1\n~text StartRow 0\n~click SettingsButton\n"
          "~menu WriteSettings\n~file " +
          written.string() +
          "\n~cancel\n"
          "sbond\nOptions\n~click ResetButton\n~answer IDYES\n~cancel\n"
          "sbond\nOptions\n~click SettingsButton\n~menu ReadSettings\n~file " +
          onlyX.string() + "\n~tab 1\n~ok\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Please enter an integer between 1 and 256."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Please enter an integer between 1 and 65536."), std::string::npos) << r.out;

  std::string file = sb::test::ReadFile(written);
  EXPECT_NE(file.find("StartRow=0"), std::string::npos) << file;
  EXPECT_NE(file.find("WorksheetSettings=1"), std::string::npos) << file;
  EXPECT_NE(file.find("StartCol=12"), std::string::npos) << file;

  // Reset and Cancel saved nothing; the file changed X only, kept the
  // column saved first, and the OK saved no coordinate notice's way.
  EXPECT_TRUE(HiveHas("Import", "\"StartCol\"=dword:0000000c")) << sb::test::ReadFile(Hive());
  EXPECT_TRUE(HiveHas("Export", "\"XCoord\"=dword:00000000"));
  EXPECT_TRUE(HiveHas("Export", "\"YCoord\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Export", "\"WorksheetSettings\"=dword:00000000"));
  EXPECT_TRUE(HiveHas("Export", "\"StartRow\"=dword:00000001"));
  EXPECT_EQ(r.out.find("[Coordinates]"), std::string::npos) << r.out;
}

TEST_F(OptionsSession, ResetThenCancelKeepsTheHiveAndResetThenOkSavesDefaultsWithTheTwoKeptFields) {
  sb::test::WriteFile(Hive(),
                    "Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export]\r\n"
                    "\"IncludeConstant\"=dword:00000001\r\n\"ExportAttPrompts\"=dword:00000001\r\n"
                    "\"BlockNames\"=dword:00000000\r\n\"WorksheetSettings\"=dword:00000001\r\n"
                    "\"StartRow\"=dword:00000009\r\n\r\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Import]\r\n"
                    "\"StartCol\"=dword:00000004\r\n");
  std::string before = sb::test::ReadFile(Hive());
  // The start row 0 and 65537 are refused on the way.
  auto r =
      Run("sbond\nOptions\n~text StartRow 0\n~ok\n~text StartRow 65537\n~ok\n~click ResetButton\n~answer IDYES\n"
          "~cancel\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[Reset settings]"), std::string::npos) << r.out;
  size_t first = r.out.find("Please enter an integer between 1 and 65536.");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Please enter an integer between 1 and 65536.", first + 1), std::string::npos) << r.out;
  EXPECT_EQ(sb::test::ReadFile(Hive()), before);

  r = Run("sbond\nOptions\n~click ResetButton\n~answer IDYES\n~ok\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(HiveHas("Export", "\"IncludeConstant\"=dword:00000001")) << sb::test::ReadFile(Hive());
  EXPECT_TRUE(HiveHas("Export", "\"ExportAttPrompts\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Export", "\"BlockNames\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Export", "\"WorksheetSettings\"=dword:00000000"));
  EXPECT_TRUE(HiveHas("Export", "\"StartRow\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Export", "\"AsText\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Import", "\"StartCol\"=dword:00000001"));
  EXPECT_TRUE(HiveHas("Import", "\"StartRow\"=dword:00000002"));
}

}  // namespace
