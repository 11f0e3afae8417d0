// The registry store: what a load makes of the values it finds, and what a
// save leaves behind, also when a write fails midway.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_registry.h"
#include "settings_test_util.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"
#include "win/windows.h"

namespace {

const wchar_t* const kExport = L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export";
const wchar_t* const kImport = L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Import";

void Put(const wchar_t* path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

void PutDword(const wchar_t* path, const wchar_t* name, DWORD value) {
  Put(path, name, REG_DWORD, &value, sizeof(value));
}

std::optional<DWORD> GetDword(const wchar_t* path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, value = 0, size = sizeof(value);
  LSTATUS rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
  return value;
}

TransferSettings Loaded() {
  TransferSettings s = NonDefaultSettings();  // a load must not depend on what the record held
  LoadTransferSettings(s);
  return s;
}

class SettingsRegistry : public testing::Test {
 protected:
  void SetUp() override { sb::win::test::ForgetRegistryState(); }
  void TearDown() override {
    sb::win::test::FailNthRegistryValueWrite(0, 0);
    sb::win::test::ForgetRegistryState();
  }
  sb::test::TempHome home_;
};

// The stored form of the defaults, value by value: names, keys and numbers
// as the registry holds them after the first save.
struct Stored {
  const wchar_t* key;
  const wchar_t* name;
  DWORD value;
};
const Stored kDefaults[] = {
    {kExport, L"AddHeader", 0},        {kExport, L"AutoConnect", 0},       {kExport, L"BlockNames", 1},
    {kExport, L"XCoord", 1},           {kExport, L"YCoord", 1},            {kExport, L"ZCoord", 1},
    {kExport, L"LayerNames", 1},       {kExport, L"LayoutNames", 0},       {kExport, L"OddLine", 0},
    {kExport, L"Rotation", 1},         {kExport, L"Scale", 1},             {kExport, L"Sort", 0},
    {kExport, L"StartRow", 1},         {kExport, L"WorkbookSettings", 0},  {kExport, L"WorksheetSettings", 0},
    {kExport, L"IncludeConstant", 0},  {kExport, L"JTSK", 0},              {kExport, L"NoAutofit", 0},
    {kExport, L"AsText", 1},           {kExport, L"FindNextBlankLine", 0}, {kExport, L"ExportAttPrompts", 0},
    {kExport, L"Selection", 0},        {kImport, L"ImportSettings", 0},    {kImport, L"IgnoreProps", 1},
    {kImport, L"StartCol", 1},         {kImport, L"StartRow", 2},
};

TEST_F(SettingsRegistry, FirstUseGivesTheDefaultsAndSavesThemUnderTheirNames) {
  TransferSettings s = Loaded();
  EXPECT_EQ(s, DefaultSettings());
  EXPECT_EQ(s.ExportStartRow, 1);
  EXPECT_EQ(s.Import.StartRow, 2);

  ASSERT_TRUE(SaveTransferSettings(s));
  sb::win::test::ForgetRegistryState();  // read back from the hive file
  for (const Stored& v : kDefaults) EXPECT_EQ(GetDword(v.key, v.name), v.value) << v.name;
  EXPECT_EQ(GetDword(kExport, L"Coords"), std::nullopt);
  EXPECT_EQ(Loaded(), DefaultSettings());
}

TEST_F(SettingsRegistry, EveryFieldRoundTrips) {
  ASSERT_TRUE(SaveTransferSettings(NonDefaultSettings()));
  sb::win::test::ForgetRegistryState();
  EXPECT_EQ(Loaded(), NonDefaultSettings());
}

TEST_F(SettingsRegistry, ImportKeyWithoutExportKeyGivesDefaultsForTheImportGroupToo) {
  PutDword(kImport, L"ImportSettings", 1);
  PutDword(kImport, L"StartRow", 7);
  EXPECT_EQ(Loaded(), DefaultSettings());

  PutDword(kExport, L"Sort", 1);  // with the Export key there, the Import key is read
  TransferSettings s = Loaded();
  EXPECT_TRUE(s.Sort);
  EXPECT_EQ(s.Import.ImportSettings, 1);
  EXPECT_EQ(s.Import.StartRow, 7);
}

TEST_F(SettingsRegistry, OnlyFullDwordValuesAreTaken) {
  const wchar_t text[] = L"1";
  Put(kExport, L"AddHeader", REG_SZ, text, sizeof(text));
  Put(kExport, L"StartRow", REG_SZ, text, sizeof(text));
  DWORD two[2] = {1, 1};
  Put(kExport, L"OddLine", REG_DWORD, two, sizeof(two));       // longer than a DWORD
  Put(kExport, L"Sort", REG_BINARY, two, sizeof(DWORD));       // four bytes of another type
  unsigned short half = 1;
  Put(kExport, L"JTSK", REG_DWORD, &half, sizeof(half));       // shorter than a DWORD
  Put(kImport, L"IgnoreProps", REG_SZ, L"", sizeof(wchar_t));
  EXPECT_EQ(Loaded(), DefaultSettings());
}

TEST_F(SettingsRegistry, CoordsSetsTheThreeCoordinatesUnlessEachIsStored) {
  struct Case {
    std::optional<DWORD> coords, x, y, z;
    bool want_x, want_y, want_z;
  } cases[] = {
      {0, 1, {}, {}, true, false, false},
      {0, {}, {}, {}, false, false, false},
      {1, {}, {}, {}, true, true, true},
      {5, {}, {}, 0, true, true, false},
      {{}, 0, 1, 0, false, true, false},
  };
  for (const Case& c : cases) {
    sb::win::test::ForgetRegistryState();
    sb::test::TempHome fresh;
    PutDword(kExport, L"Rotation", 1);  // the key exists in every case
    if (c.coords) PutDword(kExport, L"Coords", *c.coords);
    if (c.x) PutDword(kExport, L"XCoord", *c.x);
    if (c.y) PutDword(kExport, L"YCoord", *c.y);
    if (c.z) PutDword(kExport, L"ZCoord", *c.z);
    TransferSettings s = Loaded();
    EXPECT_EQ(s.XCoord, c.want_x);
    EXPECT_EQ(s.YCoord, c.want_y);
    EXPECT_EQ(s.ZCoord, c.want_z);
    sb::win::test::ForgetRegistryState();
  }
}

TEST_F(SettingsRegistry, SavingNeverWritesCoordsSoTheSeparateValuesWin) {
  PutDword(kExport, L"Coords", 0);
  TransferSettings s = Loaded();
  EXPECT_FALSE(s.XCoord);
  s.XCoord = s.YCoord = s.ZCoord = true;
  ASSERT_TRUE(SaveTransferSettings(s));
  EXPECT_EQ(GetDword(kExport, L"Coords"), 0u);  // left as it was
  s = Loaded();
  EXPECT_TRUE(s.XCoord && s.YCoord && s.ZCoord);
}

TEST_F(SettingsRegistry, StartRowsLoadUnchecked) {
  for (int row : {0, -1, -40000, INT_MIN, INT_MAX}) {
    PutDword(kExport, L"StartRow", static_cast<DWORD>(row));
    PutDword(kImport, L"StartRow", static_cast<DWORD>(row));
    PutDword(kImport, L"StartCol", static_cast<DWORD>(row));
    TransferSettings s = Loaded();
    EXPECT_EQ(s.ExportStartRow, row);
    EXPECT_EQ(s.Import.StartRow, row);
    EXPECT_EQ(s.Import.StartCol, row);
  }
}

TEST_F(SettingsRegistry, AnyNonZeroFlagLoadsTrueAndSavesAsOne) {
  PutDword(kExport, L"AddHeader", 5);
  PutDword(kExport, L"AsText", 0xFFFFFFFF);
  PutDword(kImport, L"IgnoreProps", 0x100);
  TransferSettings s = Loaded();
  EXPECT_TRUE(s.AddHeader);
  EXPECT_TRUE(s.AsText);
  EXPECT_TRUE(s.Import.IgnoreProps);
  ASSERT_TRUE(SaveTransferSettings(s));
  EXPECT_EQ(GetDword(kExport, L"AddHeader"), 1u);
  EXPECT_EQ(GetDword(kExport, L"AsText"), 1u);
  EXPECT_EQ(GetDword(kImport, L"IgnoreProps"), 1u);
}

TEST_F(SettingsRegistry, AWriteThatFailsLeavesTheEarlierValuesNewAndTheLaterOld) {
  ASSERT_TRUE(SaveTransferSettings(DefaultSettings()));
  const TransferSettings next = NonDefaultSettings();

  // The 5th write is "YCoord": AddHeader .. XCoord carry the new values.
  sb::win::test::FailNthRegistryValueWrite(5, ERROR_WRITE_FAULT);
  EXPECT_FALSE(SaveTransferSettings(next));
  sb::win::test::ForgetRegistryState();  // what reached the hive file
  TransferSettings want = DefaultSettings();
  want.AddHeader = next.AddHeader;
  want.AutoConnect = next.AutoConnect;
  want.BlockNames = next.BlockNames;
  want.XCoord = next.XCoord;
  EXPECT_EQ(Loaded(), want);

  // The 24th write is the Import key's "IgnoreProps": the Export key is
  // complete, the Import key has only "ImportSettings".
  sb::win::test::FailNthRegistryValueWrite(24, ERROR_WRITE_FAULT);
  EXPECT_FALSE(SaveTransferSettings(next));
  sb::win::test::ForgetRegistryState();
  want = next;
  want.Import = DefaultSettings().Import;
  want.Import.ImportSettings = next.Import.ImportSettings;
  EXPECT_EQ(Loaded(), want);
}

TEST_F(SettingsRegistry, AnExportKeyThatFailsToCloseEndsTheSave) {
  sb::win::test::FailNextRegistryFileWrite(ERROR_WRITE_FAULT);
  EXPECT_FALSE(SaveTransferSettings(NonDefaultSettings()));
  EXPECT_EQ(GetDword(kImport, L"StartRow"), std::nullopt);  // the Import key was not touched
}

}  // namespace
