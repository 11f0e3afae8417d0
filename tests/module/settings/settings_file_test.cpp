// The settings file of the options dialog: what a read changes and what a
// write leaves in the file.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/text.h"
#include "settings/settings_file.h"
#include "settings_test_util.h"
#include "testsupport/temp_home.h"

namespace {

class SettingsFile : public testing::Test {
 protected:
  std::wstring Path() const { return (dir_.path() / "sheetbond.ini").wstring(); }
  void Write(const std::string& text) const { sb::test::WriteFile(dir_.path() / "sheetbond.ini", text); }
  sb::test::TempHome home_;
  sb::test::TempDir dir_;
};

TEST_F(SettingsFile, AFileWithOnlyXCoordZeroChangesOnlyThatField) {
  Write("[Export]\nXCoord=0\n");
  TransferSettings s = DefaultSettings();
  ReadSettingsFile(Path(), s);
  TransferSettings want = DefaultSettings();
  want.XCoord = false;
  EXPECT_EQ(s, want);
}

TEST_F(SettingsFile, MissingFileAndEmptyValuesChangeNothing) {
  TransferSettings s = NonDefaultSettings();
  ReadSettingsFile(Path(), s);  // no file yet
  EXPECT_EQ(s, NonDefaultSettings());
  Write("[Export]\nStartRow=\nAddHeader=  \nSort=''\n[Import]\nStartRow=\n");
  ReadSettingsFile(Path(), s);
  EXPECT_EQ(s, NonDefaultSettings());
}

TEST_F(SettingsFile, WriteThenReadGivesEveryFieldBack) {
  ASSERT_TRUE(WriteSettingsFile(Path(), NonDefaultSettings()));
  std::string text = sb::test::ReadFile(dir_.path() / "sheetbond.ini");
  EXPECT_NE(text.find("[Export]\nAddHeader=1\nAutoConnect=1\nBlockNames=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("StartRow=17\n"), std::string::npos);
  EXPECT_NE(text.find("[Import]\nImportSettings=1\nIgnoreProps=0\nStartCol=4\nStartRow=9\n"), std::string::npos);
  EXPECT_EQ(text.find("Coords="), std::string::npos);
  TransferSettings s = DefaultSettings();
  ReadSettingsFile(Path(), s);
  EXPECT_EQ(s, NonDefaultSettings());
}

TEST_F(SettingsFile, ValuesReadAsDecimalIntegers) {
  struct Case {
    std::string text;
    int want;
  } cases[] = {
      {"42", 42},
      {"   -7", -7},
      {"+3", 3},
      {"12rows", 12},
      {"rows", 0},
      {"-", 0},
      {"0x10", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      // only the first 255 characters count: the last digit is cut off
      {std::string(253, '0') + "123", 12},
  };
  for (const Case& c : cases) {
    Write("[Import]\nStartRow=" + c.text + "\n[Export]\nOddLine=" + c.text + "\n");
    TransferSettings s = DefaultSettings();
    ReadSettingsFile(Path(), s);
    EXPECT_EQ(s.Import.StartRow, c.want) << c.text;
    EXPECT_EQ(s.OddLine, c.want != 0) << c.text;
  }
}

TEST_F(SettingsFile, AFolderThatDoesNotExistFailsTheWrite) {
  EXPECT_FALSE(WriteSettingsFile((dir_.path() / "gone" / "x.ini").wstring(), DefaultSettings()));
}

}  // namespace
