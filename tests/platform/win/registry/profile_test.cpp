// Profile (INI) files: lookups, buffer rules and edits, as tables of cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "testsupport/temp_home.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

namespace fs = std::filesystem;

// Exercises the INI calls from the outside: a test puts exact bytes in settings.ini, calls the
// profile functions with its path, and compares the returned count, the last error, the buffer or
// the file's bytes. The main read and write rules are tables, and a row starts by removing the
// file the row before it left. The later tests cover encodings, a round trip and the places a name
// can lead to. The Profile fixture owns the temporary folder; only the last test also needs a
// temporary home, for names without a path.
struct GetCase {
  const char* label;
  std::optional<std::string> file;  // none: no file at all
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* fallback;
  // Room in characters, counting the closing null.
  DWORD size;
  std::wstring expected;  // the buffer up to the returned count (lists keep their nulls)
  // Characters copied, without the closing null; in a list the null after each name counts, so A
  // and b give 4.
  DWORD result;
};

class Profile : public ::testing::Test {
 protected:
  // A full path, because a bare file name is looked up in the per-user root instead.
  fs::path Ini() const { return dir_.path() / "settings.ini"; }
  // Returns by value: c_str() of the result is valid only within the full expression that calls
  // it.
  std::wstring IniName() const { return sb::FromUtf8(Ini().string()); }

  sb::test::TempDir dir_;
};

TEST_F(Profile, GetFollowsTheWindowsRules) {
  const std::string basic = "[Export]\nAddHeader=1\nStartRow=12\n[Import]\nStartRow=2\n";
  // The rows pin down which match wins and how a result is cut. With K=abc, a size of 4 holds abc
  // and its null, while 3 leaves room for ab only. A repeated section is not merged: L stands in
  // the second [E], so the lookup returns the default d. The section list drops [a] because [A]
  // already stands for it. The full Alpha and Beta list needs 12 characters; a size of 8 returns
  // the 6 of Alpha and its null, followed by the list's own null.
  const std::vector<GetCase> cases = {
      {"a value", basic, L"Export", L"StartRow", L"d", 64, L"12", 2},
      {"the key's own section", basic, L"Import", L"StartRow", L"d", 64, L"2", 1},
      {"names ignore case", "[EXPORT]\naddheader=1\n", L"export", L"AddHeader", L"d", 64, L"1", 1},
      {"blanks trimmed", "  [ Export ]  \n\t AddHeader  =   1 2 \t\n", L"Export", L"AddHeader", L"d", 64, L"1 2", 3},
      {"missing key", basic, L"Export", L"Nope", L"dflt", 64, L"dflt", 4},
      {"missing section", basic, L"Nope", L"AddHeader", L"dflt", 64, L"dflt", 4},
      {"missing file", std::nullopt, L"Export", L"AddHeader", L"dflt", 64, L"dflt", 4},
      {"null default", basic, L"Export", L"Nope", nullptr, 64, L"", 0},
      {"default's trailing blanks cut", basic, L"Export", L"Nope", L"dflt  ", 64, L"dflt", 4},
      {"empty value is found", "[E]\nK=\n", L"E", L"K", L"dflt", 64, L"", 0},
      {"truncated to the buffer", "[E]\nK=abcdef\n", L"E", L"K", L"", 4, L"abc", 3},
      {"exact fit", "[E]\nK=abc\n", L"E", L"K", L"", 4, L"abc", 3},
      {"one short", "[E]\nK=abc\n", L"E", L"K", L"", 3, L"ab", 2},
      {"default truncated too", basic, L"E", L"K", L"abcdef", 3, L"ab", 2},
      {"double quotes removed", "[E]\nK=\" spaced \"\n", L"E", L"K", L"", 64, L" spaced ", 8},
      {"single quotes removed", "[E]\nK='x'\n", L"E", L"K", L"", 64, L"x", 1},
      {"unpaired quote kept", "[E]\nK=\"x\n", L"E", L"K", L"", 64, L"\"x", 2},
      {"comment is no key", "[E]\n;K=1\n", L"E", L"K", L"d", 64, L"d", 1},
      {"line without '=' is no key", "[E]\nK\n", L"E", L"K", L"d", 64, L"d", 1},
      {"first of repeated keys", "[E]\nK=1\nK=2\n", L"E", L"K", L"", 64, L"1", 1},
      {"first of repeated sections", "[E]\nK=1\n[E]\nK=2\nL=3\n", L"E", L"L", L"d", 64, L"d", 1},
      {"keys before any section", "K=1\n[E]\n", L"E", L"K", L"d", 64, L"d", 1},
      {"byte-order mark", "\xEF\xBB\xBF[E]\nK=1\n", L"E", L"K", L"", 64, L"1", 1},
      {"CR LF", "[E]\r\nK=1\r\n", L"E", L"K", L"", 64, L"1", 1},
      {"UTF-8 text", "[E]\nK=\xC5\xBEluv\n", L"E", L"K", L"", 64, L"\u017eluv", 4},
      {"value with '='", "[E]\nK=a=b\n", L"E", L"K", L"", 64, L"a=b", 3},
      {"section names", "[A]\nx=1\n[b]\n[a]\n", nullptr, nullptr, L"d", 64, std::wstring(L"A\0b\0", 4), 4},
      {"key names", "[A]\nx=1\n;c=2\ny = 2\n", L"a", nullptr, L"d", 64, std::wstring(L"x\0y\0", 4), 4},
      {"no such section's keys", "[A]\nx=1\n", L"B", nullptr, L"d", 64, L"", 0},
      {"truncated list", "[Alpha]\n[Beta]\n", nullptr, nullptr, L"", 8, std::wstring(L"Alpha\0", 6), 6},
      {"list in a buffer of one", "[Alpha]\n", nullptr, nullptr, L"", 1, L"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The missing-file row needs the file gone, and removing one that does not exist is no error.
    fs::remove(Ini());
    if (c.file) sb::test::WriteFile(Ini(), *c.file);
    // Four cells beyond the stated size, filled with '#', show a write past the end without
    // leaving the vector.
    std::vector<wchar_t> buffer(c.size + 4, L'#');
    DWORD got = GetPrivateProfileStringW(c.section, c.key, c.fallback, buffer.data(), c.size, IniName().c_str());
    EXPECT_EQ(got, c.result);
    // Built from the count, not up to the first null, so the nulls between list names are compared
    // too.
    EXPECT_EQ(std::wstring(buffer.data(), got), c.expected);
    EXPECT_EQ(buffer[got], L'\0');
    if (!c.key && got > 0) {
      EXPECT_EQ(buffer[got - 1], L'\0') << "a list ends with two nulls";
    }
    EXPECT_EQ(buffer[c.size], L'#') << "nothing written past the buffer";
  }
  // A size of 0 has no room even for the null: the call returns 0 and leaves the memory alone.
  wchar_t untouched[2] = {L'#', L'#'};
  EXPECT_EQ(GetPrivateProfileStringW(L"E", L"K", L"d", untouched, 0, IniName().c_str()), 0u);
  EXPECT_EQ(untouched[0], L'#');
}

TEST_F(Profile, GetIntReadsADecimalNumber) {
  sb::test::WriteFile(Ini(), "[E]\nA=12\nB= -5 \nC=7px\nD=px\nE=\nF=+3\n");
  struct {
    const wchar_t* key;
    // Digits are read up to the first other character, so 7px gives 7 and px gives 0; the fallback
    // 99 is only for an empty or missing value. The result is unsigned: -5 comes back as
    // 4294967291.
    UINT expected;
  } cases[] = {{L"A", 12}, {L"B", static_cast<UINT>(-5)}, {L"C", 7}, {L"D", 0}, {L"E", 99}, {L"F", 3}, {L"G", 99}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(L"e", c.key, 99, IniName().c_str()), c.expected) << c.key;
}

// One write on a known file. A null text deletes the key and a null key the whole section; in the
// rows with result FALSE, after repeats before, as a refused call leaves the file as it was.
struct WriteCase {
  const char* label;
  std::optional<std::string> before;
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* text;
  BOOL result;
  std::optional<std::string> after;  // none: no file
};

TEST_F(Profile, WriteChangesOnlyWhatItMust) {
  // The expected bytes fix where an edit lands. C=3 goes straight after A=1, so the comment above
  // [Import] stays with [Import]. A section appended to existing text is set off by an empty line.
  // Added lines take the file's own ending, CR LF or LF. Deleting a section removes everything up
  // to the next header, the comment "; c" included.
  const std::vector<WriteCase> cases = {
      {"creates the file", std::nullopt, L"Export", L"AddHeader", L"1", TRUE, "[Export]\nAddHeader=1\n"},
      {"adds a key after the section's last key, keeping comments",
       "; my settings\n[Export]\nA=1\n; about Import\n[Import]\nB=2\n", L"Export", L"C", L"3", TRUE,
       "; my settings\n[Export]\nA=1\nC=3\n; about Import\n[Import]\nB=2\n"},
      {"replaces a value, keeping the key's spelling and spacing", "[Export]\n  AddHeader = 0\nX=1\n", L"EXPORT",
       L"addheader", L"1", TRUE, "[Export]\n  AddHeader = 1\nX=1\n"},
      {"appends a section", "[Export]\nA=1\n", L"Import", L"B", L"2", TRUE, "[Export]\nA=1\n\n[Import]\nB=2\n"},
      {"ends an unended last line", "[Export]\nA=1", L"Export", L"B", L"2", TRUE, "[Export]\nA=1\nB=2\n"},
      {"keeps CR LF", "[Export]\r\nA=1\r\n", L"Export", L"B", L"2", TRUE, "[Export]\r\nA=1\r\nB=2\r\n"},
      {"keeps the byte-order mark", "\xEF\xBB\xBF[E]\nA=1\n", L"E", L"A", L"2", TRUE, "\xEF\xBB\xBF[E]\nA=2\n"},
      {"keeps bytes that are not UTF-8", "[E]\nX=\xFF\xFE\nA=1\n", L"E", L"A", L"2", TRUE, "[E]\nX=\xFF\xFE\nA=2\n"},
      {"into an empty section", "[E]\n[F]\n", L"E", L"A", L"1", TRUE, "[E]\nA=1\n[F]\n"},
      {"non-ASCII text as UTF-8", std::nullopt, L"E", L"A", L"\u017e", TRUE, "[E]\nA=\xC5\xBE\n"},
      {"null text deletes the key", "[E]\nA=1\nB=2\n", L"E", L"a", nullptr, TRUE, "[E]\nB=2\n"},
      {"null key deletes the section", "[E]\nA=1\n; c\n[I]\nB=2\n", L"e", nullptr, nullptr, TRUE, "[I]\nB=2\n"},
      {"deleting what is missing changes nothing", "[E]\nA=1\n", L"E", L"Z", nullptr, TRUE, "[E]\nA=1\n"},
      {"deleting in a missing file makes none", std::nullopt, L"E", nullptr, nullptr, TRUE, std::nullopt},
      {"a line break in the text is refused", "[E]\nA=1\n", L"E", L"A", L"1\nB=2", FALSE, "[E]\nA=1\n"},
      {"'=' in a key is refused", "[E]\n", L"E", L"A=B", L"1", FALSE, "[E]\n"},
      {"']' in a section is refused", std::nullopt, L"E]x", L"A", L"1", FALSE, std::nullopt},
      {"null section alone is refused", "[E]\n", nullptr, L"A", L"1", FALSE, "[E]\n"},
      {"all null is a flush", "[E]\n", nullptr, nullptr, nullptr, TRUE, "[E]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Ini());
    if (c.before) sb::test::WriteFile(Ini(), *c.before);
    // Clears an earlier failure's code, which could otherwise pass for this call's.
    SetLastError(0);
    EXPECT_EQ(WritePrivateProfileStringW(c.section, c.key, c.text, IniName().c_str()), c.result);
    if (!c.result) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    ASSERT_EQ(fs::exists(Ini()), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(sb::test::ReadFile(Ini()), *c.after);
    }
  }
}

// UTF-16 with its BOM, as the platform's own editor saves an INI file: read,
// and written back in that encoding.
TEST_F(Profile, Utf16FilesAreReadAndStayUtf16) {
  const std::u16string text = u"[Export]\r\nXCoord=0\r\nN\u00E1zev=Dve\u0159e \U0001F6AA\r\n";
  for (bool big : {false, true}) {
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
      // One unit splits into two bytes whose order follows the mark: U+0159 is 59 01 in
      // little-endian and 01 59 in big-endian.
      char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
      bytes += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    sb::test::WriteFile(Ini(), bytes);
    wchar_t value[64] = {};
    EXPECT_EQ(GetPrivateProfileStringW(L"Export", L"XCoord", L"", value, 64, IniName().c_str()), 1u) << big;
    EXPECT_STREQ(value, L"0");
    // The last character counts as one wchar_t here, although the file stores it as a surrogate
    // pair, so the total is 7 and not 8.
    EXPECT_EQ(GetPrivateProfileStringW(L"Export", L"N\u00E1zev", L"", value, 64, IniName().c_str()), 7u) << big;
    EXPECT_STREQ(value, L"Dve\u0159e \U0001F6AA");
    ASSERT_TRUE(WritePrivateProfileStringW(L"Export", L"XCoord", L"1", IniName().c_str()));
    const std::string written = sb::test::ReadFile(Ini());
    EXPECT_EQ(written.substr(0, 2), bytes.substr(0, 2)) << big;
    EXPECT_EQ(written.size(), bytes.size()) << big;  // one character for one
    EXPECT_EQ(GetPrivateProfileIntW(L"Export", L"XCoord", 9, IniName().c_str()), 1u) << big;
  }  // After the mark, bytes that are no UTF-16 (half a unit at the end, a
  // surrogate alone) are kept as the bytes they are: an edit elsewhere
  // leaves them as they came (found by the INI reader's fuzz target).
  for (const std::string& odd : {std::string("\xFF\xFE\n\n\xD7"), std::string("\xFF\xFE\x00\xD8\n\x00")}) {
    sb::test::WriteFile(Ini(), odd);
    ASSERT_TRUE(WritePrivateProfileStringW(L"Other", L"Key", L"1", IniName().c_str()));
    // Only the front is compared, because the new section is added behind the old bytes.
    EXPECT_EQ(sb::test::ReadFile(Ini()).substr(0, odd.size()), odd);
  }
}

TEST_F(Profile, WhatIsWrittenReadsBack) {
  for (const wchar_t* key : {L"AddHeader", L"StartRow", L"JTSK"})
    ASSERT_TRUE(WritePrivateProfileStringW(L"Export", key, L"-7", IniName().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Import", L"StartRow", L"2", IniName().c_str()));
  // The call returns a UINT, so -7 arrives as 4294967289 and the cast brings the sign back.
  EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(L"Export", L"StartRow", 0, IniName().c_str())), -7);
  EXPECT_EQ(GetPrivateProfileIntW(L"Import", L"StartRow", 0, IniName().c_str()), 2u);
  EXPECT_EQ(sb::test::ReadFile(Ini()), "[Export]\nAddHeader=-7\nStartRow=-7\nJTSK=-7\n\n[Import]\nStartRow=2\n");
}

TEST_F(Profile, WhereFilesAre) {
  sb::test::TempHome home;
  ASSERT_TRUE(WritePrivateProfileStringW(L"E", L"A", L"1", L"bare.ini"));
  EXPECT_EQ(sb::test::ReadFile(home.path() / "bare.ini"), "[E]\nA=1\n") << "a bare name is in the per-user root";

  // The folder settings.ini.d does not exist, and a write creates files but no folders.
  std::wstring missing_dir = IniName() + L".d/x.ini";
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(L"E", L"A", L"1", missing_dir.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // A link stays a link; the file it names is the one written.
  sb::test::WriteFile(Ini(), "[E]\nA=1\n");
  fs::create_symlink(Ini(), dir_.path() / "link.ini");
  std::wstring link = sb::FromUtf8((dir_.path() / "link.ini").string());
  ASSERT_TRUE(WritePrivateProfileStringW(L"E", L"A", L"2", link.c_str()));
  // Replacing the link's own path by a rename would have left a plain file here.
  EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.ini"));
  EXPECT_EQ(sb::test::ReadFile(Ini()), "[E]\nA=2\n");

  // But nothing in the per-user root is read or written through a link.
  fs::create_symlink(Ini(), home.path() / "planted.ini");
  wchar_t buffer[16];
  // The link's target does hold A=2, so getting the fallback's 4 characters shows that the link
  // was not followed.
  EXPECT_EQ(GetPrivateProfileStringW(L"E", L"A", L"none", buffer, 16, L"planted.ini"), 4u);
  EXPECT_EQ(std::wstring(buffer), L"none");
  EXPECT_FALSE(WritePrivateProfileStringW(L"E", L"A", L"3", L"planted.ini"));
  EXPECT_EQ(sb::test::ReadFile(Ini()), "[E]\nA=2\n");
}

}  // namespace
