// The hive files: what is written, what a person's edits may contain, when a
// change reaches the file, and what happens to a file that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "registry_test_util.h"
#include "testsupport/temp_home.h"
#include "win/registry_test_hooks.h"
#include "win/winreg.h"

namespace {

namespace fs = std::filesystem;
using regtest::Bytes;

// Checks the registry through its files: a test either makes calls and looks at the hive file, or
// writes a hive by hand and reads it through the calls. ForgetRegistryState stands for a process
// restart; after it, the next access has to load the file again, which separates what was saved
// from what was only in memory. The fixture calls it before and after each test, because that
// state outlives a test while the home folder is new for each one. Some tests also capture stderr,
// where load and save failures are reported.
class RegistryFile : public ::testing::Test {
 protected:
  void SetUp() override { sb::win::test::ForgetRegistryState(); }
  void TearDown() override { sb::win::test::ForgetRegistryState(); }

  // HKCU.reg holds HKEY_CURRENT_USER; one test passes HKCR.reg for HKEY_CLASSES_ROOT.
  fs::path Hive(const char* name = "HKCU.reg") const { return home_.path() / "registry" / name; }
  void WriteHive(const std::string& text, const char* name = "HKCU.reg") {
    sb::test::WriteFile(Hive(name), text);
  }
  // Lists the hives set aside after a failed load, in no fixed order.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> out;
    // directory_iterator throws on a folder that does not exist.
    if (!fs::exists(Hive().parent_path())) return out;
    for (const auto& entry : fs::directory_iterator(Hive().parent_path()))
      if (entry.path().filename().string().rfind("HKCU.reg.corrupt-", 0) == 0) out.push_back(entry.path());
    return out;
  }

  sb::test::TempHome home_;
};

TEST_F(RegistryFile, WritesAReadableRegFile) {
  const wchar_t* path = L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"AddHeader", 0, REG_DWORD, Bytes(DWORD{0}).data(), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"StartRow", 0, REG_DWORD, Bytes(DWORD{10}).data(), 4), ERROR_SUCCESS);
  // 26 is the 25 characters of text plus the closing null, which is part of the stored data.
  auto text = Bytes(std::wstring_view(L"Export \"settings\" in C:\\x", 26));
  // A null name means the key's default value, written as @ in the file.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())), ERROR_SUCCESS);
  BYTE bin[] = {0x00, 0xff};
  ASSERT_EQ(RegSetValueExW(key, L"Bin", 0, REG_BINARY, bin, 2), ERROR_SUCCESS);
  auto expand = Bytes(std::wstring_view(L"%A%", 4));
  ASSERT_EQ(RegSetValueExW(key, L"Path", 0, REG_EXPAND_SZ, expand.data(), static_cast<DWORD>(expand.size())),
            ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(Hive())) << "nothing is written before the key is closed";
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Parent keys get a header of their own even without values, and values keep the order in which
  // they were set. The expandable string is stored as UTF-16 bytes, low byte first: % is 25,00,
  // and the last 00,00 is its null.
  EXPECT_EQ(sb::test::ReadFile(Hive()),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE]\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik]\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond]\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings]\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export]\n"
            "\"AddHeader\"=dword:00000000\n"
            "\"StartRow\"=dword:0000000a\n"
            "@=\"Export \\\"settings\\\" in C:\\\\x\"\n"
            "\"Bin\"=hex:00,ff\n"
            "\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"
            "\n");
  // Mode 0600: the owner reads and writes, nobody else has access.
  EXPECT_EQ(fs::status(Hive()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RegistryFile, ReadsWhatAPersonOrTheWindowsEditorWrites) {
  // 40 bytes, a continued line and 2 more make the 42 checked below.
  std::string long_hex = "hex:";
  for (int i = 0; i < 40; ++i) long_hex += "01,";
  long_hex += "\\\r\n  02,03";
  // Mixes forms the reader must accept: blanks around '=', DWORD in capitals with fewer than eight
  // digits, a value and a key deleted by later lines, and one key named twice in different case.
  WriteHive(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; edited by hand\r\n"
      "[HKEY_CURRENT_USER\\Software\\Hand]\r\n"
      "\"Text\" = \"a \\\"quoted\\\" C:\\\\path \xC5\xBE\"\r\n"
      "@=\"default\"\r\n"
      "\"Number\"=DWORD:FF\r\n"
      "\"Long\"=" + long_hex + "\r\n"
      "\"Quad\"=hex(b):08,07,06,05,04,03,02,01\r\n"
      "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      "\"Gone\"=dword:1\r\n"
      "\"Gone\"=-\r\n"
      "[HKEY_CURRENT_USER\\Software\\Removed]\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Removed]\r\n"
      "[hkey_current_user\\software\\hand]\r\n"
      "\"Later\"=dword:00000002\r\n");
  const wchar_t* hand = L"Software\\Hand";
  auto text = regtest::Read(HKEY_CURRENT_USER, hand, L"Text");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->type, REG_SZ);
  EXPECT_EQ(text->data, Bytes(std::wstring_view(L"a \"quoted\" C:\\path \u017e", 21)));
  EXPECT_EQ(regtest::Read(HKEY_CURRENT_USER, hand, nullptr)->data, Bytes(std::wstring_view(L"default", 8)));
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, hand, L"Number"), 255u);
  auto long_value = regtest::Read(HKEY_CURRENT_USER, hand, L"Long");
  ASSERT_TRUE(long_value);
  EXPECT_EQ(long_value->data.size(), 42u);
  EXPECT_EQ(long_value->data.back(), 3);
  auto quad = regtest::Read(HKEY_CURRENT_USER, hand, L"Quad");
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->type, REG_QWORD);
  unsigned long long q;
  std::memcpy(&q, quad->data.data(), 8);
  // The list is stored low byte first, so 08 is the lowest byte and 01 the highest.
  EXPECT_EQ(q, 0x0102030405060708ULL);
  // Five units: a, null, b, null and the null that ends the list.
  EXPECT_EQ(regtest::Read(HKEY_CURRENT_USER, hand, L"Multi")->data, Bytes(std::wstring_view(L"a\0b\0\0", 5)));
  EXPECT_FALSE(regtest::Read(HKEY_CURRENT_USER, hand, L"Gone"));
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, hand, L"Later"), 2u) << "a repeated [key] adds to it";
  HKEY removed = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Removed", 0, KEY_READ, &removed), ERROR_FILE_NOT_FOUND);

  // A write keeps all of it; the long list is wrapped as the editor wraps it.
  ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, hand, L"New", 1), ERROR_SUCCESS);
  std::string written = sb::test::ReadFile(Hive());
  EXPECT_NE(written.find("\"Long\"=hex:01,01,"), std::string::npos);
  // The wrapped line ends in a plain LF, though the hive was read with CR LF.
  EXPECT_NE(written.find(",\\\n  01,"), std::string::npos) << written;
  // Makes the reads below parse the file just written, not the copy in memory.
  sb::win::test::ForgetRegistryState();
  EXPECT_EQ(regtest::Read(HKEY_CURRENT_USER, hand, L"Long")->data, long_value->data);
  EXPECT_EQ(regtest::Read(HKEY_CURRENT_USER, hand, L"Text")->data, text->data);
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, hand, L"New"), 1u);
}

TEST_F(RegistryFile, ReadsAUtf16ExportOfTheClassesRoot) {
  std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\.htm]\r\n@=\"htmlfile\"\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  WriteHive(bytes, "HKCR.reg");
  auto value = regtest::Read(HKEY_CLASSES_ROOT, L".htm", nullptr);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->data, Bytes(std::wstring_view(L"htmlfile", 9)));
}

TEST_F(RegistryFile, AChangeIsDurableOnceItsKeyIsClosed) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Durable", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The handle stays open from here on, since closing it would write the file.
  ASSERT_EQ(RegSetValueExW(key, L"Unclosed", 0, REG_DWORD, Bytes(DWORD{1}).data(), 4), ERROR_SUCCESS);
  sb::win::test::ForgetRegistryState();  // the process ends without closing
  EXPECT_FALSE(regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Durable", L"Unclosed"));

  ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, L"Software\\Durable", L"Closed", 2), ERROR_SUCCESS);
  sb::win::test::ForgetRegistryState();
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Durable", L"Closed"), 2u);

  // Nobody closes the predefined root handle, so there is no later close at which this value would
  // be saved.
  ASSERT_EQ(RegSetValueExW(HKEY_CURRENT_USER, L"AtTheRoot", 0, REG_DWORD, Bytes(DWORD{3}).data(), 4), ERROR_SUCCESS);
  sb::win::test::ForgetRegistryState();
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, nullptr, L"AtTheRoot"), 3u) << "the root handle writes at once";
}

TEST_F(RegistryFile, SeesAFileChangedByAnotherWriter) {
  ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, L"Software\\Shared", L"Mine", 1), ERROR_SUCCESS);
  // Another writer replaces the file, as every writer does, by a rename.
  fs::path other = Hive().string() + ".other";
  // Written in the same folder, so that the rename swaps the file in one step.
  sb::test::WriteFile(other,
                    "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Shared]\n"
                    "\"Mine\"=dword:00000001\n\"Theirs\"=dword:00000002\n");
  fs::rename(other, Hive());
  // No state is forgotten in between: the read itself must notice that the file was replaced.
  EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"Software\\Shared", L"Theirs"), 2u);
}

struct CorruptCase {
  const char* label;
  std::string text;
  int line;
};

TEST_F(RegistryFile, AnUnreadableHiveIsKeptAsideWithItsLineNamed) {
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  const std::vector<CorruptCase> cases = {
      {"another format", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n", 1},
      {"unclosed quote", header + "[HKEY_CURRENT_USER\\A]\n\"x\"=\"open\n", 4},
      {"value before a key", header + "\"x\"=dword:00000001\n", 3},
      {"bad dword", header + "[HKEY_CURRENT_USER\\A]\n\"ok\"=dword:1\n\"x\"=dword:nothex\n", 5},
      {"key of another hive", header + "[HKEY_LOCAL_MACHINE\\A]\n", 3},
      {"unclosed key line", header + "[HKEY_CURRENT_USER\\A\n", 3},
      {"unknown escape", header + "[HKEY_CURRENT_USER\\A]\n\"x\"=\"a\\nb\"\n", 4},
      {"bad byte in a continued list", header + "[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n  zz\n", 5},
      {"odd string bytes", header + "[HKEY_CURRENT_USER\\A]\n\"x\"=hex(2):41\n", 4},
      {"not UTF-8", header + "[HKEY_CURRENT_USER\\A]\n\"x\"=\"\xC3\x28\"\n", 4},
      {"stray text", header + "[HKEY_CURRENT_USER\\A]\nnonsense\n", 4},
      {"too deep", header + "[HKEY_CURRENT_USER" + [] {
         std::string deep;
         for (int i = 0; i < 513; ++i) deep += "\\k";
         return deep;
       }() + "]\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sb::win::test::ForgetRegistryState();
    // The check below expects exactly one file set aside, so earlier rows' files have to go.
    for (const auto& old : Aside()) fs::remove(old);
    WriteHive(c.text);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(regtest::ReadDword(HKEY_CURRENT_USER, L"A", L"ok")) << "the hive starts empty";
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"A", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find(Hive().string()), std::string::npos) << err;
    EXPECT_NE(err.find("line " + std::to_string(c.line) + ":"), std::string::npos) << err;
    // The open above was a second access to the same hive; it must not add a line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "reported once: " << err;
    auto aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(err.find(aside[0].string()), std::string::npos) << err;
    EXPECT_EQ(sb::test::ReadFile(aside[0]), c.text) << "kept byte for byte";
    // Moved, not copied: the old name is free for a new hive.
    EXPECT_FALSE(fs::exists(Hive()));

    // Work goes on in a fresh file; the damaged one is never touched.
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(regtest::WriteDword(HKEY_CURRENT_USER, L"A", L"ok", 7), ERROR_SUCCESS);
    EXPECT_EQ(regtest::ReadDword(HKEY_CURRENT_USER, L"A", L"ok"), 7u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sb::test::ReadFile(aside[0]), c.text);
    fs::remove(Hive());
  }
}

// What another user could have planted is neither read nor written through:
// a registry folder open to others, and a lock file that is a symbolic link
// (opening it would make a file wherever the link points).
TEST_F(RegistryFile, ARegistryFolderOthersCanReachAndALinkedLockFileAreNotUsed) {
  const wchar_t* path = L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export";
  WriteHive("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export]\r\n\"StartRow\"=dword:00000007\r\n");
  fs::permissions(Hive().parent_path(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  sb::win::test::ForgetRegistryState();
  HKEY key = nullptr;
  // The key is in the file, so not finding it shows the folder was refused.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

  // Closes the folder to others again, so that the link is the only obstacle left for the second
  // half.
  fs::permissions(Hive().parent_path(), fs::perms::owner_all);
  sb::win::test::ForgetRegistryState();
  sb::test::TempDir elsewhere;
  // The link's target does not exist; an open that creates files and follows links would make it.
  fs::create_symlink(elsewhere.path() / "made-here", Hive().string() + ".lock");
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"StartRow", 0, REG_DWORD, Bytes(DWORD{9}).data(), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_CANTWRITE);
  EXPECT_FALSE(fs::exists(elsewhere.path() / "made-here"));
}

// A change that cannot be saved says so, with the reason, where a person
// running the program sees it.
TEST_F(RegistryFile, AChangeThatCannotBeWrittenIsReportedWithItsReason) {
  const wchar_t* path = L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export";
  fs::create_directories(Hive().string() + ".lock");  // nothing can lock the hive
  // create_directories leaves the mode to the umask; a folder open to others would not be used at
  // all, and the failure would have another cause.
  fs::permissions(Hive().parent_path(), fs::perms::owner_all);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"StartRow", 0, REG_DWORD, Bytes(DWORD{9}).data(), 4), ERROR_SUCCESS);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RegCloseKey(key), ERROR_CANTWRITE);
  // "Is a directory" is the system's text for EISDIR, the error from opening a folder as the lock
  // file.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "sheetbond: the registry file " + Hive().string() +
                " cannot be written (cannot lock it: Is a directory); the change is not saved\n");
}

}  // namespace
