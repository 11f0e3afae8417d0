// Opening an address when the shell cannot: the registry's command for web
// pages, with the address handed over as one argument and no shell.
#include "base/text.h"
#include "controls_fixture.h"
#include "ui/hyper_link.h"

namespace {

using ctltest::ControlsTest;
using ctltest::Recorder;
using ctltest::ScopedEnv;

class OpenLinkFallback : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The shell has no program for addresses.
    noOpener_ = std::make_unique<ScopedEnv>("SHEETBOND_OPENER", (dir_.path() / "no-such-opener").string());
  }
  void TearDown() override {
    noOpener_.reset();
    ControlsTest::TearDown();
  }
  // ".htm" is of class "SbTestPage", whose open command is `command`.
  void RegisterPageCommand(const std::wstring& command, const std::wstring& pageClass = L"SbTestPage") {
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L".htm", REG_SZ, pageClass.c_str(), 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, (pageClass + L"\\shell\\open\\command").c_str(), REG_SZ,
                           command.c_str(), 0),
              ERROR_SUCCESS);
  }
  std::wstring Quoted(const std::filesystem::path& path) { return L"\"" + sb::FromUtf8(path.string()) + L"\""; }

  Recorder recorder_{dir_.path()};
  std::unique_ptr<ScopedEnv> noOpener_;
};

// An address that would add a command if it were pasted into a line that a
// shell runs, or add arguments if it were pasted into a command line.
const std::wstring kHostile = L"https://x.invalid/?q=\" & touch PWNED ; echo \\\"done\\\\\" %1 \\";

TEST_F(OpenLinkFallback, TheAddressIsOneArgumentWhereThePlaceholderStood) {
  struct Case {
    const char* name;
    std::wstring tail;  // after the recorder and its output file
    std::wstring address;
    std::vector<std::string> recorded;
  } cases[] = {
      {"quoted placeholder, the rest of the line dropped", L" -new \"%1\" --after", kHostile,
       {"-new", sb::ToUtf8(kHostile)}},
      {"bare placeholder", L" --url=x -tab %1", kHostile, {"--url=x", "-tab", sb::ToUtf8(kHostile)}},
      {"no placeholder: the address goes last", L" -a", kHostile, {"-a", sb::ToUtf8(kHostile)}},
      {"blanks and a trailing backslash", L" \"%1\"", L"C:\\some folder\\page 1.htm\\\\",
       {"C:\\some folder\\page 1.htm\\\\"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = dir_.path() / ("record" + std::to_string(++n));
    RegisterPageCommand(Quoted(recorder_.program()) + L" " + Quoted(record) + c.tail);
    EXPECT_GT(CHyperLink::OpenLink(c.address, SW_SHOW), 32);
    auto args = Recorder::WaitFor(record);
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, c.recorded);
  }
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "PWNED"));
}

TEST_F(OpenLinkFallback, WithoutAUsableCommandTheShellsFailureStands) {
  // No class for web pages.
  EXPECT_EQ(CHyperLink::OpenLink(L"https://x.invalid/", SW_SHOW), SE_ERR_NOASSOC);
  // A class without an open command.
  ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, L".htm", REG_SZ, L"SbNoCommand", 0), ERROR_SUCCESS);
  EXPECT_EQ(CHyperLink::OpenLink(L"https://x.invalid/", SW_SHOW), SE_ERR_NOASSOC);

  const auto record = dir_.path() / "record";
  const std::wstring command = Quoted(recorder_.program()) + L" " + Quoted(record) + L" ";
  // What follows the placeholder is dropped, so it can pad the command: 260
  // bytes of UTF-16 hold 129 characters and the terminator.
  const std::wstring fullest = command + L"\"%1\"" + std::wstring(129 - command.size() - 4, L'x');
  ASSERT_EQ(fullest.size(), 129u);
  // The command before "%1", a blank and the address fill 520 characters
  // with the terminator.
  const std::wstring longest = L"https://x.invalid/" + std::wstring(520 - command.size() - 1 - 1 - 18, L'a');
  struct Case {
    const char* name;
    std::wstring command;
    std::wstring address;
  } cases[] = {
      {"command beyond the registry buffer", fullest + L"x", L"https://x.invalid/"},
      {"command and address beyond the line", fullest, longest + L"a"},
      {"nothing before the placeholder", L"  \"%1\"", L"https://x.invalid/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterPageCommand(c.command);
    EXPECT_EQ(CHyperLink::OpenLink(c.address, SW_SHOW), SE_ERR_NOASSOC);
  }
  EXPECT_FALSE(std::filesystem::exists(record));

  // Right at both limits the command runs.
  RegisterPageCommand(fullest);
  EXPECT_GT(CHyperLink::OpenLink(longest, SW_SHOW), 32);
  auto args = Recorder::WaitFor(record);
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, std::vector<std::string>{sb::ToUtf8(longest)});
}

}  // namespace
