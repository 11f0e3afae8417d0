/*
 * Checks the lookups between program names and class ids, which read the registry below
 * HKEY_CLASSES_ROOT. The fixture fills in a small set of keys before each test: a versioned name
 * with a class id, an unversioned one that leads to it through CurVer, and several damaged or
 * incomplete entries. The tests then look up texts in one direction and class ids in the other.
 */
#include "com/progid.h"

#include <gtest/gtest.h>

#include "com/memory.h"
#include "testsupport/temp_home.h"
#include "win/winreg.h"

namespace {

// {00024500-0000-0000-C000-000000000046}
constexpr CLSID kApplication = {0x00024500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Sets the default value of the key, creating the key if needed.
void SetDefault(const wchar_t* path, const wchar_t* value) {
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, path, REG_SZ, value, 0), ERROR_SUCCESS) << path;
}

class ProgId : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefault(L"Sheet.Application.12\\CLSID", L"{00024500-0000-0000-C000-000000000046}");
    SetDefault(L"Sheet.Application\\CurVer", L"Sheet.Application.12");
    SetDefault(L"Broken.Class\\CLSID", L"not a guid");
    // Neither name has a CLSID and each leads to the other, so a lookup that followed CurVer
    // without a limit would never end.
    SetDefault(L"Loop.A\\CurVer", L"Loop.B");
    SetDefault(L"Loop.B\\CurVer", L"Loop.A");
    SetDefault(L"CLSID\\{00024500-0000-0000-C000-000000000046}\\ProgID", L"Sheet.Application.12");
    // A class that is registered but has no name, to tell that failure from a class that is not
    // there at all.
    SetDefault(L"CLSID\\{11111111-0000-0000-C000-000000000046}", L"a class without ProgID");
  }
  // As a member it is built before SetUp writes the keys and destroyed after each test.
  sb::test::TempHome home;
};

TEST_F(ProgId, ClassIdsFromTexts) {
  struct Case {
    const wchar_t* text;
    HRESULT hr;
  } cases[] = {
      {L"Sheet.Application.12", S_OK},
      {L"Sheet.Application", S_OK},          // through CurVer
      {L"sheet.application", S_OK},          // names ignore case
      {L"{00024500-0000-0000-C000-000000000046}", S_OK},
      {L"{00024500-0000-0000-C000-00000000004}", CO_E_CLASSSTRING},  // "{" texts must be GUIDs
      {L"{Sheet.Application}", CO_E_CLASSSTRING},
      {L"No.Such.Class", CO_E_CLASSSTRING},
      {L"Broken.Class", CO_E_CLASSSTRING},   // its CLSID is not a GUID
      {L"Loop.A", CO_E_CLASSSTRING},         // CurVer going round
      {L"", CO_E_CLASSSTRING},
      {L"CLSID\\{00024500-0000-0000-C000-000000000046}", CO_E_CLASSSTRING},  // not a path
      {L"A.Name.Longer.Than.Thirty.Nine.Characters", CO_E_CLASSSTRING},
  };
  for (const auto& c : cases) {
    CLSID clsid = CLSID_NULL;
    EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.hr) << c.text;
    // The id is compared only on success; the failing rows promise nothing about it here.
    if (c.hr == S_OK) {
      EXPECT_EQ(clsid, kApplication) << c.text;
    }
  }
  CLSID clsid;
  // CLSIDFromString takes both forms, this function only names. They differ on null too: this one
  // refuses it, the other succeeds with CLSID_NULL.
  EXPECT_EQ(CLSIDFromProgID(L"{00024500-0000-0000-C000-000000000046}", &clsid), CO_E_CLASSSTRING)
      << "a GUID text is no ProgID";
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_NULL);
}

TEST_F(ProgId, ProgIdFromClassId) {
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kApplication, &progId), S_OK);
  EXPECT_STREQ(progId, L"Sheet.Application.12");
  CoTaskMemFree(progId);
  const CLSID noProgId = {0x11111111, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The pointer still holds the address freed above. After the two failing lookups it is null, so
  // a caller is not left with an old address to free again.
  EXPECT_EQ(ProgIDFromCLSID(noProgId, &progId), REGDB_E_KEYMISSING);
  const CLSID unknown = {0x22222222, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_EQ(ProgIDFromCLSID(unknown, &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);
}

}  // namespace
