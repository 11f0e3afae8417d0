/*
 * Checks the registrar, which runs a small script language against the registry: one script
 * creates the keys on registering and removes them on unregistering. The tests run a script, then
 * read the result back through Exists and Text, and plant keys of their own between the steps to
 * see which ones survive. Replacements such as %MODULE% must be added before the script that uses
 * them is run. Each test has its own temporary home, so no keys pass from one to the next.
 */
#include "com/registrar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/temp_home.h"
#include "win/winreg.h"

namespace {

// The shape of the module's own class registration.
const wchar_t* kScript = LR"(HKCR
{
	Sbond.AppEventHandler.1 = s 'AppEventHandler Class'
	{
		CLSID = s '{4F3B2A19-8C7D-4E6F-A5B4-C3D2E1F00918}'
	}
	Sbond.AppEventHandler = s 'AppEventHandler Class'
	{
		CLSID = s '{4F3B2A19-8C7D-4E6F-A5B4-C3D2E1F00918}'
		CurVer = s 'Sbond.AppEventHandler.1'
	}
	NoRemove CLSID
	{
		ForceRemove {4F3B2A19-8C7D-4E6F-A5B4-C3D2E1F00918} = s 'AppEventHandler Class'
		{
			ProgID = s 'Sbond.AppEventHandler.1'
			VersionIndependentProgID = s 'Sbond.AppEventHandler'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
			'TypeLib' = s '{9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D}'
			val Flags = d '0x20'
		}
	}
})";

// The same id as in kScript; the two must change together.
const wchar_t* kClassKey = L"CLSID\\{4F3B2A19-8C7D-4E6F-A5B4-C3D2E1F00918}";

// Any failure to open counts as absent, not only a missing key.
bool Exists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Reads a value as text, the default one when name is null. A missing key and a missing value give
// different markers, so a failed comparison shows which of the two was absent.
std::wstring Text(const std::wstring& path, const wchar_t* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<no key>";
  // Filled with zeros, so a stored text shorter than the buffer is terminated even if the stored
  // data is not. The size passed in is in bytes, not characters.
  wchar_t buffer[512] = {};
  DWORD size = sizeof buffer, type = 0;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return L"<no value>";
  // Numbers get a prefix, so that the number 32 and the text "32" cannot be mistaken for each
  // other.
  if (type == REG_DWORD) {
    DWORD number = 0;
    std::memcpy(&number, buffer, sizeof number);
    return L"dword " + std::to_wstring(number);
  }
  return buffer;
}

TEST(Registrar, RegistersReplacesAndUnregistersTheClassKeys) {
  sb::test::TempHome home;
  // Something else's class: the parent key is shared and must survive.
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L"CLSID\\{00000000-1111-2222-3333-444444444444}", REG_SZ, L"other", 0),
            ERROR_SUCCESS);

  sb::com::Registrar registrar;
  // The path holds a quote, braces and something that looks like an assignment. Put into the
  // script before parsing, it would end the quoted text early and break the rest.
  registrar.AddReplacement(L"MODULE", L"/opt/sheetbond/it's {odd} = s 'path'.so");
  ASSERT_EQ(registrar.StringRegister(kScript), S_OK) << std::wstring(registrar.LastError()).size();
  EXPECT_EQ(Text(L"Sbond.AppEventHandler.1"), L"AppEventHandler Class");
  EXPECT_EQ(Text(L"Sbond.AppEventHandler\\CurVer"), L"Sbond.AppEventHandler.1");
  EXPECT_EQ(Text(kClassKey), L"AppEventHandler Class");
  EXPECT_EQ(Text(std::wstring(kClassKey) + L"\\InprocServer32"), L"/opt/sheetbond/it's {odd} = s 'path'.so")
      << "a replacement is data, never script";
  EXPECT_EQ(Text(std::wstring(kClassKey) + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(Text(std::wstring(kClassKey) + L"\\TypeLib"), L"{9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D}");
  // The script writes the number in hex, and 0x20 is 32.
  EXPECT_EQ(Text(std::wstring(kClassKey), L"Flags"), L"dword 32");
  EXPECT_TRUE(Exists(std::wstring(kClassKey) + L"\\Programmable"));

  // Registering again (every attach) replaces the class key whole.
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, (std::wstring(kClassKey) + L"\\Stale").c_str(), REG_SZ, L"x", 0),
            ERROR_SUCCESS);
  // The name is in lower case this time and still replaces the earlier MODULE, as the new path
  // below shows.
  registrar.AddReplacement(L"module", L"/new/place/sbond.so");
  ASSERT_EQ(registrar.StringRegister(kScript), S_OK);
  // ForceRemove deletes the key with everything under it before writing it anew, so a subkey the
  // script does not know is gone.
  EXPECT_FALSE(Exists(std::wstring(kClassKey) + L"\\Stale"));
  EXPECT_EQ(Text(std::wstring(kClassKey) + L"\\InprocServer32"), L"/new/place/sbond.so");

  // The same script is now read for removal: its own keys go, while CLSID, marked NoRemove, stays
  // along with the other class in it.
  ASSERT_EQ(registrar.StringUnregister(kScript), S_OK);
  EXPECT_FALSE(Exists(kClassKey));
  EXPECT_FALSE(Exists(L"Sbond.AppEventHandler.1"));
  EXPECT_FALSE(Exists(L"Sbond.AppEventHandler"));
  EXPECT_TRUE(Exists(L"CLSID")) << "NoRemove";
  EXPECT_EQ(Text(L"CLSID\\{00000000-1111-2222-3333-444444444444}"), L"other");
}

// Unregistering removes what the script created but not what others have added under the same key.
// Shared.Key gets a foreign subkey and has to stay; Gone has nothing else in it and goes.
TEST(Registrar, KeysWithOtherContentStayOnUnregister) {
  sb::test::TempHome home;
  sb::com::Registrar registrar;
  const wchar_t* script = L"HKCR { Shared.Key = s 'mine' { Mine = s '1' } Gone = s 'x' { Delete Old } }";
  // Planted before registering, so there is something for the script's Delete line to remove.
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L"Gone\\Old", REG_SZ, L"old", 0), ERROR_SUCCESS);
  ASSERT_EQ(registrar.StringRegister(script), S_OK);
  EXPECT_FALSE(Exists(L"Gone\\Old")) << "Delete removes on registering";
  // Added after registering, so the script does not name it.
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L"Shared.Key\\Theirs", REG_SZ, L"theirs", 0), ERROR_SUCCESS);
  ASSERT_EQ(registrar.StringUnregister(script), S_OK);
  // The script's own subkey goes even though its parent has to stay.
  EXPECT_FALSE(Exists(L"Shared.Key\\Mine"));
  EXPECT_EQ(Text(L"Shared.Key\\Theirs"), L"theirs") << "a key with other subkeys stays";
  EXPECT_FALSE(Exists(L"Gone"));
}

TEST(Registrar, BadScriptsWriteNothingAndSayWhere) {
  sb::test::TempHome home;
  struct Case {
    const wchar_t* script;
    const wchar_t* error;
  } cases[] = {
      {L"HKCR { A = s 'x' ", L"line 1: a \"}\" is missing"},
      {L"HKLM { A = s 'x' }", L"line 1: \"HKLM\" is not a root key this registry has"},
      {L"HKCR\n{\n  A = s 'x\n}", L"line 3: a quoted text is not closed"},
      {L"HKCR { A = q 'x' }", L"line 1: \"q\" is no value type (s, e, d, m or b)"},
      {L"HKCR { A = s x }", L"line 1: a value is a type letter and a quoted text"},
      {L"HKCR { A { val N = d '12abc' } }", L"line 1: not a 32-bit number: '12abc'"},
      {L"HKCR { A { val N = d '4294967296' } }", L"line 1: not a 32-bit number: '4294967296'"},
      {L"HKCR { A = s '%NOPE%' }", L"line 1: no replacement for %NOPE%"},
      {L"HKCR { A\\B = s 'x' }", L"line 1: a key name with a backslash: A\\B"},
      {L"HKCR { val N = s 'x' }", L"line 1: a value line belongs inside a key"},
      {L"HKCR { A = s 'x' } }", L"line 1: \"}\" is not a root key this registry has"},
      {L"HKCR", L"line 1: the script ends too early"},
      {L"HKCR { NoRemove }", L"line 1: a name expected, found \"}\""},
      {L"HKCR { A = s 'it''s' } HKCR { B = b '0g' }", L"line 1: not a hex digit in binary data"},
  };
  // Shared by all the cases, so a message or state left over from one script would show up in the
  // next.
  sb::com::Registrar registrar;
  for (const auto& c : cases) {
    // The return code is the same for every kind of error; only LastError tells them apart.
    EXPECT_EQ(registrar.StringRegister(c.script), DISP_E_EXCEPTION) << c.error;
    EXPECT_EQ(registrar.LastError(), c.error);
    // The last script matters most here: its first block is valid and only the second is wrong,
    // yet A must not exist. The script therefore has to be checked to its end before anything is
    // written.
    EXPECT_FALSE(Exists(L"A")) << c.error;
  }
  // Inside quotes, a doubled quote stands for one quote and a doubled percent sign for one percent
  // sign, so 100%% %% becomes 100% %.
  ASSERT_EQ(registrar.StringRegister(L"HKCR { A = s 'it''s 100%% %% done' }"), S_OK);
  EXPECT_EQ(Text(L"A"), L"it's 100% % done");
  // A successful run clears the message of the failure before it.
  EXPECT_EQ(registrar.LastError(), L"");
}

}  // namespace
