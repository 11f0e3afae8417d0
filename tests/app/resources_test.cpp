// The resource module as the module's code sees it: strings by number, the
// dialog templates and menus, and the help beside the module.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "app/module_attach.h"
#include "app/res_string.h"
#include "app/sbond_app.h"
#include "cad/host/host.h"
#include "cad/host/documents.h"
#include "cad/host/keywords.h"
#include "testsupport/temp_home.h"
#include "ui/resources.h"
#include "win/msgbox_sink.h"

namespace fs = std::filesystem;

namespace {

// The test program lives in the build's bin folder, beside sbond17res.dll,
// so attaching with the program's own handle finds the resource module.
class AppResources : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but googletest still calls TearDown, so DetachModule
  // also runs after a failed attach.
  void SetUp() override { ASSERT_TRUE(AttachModule(nullptr)); }
  void TearDown() override { DetachModule(); }
};

}  // namespace

TEST_F(AppResources, StringsComeFromTheResourceModuleAndTheStackIsRestored) {
  auto& docs = cadhost::Host::Get().documents();
  // Taken before the first lookup, so the comparison below covers lookups that find a string as
  // well as the one that finds none.
  size_t depth = docs.resource_depth();
  EXPECT_EQ(theResString.LoadResourceString(12), L"Block name");
  EXPECT_EQ(theResString.LoadResourceString(5), L"Sheetbond");
  EXPECT_EQ(theResString.LoadResourceString(3), L"") << "no such string";
  EXPECT_EQ(docs.resource_depth(), depth);
  // Only presence is checked for these numbers: a missing string comes back empty, as number 3
  // does above.
  for (UINT id : {1u, 2u, 4u, 6u, 8u, 9u, 10u, 11u, 31u, 35u, 36u, 37u, 38u, 39u, 40u, 41u, 42u, 43u, 53u, 54u})
    EXPECT_FALSE(theResString.LoadResourceString(id).empty()) << "string " << id;
  // Header texts and their keys, 13 to 30: all there and all different.
  std::set<std::wstring> texts;
  for (UINT id = 13; id <= 30; ++id) texts.insert(theResString.LoadResourceString(id));
  // 13 to 30 inclusive is 18 numbers, and a repeated text would collapse in the set. One missing
  // string would still leave 18 distinct entries, the empty one among them, so the next check
  // rules that out.
  EXPECT_EQ(texts.size(), 18u);
  EXPECT_EQ(texts.count(L""), 0u);
}

TEST_F(AppResources, TheKeywordListYieldsTheTwelveGlobalKeywords) {
  auto list = cadhost::KeywordList::Parse(theResString.LoadResourceString(7));
  ASSERT_TRUE(list.has_value());
  const std::vector<std::wstring> expected = {L"Export", L"Export2", L"Selection+export", L"Export3",
                                              L"Export4", L"Import",  L"Options",          L"Connect",
                                              L"Disconnect", L"Import2", L"Toolbar",     L"Help"};
  // Vectors compare element by element, so the order of the keywords in string 7 counts as much as
  // their spelling.
  EXPECT_EQ(list->globals(), expected);
  struct Case {
    const wchar_t* typed;
    const wchar_t* keyword;
  } cases[] = {{L"_import2", L"Import2"}, {L"export2", L"Export2"}, {L"EXPORT2", L"Export2"},
               {L"e", L"Export"},         {L"_export4", L"Export4"}, {L"help", L"Help"},
               {L"selection+export", L"Selection+export"}, {L"d", L"Disconnect"}};
  for (const Case& c : cases) EXPECT_EQ(list->Match(c.typed).value_or(L"<none>"), c.keyword) << c.typed;
  // Sharing the start "Export" with real keywords is not enough: a wrong last character gives no
  // match, not the nearest keyword.
  EXPECT_FALSE(list->Match(L"Export5").has_value());
}

TEST_F(AppResources, DialogTemplatesAndMenusAreFoundThroughTheFrameworkSearch) {
  HINSTANCE resource = TheSbondApp().m_hResource;
  for (WORD id : {1001, 132, 1002, 1003, 131, 9})
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_DIALOG), resource) << "dialog " << id;
  for (WORD id : {1006, 1009})
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_MENU), resource) << "menu " << id;
  // A number without a dialog gives null, not some default module.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(4242), RT_DIALOG), nullptr);

  // Pushed by the host, the resource module is the framework's current one.
  auto& docs = cadhost::Host::Get().documents();
  docs.pushResourceHandle(resource);
  EXPECT_EQ(AfxGetResourceHandle(), resource);
  docs.popResourceHandle();
  // With the handle popped the current module differs again, which shows that the push brought
  // about the match above.
  EXPECT_NE(AfxGetResourceHandle(), resource);
}

TEST_F(AppResources, HelpOpensTheFileBesideTheModuleAndAMissingOneIsTheViewersToReport) {
  setenv("SHEETBOND_BATCH", "1", 1);
  auto sink = std::make_shared<sb::win::HeadlessMessageBoxSink>();
  // The earlier sink is kept so that the end of the test can put it back.
  auto previous = sb::win::SetMessageBoxSink(sink);
  CSbondApp& app = TheSbondApp();

  testing::internal::CaptureStdout();
  app.ShowHelp();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "HTML Help: " + (sbtest::BuildBin() / "sbond.chm").string() + "\n");
  EXPECT_TRUE(sink->Boxes().empty());

  // A module folder without the help file.
  sbtest::TempDir dir;
  // Only the library is copied, so the folder has a loadable module but no sbond.chm.
  fs::copy_file(sbtest::BuildBin() / "sbond17res.dll", dir.path() / "sbond17res.dll");
  HMODULE elsewhere = LoadLibraryW((dir.path() / "sbond17res.dll").wstring().c_str());
  ASSERT_NE(elsewhere, nullptr);
  HINSTANCE self = app.m_hInstance;
  // ShowHelp looks beside the module that m_hInstance names, so swapping the handle moves the
  // search to the temporary folder.
  app.m_hInstance = elsewhere;
  testing::internal::CaptureStdout();
  app.ShowHelp();
  out = testing::internal::GetCapturedStdout();
  // Put back before FreeLibrary, so the application object never holds the handle of an unloaded
  // module.
  app.m_hInstance = self;
  FreeLibrary(elsewhere);

  EXPECT_EQ(out, "");
  auto boxes = sink->Boxes();
  // Fatal, because the lines below index the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"HTML Help");
  EXPECT_NE(boxes[0].text.find((dir.path() / "sbond.chm").wstring()), std::wstring::npos);

  sb::win::SetMessageBoxSink(previous);
  unsetenv("SHEETBOND_BATCH");
}
