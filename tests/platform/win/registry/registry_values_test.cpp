// Values, names, enumeration and access rights, as the registry reports them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry_test_util.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"
#include "win/winreg.h"

namespace {

using regtest::Bytes;

// Checks what registry calls return for types, sizes, names, enumeration order, access rights,
// deletion and bad input. Each test starts and ends with the in-memory state dropped, and works in
// its own temporary home. Several tests make their checks twice, the second time after dropping
// the state again, so that what was stored is tested as well as what is held in memory. Keys from
// Create and Open are closed by the test that asked for them.
class RegistryValues : public ::testing::Test {
 protected:
  void SetUp() override { sb::win::test::ForgetRegistryState(); }
  void TearDown() override { sb::win::test::ForgetRegistryState(); }

  // A failure is recorded but does not stop the test, so the returned handle can be null after
  // one.
  HKEY Create(const wchar_t* path, REGSAM access = KEY_ALL_ACCESS, HKEY root = HKEY_CURRENT_USER) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  HKEY Open(const wchar_t* path, REGSAM access) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &key), ERROR_SUCCESS);
    return key;
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the state is dropped
  // both times while the home still exists.
  sb::test::TempHome home_;
};

// The label doubles as the value's name in the key, so it must be unique among the cases.
struct TypedCase {
  const char* label;
  DWORD type;
  std::vector<BYTE> data;
};

// The length is given because a view made from the pointer alone would end at the first null. The
// 9 characters are 3 + 1 + 3 + 1 for the two strings with their nulls, and 1 for the null that
// ends the list.
std::vector<BYTE> Multi() { return Bytes(std::wstring_view(L"one\0two\0\0", 9)); }
std::vector<BYTE> Qword() {
  std::vector<BYTE> out(8);
  // All eight bytes differ, so a swapped or dropped byte would show in the comparison.
  unsigned long long n = 0x0102030405060708ULL;
  std::memcpy(out.data(), &n, 8);
  return out;
}

// Sizes are in bytes of this platform's data: WCHAR is 4 bytes, and a string
// counts its terminating null, as sizeof of the caller's buffer does.
TEST_F(RegistryValues, TypesAndSizesAreReportedAsStoredAndSurviveAReload) {
  // The odd cases matter as much as the usual ones: text without its null, a 2-byte dword and
  // empty data must come back exactly as given, neither repaired nor refused.
  const std::vector<TypedCase> cases = {
      {"text", REG_SZ, Bytes(std::wstring_view(L"abc", 4))},  // 16 bytes
      {"empty text", REG_SZ, Bytes(std::wstring_view(L"", 1))},
      {"quotes and backslashes", REG_SZ, Bytes(std::wstring_view(L"C:\\a \"b\"", 9))},
      {"non-ASCII text", REG_SZ, Bytes(std::wstring_view(L"\u017elu\u0165ou\u010dk\u00fd \U0001F600", 12))},
      {"text with a line break", REG_SZ, Bytes(std::wstring_view(L"a\nb", 4))},
      {"text without its null", REG_SZ, Bytes(std::wstring_view(L"ab", 2))},
      {"expandable", REG_EXPAND_SZ, Bytes(std::wstring_view(L"%HOME%\\x", 9))},
      {"multi", REG_MULTI_SZ, Multi()},
      {"dword", REG_DWORD, Bytes(DWORD{0x0000000a})},
      {"qword", REG_QWORD, Qword()},
      {"binary", REG_BINARY, {0x00, 0xff, 0x10}},
      {"empty binary", REG_BINARY, {}},
      {"long binary", REG_BINARY, std::vector<BYTE>(100, 0xab)},
      {"dword of 2 bytes", REG_DWORD, {1, 2}},
      {"none", REG_NONE, {7}},
  };
  HKEY key = Create(L"Software\\Types");
  for (const auto& c : cases) {
    // Widens the label one character at a time, which is enough because the labels are plain
    // ASCII.
    std::wstring name(c.label, c.label + std::strlen(c.label));
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS)
        << c.label;
  }
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(Bytes(std::wstring_view(L"abc", 4)).size(), 16u);

  // The first round reads what the process holds; the second must get the same answers after a
  // reload.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) sb::win::test::ForgetRegistryState();  // read back from the file alone
    key = Open(L"Software\\Types", KEY_READ);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (round ? " after reload" : ""));
      std::wstring name(c.label, c.label + std::strlen(c.label));
      DWORD type = 0, size = 0;
      ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(size, c.data.size());

      // The buffer is 8 bytes too large on purpose, so the call has to lower the size. For "abc"
      // 24 goes in and 16 must come back.
      std::vector<BYTE> buffer(c.data.size() + 8, 0xEE);
      size = static_cast<DWORD>(buffer.size());
      ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
      EXPECT_EQ(size, c.data.size());
      EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + size), c.data);

      // Empty data is skipped because no buffer can be shorter than it.
      if (!c.data.empty()) {
        std::vector<BYTE> small(c.data.size() - 1, 0xEE);
        size = static_cast<DWORD>(small.size());
        type = 0;
        // Only small.size() bytes are offered to the call. The spare byte gives the one-byte
        // "none" case a real pointer along with a size of 0.
        std::vector<BYTE> small_buf(small.size() + 1, 0xEE);  // never zero-sized
        EXPECT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, small_buf.data(), &size), ERROR_MORE_DATA);
        // Even when it fails, the call reports the full size and the type, so a caller can
        // allocate and try again.
        EXPECT_EQ(size, c.data.size());
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(small_buf, std::vector<BYTE>(small.size() + 1, 0xEE)) << "a short buffer is left untouched";
      }
    }
    RegCloseKey(key);
  }
}

// Writes one value under two spellings, then looks it up under others. The later write must
// replace the data, giving 2, while the name stays as first written.
TEST_F(RegistryValues, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  HKEY key = Create(L"Software\\MixedCase\\Sub");
  ASSERT_EQ(RegSetValueExW(key, L"ValueName", 0, REG_DWORD, Bytes(DWORD{1}).data(), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"VALUENAME", 0, REG_DWORD, Bytes(DWORD{2}).data(), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  HKEY again = nullptr;
  DWORD disposition = 0;
  // Creating a key that exists under another spelling must open it, not add a second one beside
  // it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\mixedcase", 0, nullptr, 0, KEY_READ, nullptr, &again,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(again);

  for (int round = 0; round < 2; ++round) {
    if (round == 1) sb::win::test::ForgetRegistryState();
    EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"software\\MIXEDCASE\\sub", L"valuename"), 2u);
    HKEY parent = Open(L"SOFTWARE\\MIXEDCASE", KEY_READ);
    wchar_t name[64];
    DWORD chars = 64;
    ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // The count that comes back leaves out the null: 64 goes in and 3 comes out for "Sub".
    EXPECT_EQ(std::wstring(name, chars), L"Sub");
    RegCloseKey(parent);
    HKEY sub = Open(L"software\\mixedcase\\sub", KEY_READ);
    chars = 64;
    ASSERT_EQ(RegEnumValueW(sub, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name, chars), L"ValueName");
    chars = 64;
    // Nothing at index 1 proves that the second write did not add a separate value.
    EXPECT_EQ(RegEnumValueW(sub, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(sub);
  }
  // The hive file must also carry the key's first spelling, although later calls used other ones.
  std::string file = sb::test::ReadFile(home_.path() / "registry" / "HKCU.reg");
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\MixedCase\\Sub]"), std::string::npos) << file;
}

TEST_F(RegistryValues, EnumerationOrderAndBufferRules) {
  HKEY key = Create(L"Software\\Enum");
  // The subkeys are created out of order, so creation order cannot pass for sorted order.
  for (const wchar_t* sub : {L"b", L"_x", L"A", L"C"})
    RegCloseKey(Create((std::wstring(L"Software\\Enum\\") + sub).c_str()));
  for (const wchar_t* value : {L"zeta", L"", L"alpha"})
    ASSERT_EQ(RegSetValueExW(key, value, 0, REG_DWORD, Bytes(DWORD{1}).data(), 4), ERROR_SUCCESS);

  std::vector<std::wstring> keys;
  wchar_t name[16];
  DWORD chars = 16;
  FILETIME when{};
  // The count is both capacity and result, so it is reset on every step; otherwise a one-letter
  // name would leave a capacity of 1 for the next.
  for (DWORD i = 0; RegEnumKeyExW(key, i, name, &(chars = 16), nullptr, nullptr, nullptr, &when) == ERROR_SUCCESS; ++i)
    keys.emplace_back(name, chars);
  // The underscore is 0x5F, after "C" at 0x43 but before "a" at 0x61, so comparing in lower case
  // would have put "_x" first.
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"A", L"b", L"C", L"_x"})) << "upper-cased order puts '_' last";

  std::vector<std::wstring> values;
  for (DWORD i = 0; RegEnumValueW(key, i, name, &(chars = 16), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i)
    values.emplace_back(name, chars);
  EXPECT_EQ(values, (std::vector<std::wstring>{L"zeta", L"", L"alpha"})) << "creation order, default value unnamed";

  chars = 1;  // no room for "A" and its null
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(chars, 1u);
  chars = 16;
  // The four subkeys take indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKeyExW(key, 4, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  DWORD subkeys = 0, max_subkey = 0, value_count = 0, max_value_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &max_subkey, nullptr, &value_count,
                             &max_value_name, &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 4u);
  // The longest names are "_x" with 2 characters and "alpha" with 5, counted without the null; the
  // largest data is a 4-byte dword.
  EXPECT_EQ(max_subkey, 2u);
  EXPECT_EQ(value_count, 3u);
  EXPECT_EQ(max_value_name, 5u);
  EXPECT_EQ(max_data, 4u);
  RegCloseKey(key);
}

// Walks one key through losing its default value, its subkeys and then its whole contents. The
// steps build on each other, so their order matters.
TEST_F(RegistryValues, DefaultValueMissingThingsAndDeletion) {
  HKEY key = Create(L"Software\\Del\\Child\\Grandchild");
  RegCloseKey(key);
  key = Create(L"Software\\Del");
  // A null name means the default value, the same one that an empty name reads and deletes below.
  // The size is 5 characters of 4 bytes, 20 in all.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, Bytes(std::wstring_view(L"dflt", 5)).data(), 20), ERROR_SUCCESS);
  auto dflt = regtest::Read(HKEY_CURRENT_USER, L"Software\\Del", L"");
  ASSERT_TRUE(dflt);
  EXPECT_EQ(dflt->data, Bytes(std::wstring_view(L"dflt", 5)));

  DWORD size = 4;
  BYTE buffer[4];
  EXPECT_EQ(RegQueryValueExW(key, L"missing", nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, L"missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, L""), ERROR_SUCCESS);
  EXPECT_FALSE(regtest::Read(HKEY_CURRENT_USER, L"Software\\Del", nullptr));

  // Starts as a non-null dummy, so the check below proves that a failed open clears the handle.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Nope", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);

  // Held open while its key is deleted, to test what a handle to a vanished key reports.
  HKEY child = Open(L"Software\\Del\\Child", KEY_READ);
  EXPECT_EQ(RegDeleteKeyW(key, L"Child"), ERROR_ACCESS_DENIED) << "a key with subkeys";
  // With the grandchild gone, Child has no subkeys left; the tree delete then removes it under
  // another spelling, and a repeat finds nothing.
  EXPECT_EQ(RegDeleteKeyW(key, L"Child\\Grandchild"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(key, L"CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(key, L"Child"), ERROR_FILE_NOT_FOUND);
  DWORD chars = 16;
  wchar_t name[16];
  EXPECT_EQ(RegEnumValueW(child, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // The handle stays valid after its key is deleted and must still be closed, but only once.
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);

  RegCloseKey(Create(L"Software\\Del\\Again"));
  ASSERT_EQ(RegSetValueExW(key, L"v", 0, REG_DWORD, Bytes(DWORD{1}).data(), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(key, nullptr), ERROR_SUCCESS);  // empties the key, keeps it
  // Both counts start at 9, so zeros can only come from the call.
  DWORD subkeys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys + values, 0u);
  RegCloseKey(key);
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x12345678), L"v", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
}

// The operation that a case tries on its handle; the switch in the test below maps each to one
// registry call.
enum class Call { Query, Set, DeleteValue, CreateNewSubkey, OpenExistingSubkey, DeleteTree, EnumKeys, EnumValues };

struct AccessCase {
  const char* label;
  REGSAM access;
  Call call;
  LONG expected;
};

// Opens the same small key with different rights, tries one operation on each handle and compares
// the result code. For a refused operation it also checks that the stored data is as it was.
TEST_F(RegistryValues, AccessRightsOfAHandleAreEnforced) {
  const AccessCase cases[] = {
      {"read: query", KEY_READ, Call::Query, ERROR_SUCCESS},
      {"read: enumerate keys", KEY_READ, Call::EnumKeys, ERROR_SUCCESS},
      {"read: set", KEY_READ, Call::Set, ERROR_ACCESS_DENIED},
      {"read: delete value", KEY_READ, Call::DeleteValue, ERROR_ACCESS_DENIED},
      {"read: create a new subkey", KEY_READ, Call::CreateNewSubkey, ERROR_ACCESS_DENIED},
      {"read: open an existing subkey by create", KEY_READ, Call::OpenExistingSubkey, ERROR_SUCCESS},
      {"read: delete tree", KEY_READ, Call::DeleteTree, ERROR_ACCESS_DENIED},
      {"write: set", KEY_WRITE, Call::Set, ERROR_SUCCESS},
      {"write: query", KEY_WRITE, Call::Query, ERROR_ACCESS_DENIED},
      {"write: delete tree", KEY_WRITE, Call::DeleteTree, ERROR_SUCCESS},
      {"query only: enumerate keys", KEY_QUERY_VALUE, Call::EnumKeys, ERROR_ACCESS_DENIED},
      {"query only: enumerate values", KEY_QUERY_VALUE, Call::EnumValues, ERROR_SUCCESS},
      {"set only: set", KEY_SET_VALUE, Call::Set, ERROR_SUCCESS},
      {"set only: create a new subkey", KEY_SET_VALUE, Call::CreateNewSubkey, ERROR_ACCESS_DENIED},
      {"all: create a new subkey", KEY_ALL_ACCESS, Call::CreateNewSubkey, ERROR_SUCCESS},
      {"maximum allowed: set", MAXIMUM_ALLOWED, Call::Set, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    (void)RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Acl");  // a fresh key for each case
    ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, L"Software\\Acl", L"v", 1), ERROR_SUCCESS);
    // Gives the key one subkey, which the enumeration, tree delete and open-by-create cases need
    // as their target.
    ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, L"Software\\Acl\\Existing", L"v", 1), ERROR_SUCCESS);
    HKEY key = Open(L"Software\\Acl", c.access);
    HKEY sub = nullptr;
    wchar_t name[16];
    DWORD chars = 16, size = 4;
    BYTE data[4];
    // Not one of the expected codes, so an operation that left it unset would fail the comparison.
    LONG rc = -1;
    switch (c.call) {
      case Call::Query: rc = RegQueryValueExW(key, L"v", nullptr, nullptr, data, &size); break;
      case Call::Set: rc = RegSetValueExW(key, L"v", 0, REG_DWORD, Bytes(DWORD{2}).data(), 4); break;
      case Call::DeleteValue: rc = RegDeleteValueW(key, L"v"); break;
      case Call::CreateNewSubkey:
      // Both cases make the same create call and differ only in the name. A read handle may reach
      // "Existing" this way but may not add "New".
      case Call::OpenExistingSubkey:
        rc = RegCreateKeyExW(key, c.call == Call::CreateNewSubkey ? L"New" : L"Existing", 0, nullptr, 0, KEY_READ,
                             nullptr, &sub, nullptr);
        if (sub) RegCloseKey(sub);
        break;
      case Call::DeleteTree: rc = RegDeleteTreeW(key, L"Existing"); break;
      case Call::EnumKeys: rc = RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr); break;
      case Call::EnumValues: rc = RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr); break;
    }
    EXPECT_EQ(rc, c.expected);
    RegCloseKey(key);
    // Set would have stored 2, DeleteValue removed "v", DeleteTree removed "Existing" and create
    // added "New", so these three checks cover each change that can be refused.
    if (c.expected == ERROR_ACCESS_DENIED) {
      EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Acl", L"v"), 1u) << "a refused write changes nothing";
      EXPECT_TRUE(regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Acl\\Existing", L"v"));
      HKEY none = nullptr;
      EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Acl\\New", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    }
  }
}

// Tries malformed paths, names, options and data one by one, and expects a particular error code
// for each.
TEST_F(RegistryValues, BadNamesAndDataAreRefused) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  // The doubled backslash leaves an empty name in the middle of the path.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, std::wstring(256, L'k').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Line\nBreak", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Vol", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_INVALID_PARAMETER);
  std::wstring deep = L"Deep";
  // Makes a path of 513 levels, "Deep" and 512 below it. Each name is short, so only the depth can
  // be the cause of the refusal.
  for (int i = 0; i < 512; ++i) deep += L"\\k";
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, deep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  // The handle is shared by all the calls above, so this shows that none of them left a key in it.
  EXPECT_EQ(key, nullptr);

  // Unlike a leading or doubled backslash, a single one at the end is accepted.
  key = Create(L"Software\\Trailing\\");
  // Text must fill whole characters, and 6 bytes is one and a half of them at 4 bytes each.
  BYTE odd[6] = {'a', 0, 0, 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(key, L"odd", 0, REG_SZ, odd, sizeof odd), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key, L"a\nb", 0, REG_DWORD, Bytes(DWORD{1}).data(), 4), ERROR_INVALID_PARAMETER);
  // Null data is refused here because the size claims 4 bytes.
  EXPECT_EQ(RegSetValueExW(key, L"null data", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
  RegCloseKey(key);
}

// The older calls, as a class registration and a file-association lookup use
// them.
TEST_F(RegistryValues, DefaultValueCallsOnTheClassesRoot) {
  // A single call both creates the key and sets its default value, with no handle to open or
  // close.
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L".htm", REG_SZ, L"htmlfile", 0), ERROR_SUCCESS);
  // Dividing by the character size gives 65 characters in 260 bytes, and the size passed to the
  // query is in bytes too.
  wchar_t text[260 / sizeof(wchar_t)];
  LONG size = sizeof text;
  ASSERT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, L".HTM", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, L"htmlfile");
  // The 8 letters and the null make 9 characters, 36 bytes.
  EXPECT_EQ(size, static_cast<LONG>(9 * sizeof(wchar_t)));

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, L"htmlfile\\shell\\open\\command", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  size = sizeof text;
  // A key without a default value reads as empty text and success, while a key that does not exist
  // gives an error further down.
  EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, L"htmlfile", text, &size), ERROR_SUCCESS) << "no default value";
  EXPECT_STREQ(text, L"");
  // Two bytes cannot hold even one character, so the query of "long" must report that more room is
  // needed.
  size = 2;
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L"long", REG_SZ, L"longer than two bytes", 0), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, L"long", text, &size), ERROR_MORE_DATA);
  EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, L"missing", text, &size), ERROR_FILE_NOT_FOUND);

  // Changes through the predefined root are on disk at once.
  sb::win::test::ForgetRegistryState();
  // The size was last used for the failing queries, so it must be set to the whole buffer again.
  size = sizeof text;
  EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, L".htm", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, L"htmlfile");
}

}  // namespace
