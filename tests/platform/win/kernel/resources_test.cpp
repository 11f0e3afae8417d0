// Resources of a module built from a resource script: strings, blobs, named
// resources, languages, cursors, and the version record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/temp_home.h"
#include "win/resources.h"
#include "win/version.h"

namespace fs = std::filesystem;

namespace {

// Reads back the resources compiled into sbtest_res.dll and compares them with known texts and
// source files. The fixture holds the module loaded during each test, because LockResource returns
// memory that belongs to it; String and Bytes copy their results out. The VersionInfo tests do
// without the fixture and work from the file path, since the version calls must read a module
// without running it.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW((sb::test::BuildBin() / "sbtest_res.dll").wstring().c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override { FreeLibrary(module_); }
  // The buffer starts full of '?', so the terminator check proves that LoadStringW wrote one. size
  // includes the terminator: 8 leaves room for the 7 characters of "Caption".
  std::wstring String(UINT id, int size = 256) {
    std::wstring buffer(static_cast<size_t>(size), L'?');
    int n = LoadStringW(module_, id, buffer.data(), size);
    EXPECT_EQ(buffer[static_cast<size_t>(n)], L'\0');
    return buffer.substr(0, static_cast<size_t>(n));
  }
  // A failed lookup returns its error code as text, so one comparison covers content and failure
  // alike. Note the order: type first here, but name first in FindResourceW.
  std::string Bytes(LPCWSTR type, LPCWSTR name) {
    HRSRC r = FindResourceW(module_, name, type);
    if (!r) return "<none " + std::to_string(GetLastError()) + ">";
    auto* p = static_cast<const char*>(LockResource(LoadResource(module_, r)));
    return std::string(p, SizeofResource(module_, r));
  }
  HMODULE module_ = nullptr;
};

TEST_F(Resources, StringsByNumber) {
  EXPECT_EQ(String(1), L"First");
  EXPECT_EQ(String(4), L"Caption with \"quotes\" and a tab\there");
  // Strings are stored in blocks of 16: the block is id / 16 + 1 and the slot id % 16, so 17 is
  // block 2, slot 1, and 300 is block 19, slot 12.
  EXPECT_EQ(String(17), L"Block two, slot one");
  EXPECT_EQ(String(300), L"Gr\u00fc\u00dfe, \u65e5\u672c");
  EXPECT_EQ(String(2), L"");    // a hole in a block that exists
  EXPECT_EQ(String(9999), L"");  // a block that does not
  EXPECT_EQ(String(4, 8), L"Caption");  // cut to the buffer, terminated
}

TEST_F(Resources, StringSizeZeroGivesTheTextItself) {
  const wchar_t* text = nullptr;
  // With size 0 the buffer argument receives a pointer to the stored text, hence the address of
  // text. That text has no promised terminator, so the length must come from n.
  int n = LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_EQ(n, 19);
  EXPECT_EQ(std::wstring(text, static_cast<size_t>(n)), L"Block two, slot one");
}

TEST_F(Resources, LanguagesAreChosenAsWindowsDoes) {
  // FindResourceW: US English over the German entry of the same block.
  EXPECT_EQ(String(1), L"First");
  // The name is the block number, not a string id: block 1 holds strings 0 to 15.
  HRSRC german = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), 0x0407);
  ASSERT_NE(german, nullptr);
  auto* p = static_cast<const WCHAR*>(LockResource(LoadResource(module_, german)));
  EXPECT_EQ(p[0], 0);  // slot 0 empty
  // Each slot is a length followed by that many characters. The empty slot 0 takes only p[0], so
  // p[1] is the length of string 1 (5) and its text starts at p + 2.
  EXPECT_EQ(std::wstring(p + 2, static_cast<size_t>(p[1])), L"Erste");
  EXPECT_EQ(FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(1), 0x040C), nullptr);
  // Type and name exist, only the language does not, and the code says so.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

TEST_F(Resources, BlobsAndNamedResources) {
  const std::string blob = sb::test::ReadFile(sb::test::SourceDir() / "tests/platform/win/kernel/modules/blob.bin");
  EXPECT_EQ(Bytes(RT_RCDATA, MAKEINTRESOURCEW(7)), blob);
  EXPECT_EQ(Bytes(RT_DIALOG, MAKEINTRESOURCEW(101)), blob);
  // "#7" is the textual form of the id 7, not a resource named "#7".
  EXPECT_EQ(Bytes(RT_RCDATA, L"#7"), blob);
  EXPECT_EQ(Bytes(L"custom", L"NAMED"), "custom named resource");  // names ignore case
  // The error tells how far the search got: no menu at all gives the type error, a missing id
  // among existing RT_RCDATA entries the name error.
  EXPECT_EQ(Bytes(RT_MENU, MAKEINTRESOURCEW(7)), "<none " + std::to_string(ERROR_RESOURCE_TYPE_NOT_FOUND) + ">");
  EXPECT_EQ(Bytes(RT_RCDATA, MAKEINTRESOURCEW(8)), "<none " + std::to_string(ERROR_RESOURCE_NAME_NOT_FOUND) + ">");
  // A resource handle of another module is refused.
  HMODULE other = LoadLibraryW((sb::test::BuildBin() / "sbtest_ok.dll").wstring().c_str());
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(7), RT_RCDATA);
  EXPECT_EQ(LoadResource(other, r), nullptr);
  EXPECT_EQ(FindResourceW(other, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);
  // A module without any resources gives a third code, different from a missing type or name.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  FreeLibrary(other);
}

TEST_F(Resources, CursorIsSplitIntoDirectoryAndImage) {
  const std::string group = Bytes(RT_GROUP_CURSOR, MAKEINTRESOURCEW(106));
  // A 6-byte header and one 14-byte entry. The id of the image is the entry's last two bytes, at 6
  // + 12 = 18.
  ASSERT_EQ(group.size(), 6u + 14u);
  // Reads two bytes, low one first; the casts keep bytes above 0x7F from being sign-extended.
  auto u16 = [](const std::string& s, size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
  };
  EXPECT_EQ(u16(group, 2), 2u);   // cursor
  EXPECT_EQ(u16(group, 4), 1u);   // one image
  EXPECT_EQ(u16(group, 6), 32u);  // width
  EXPECT_EQ(u16(group, 8), 64u);  // height of colour and mask
  const unsigned image_id = u16(group, 18);
  const std::string image = Bytes(RT_CURSOR, MAKEINTRESOURCEW(image_id));
  EXPECT_EQ(u16(image, 0), 5u);  // hot spot
  EXPECT_EQ(u16(image, 2), 2u);
  const std::string file = sb::test::ReadFile(sb::test::SourceDir() / "tests/platform/win/kernel/modules/hand.cur");
  // The resource puts 4 bytes of hot spot before the image, while the file has a 6-byte header and
  // a 16-byte entry, 22 in all. What follows must be identical.
  EXPECT_EQ(image.substr(4), file.substr(22));
}

TEST(VersionInfo, FixedNumbersAndTextsWithoutRunningTheModule) {
  sb::test::TempDir dir;
  // Gives DllMain a place to write, so that a missing log proves it did not run.
  setenv("SB_TEST_MODULE_LOG", (dir.path() / "log").c_str(), 1);
  const std::wstring file = (sb::test::BuildBin() / "sbtest_res.dll").wstring();
  // Starts at a value other than 0 to show that the call itself clears it.
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, data.data()));
  EXPECT_FALSE(fs::exists(dir.path() / "log"));  // DllMain never ran
  unsetenv("SB_TEST_MODULE_LOG");

  // The pointers returned by VerQueryValueW point into data, so they are valid only as long as the
  // vector and must not be freed.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // Each DWORD packs two numbers, the high word first: 1.2 in MS and 3.4 in LS.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), 2);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), 3);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 4);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);

  struct Text {
    const wchar_t* query;
    const wchar_t* value;
  } texts[] = {{L"\\StringFileInfo\\040904B0\\CompanyName", L"Norvik"},
               {L"\\stringfileinfo\\040904b0\\FileVersion", L"1.2.3.4"},
               {L"\\StringFileInfo\\040904B0\\FileDescription", L"Sheetbond test resources"}};
  // The second query is in lower case: keys are matched without regard to case.
  for (const Text& t : texts) {
    wchar_t* value = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), t.query, reinterpret_cast<LPVOID*>(&value), &length)) << t.query;
    EXPECT_EQ(std::wstring(value), t.value);
    EXPECT_EQ(length, std::wcslen(t.value) + 1);
  }
  DWORD* translation = nullptr;
  ASSERT_TRUE(
      VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length));
  EXPECT_EQ(length, 4u);
  // Language 0x0409 is in the low word and code page 0x04B0 in the high word, the reverse of their
  // order in the key "040904B0".
  EXPECT_EQ(*translation, 0x04B00409u);
  void* nothing = nullptr;
  EXPECT_FALSE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\Missing", &nothing, &length));
}

TEST(VersionInfo, FilesWithoutARecord) {
  EXPECT_EQ(GetFileVersionInfoSizeW((sb::test::BuildBin() / "sbtest_ok.dll").wstring().c_str(), nullptr), 0u);
  // The same module gave ERROR_RESOURCE_DATA_NOT_FOUND to FindResourceW; the version call reports
  // the missing type instead.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(GetFileVersionInfoSizeW(L"/nonexistent/x.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
