// The resource module as the module's code sees it: strings by number, the
// dialog templates and menus, and the help beside the module.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <type_traits>

#include "app/module_attach.h"
#include "res/res_string.h"
#include "app/sbond_app.h"
#include "cad/host/host.h"
#include "cad/host/documents.h"
#include "cad/host/keywords.h"
#include "cad/adslib.h"
#include "testsupport/temp_home.h"
#include "base/text.h"
#include "framework/resources.h"
#include "framework/templates.h"
#include "win/msgbox_sink.h"

namespace fs = std::filesystem;

namespace {

// The test program lives in the build's bin folder, beside sbond17res.dll,
// so attaching with the program's own handle finds the resource module.
class AppResources : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, which relies on m_hResource being set.
  // TearDown still runs, so DetachModule is also called after a failed attach.
  void SetUp() override { ASSERT_TRUE(AttachModule(nullptr)); }
  void TearDown() override { DetachModule(); }
};

}  // namespace

TEST_F(AppResources, StringsComeFromTheResourceModuleAndTheStackIsRestored) {
  // The loader's shape: no data, a table of one slot (no virtual destructor).
  EXPECT_TRUE(std::is_polymorphic_v<CResString>);
  EXPECT_FALSE(std::has_virtual_destructor_v<CResString>);
  EXPECT_EQ(sizeof(CResString), sizeof(void*));
  auto& docs = sb::cad::host::Host::Get().documents();
  size_t depth = docs.resource_depth();
  EXPECT_EQ(theResString.LoadResourceString(12), L"Block name");
  EXPECT_EQ(theResString.LoadResourceString(5), L"Sheetbond met a problem.");
  EXPECT_EQ(theResString.LoadResourceString(3), L"") << "no such string";
  // The depth was read before the loads, one of them for a missing string, so a push without its
  // pop on either path would show here.
  EXPECT_EQ(docs.resource_depth(), depth);
  for (UINT id : {1u, 2u, 4u, 6u, 8u, 9u, 10u, 11u, 31u, 35u, 36u, 37u, 38u, 39u, 40u, 41u, 42u, 43u, 53u, 54u})
    EXPECT_FALSE(theResString.LoadResourceString(id).empty()) << "string " << id;
  // Header texts and their keys, 13 to 30: all there and all different.
  std::set<std::wstring> texts;
  // The set drops duplicates, so 18 entries for the 18 ids mean that no two texts are equal. One
  // empty text would still count as an entry, hence the separate check for it.
  for (UINT id = 13; id <= 30; ++id) texts.insert(theResString.LoadResourceString(id));
  EXPECT_EQ(texts.size(), 18u);
  EXPECT_EQ(texts.count(L""), 0u);
}

TEST_F(AppResources, TheSinkThreadReadsStringsWithoutTouchingTheHostsResourceStack) {
  auto& docs = sb::cad::host::Host::Get().documents();
  size_t depth = docs.resource_depth();
  std::wstring text;
  // The join comes before text is read, so the plain string needs no lock.
  std::thread sink([&] { text = theResString.LoadResourceString(4); });
  sink.join();
  EXPECT_EQ(text, L"Sheetbond live link");
  EXPECT_EQ(docs.resource_depth(), depth);
}

TEST_F(AppResources, TheKeywordListYieldsTheTwelveGlobalKeywords) {
  std::wstring text = theResString.LoadResourceString(7);
  // The host takes the list, with Enter allowed (no control bits).
  EXPECT_EQ(acedInitGet(0, text.c_str()), RTNORM);
  // acedInitGet only tells whether the list is accepted; parsing it as well lets the keywords be
  // read back and compared in order.
  auto list = sb::cad::host::KeywordList::Parse(text);
  ASSERT_TRUE(list.has_value());
  const std::vector<std::wstring> expected = {L"Export", L"Export2", L"Selection+export", L"Export3",
                                              L"Export4", L"Import",  L"Options",          L"Connect",
                                              L"Disconnect", L"Import2", L"Toolbar",     L"Help"};
  EXPECT_EQ(list->globals(), expected);
  // Letter case is ignored and a leading underscore is allowed. A short form is enough: "e" gives
  // Export although Export2, Export3 and Export4 begin with it too.
  struct Case {
    const wchar_t* typed;
    const wchar_t* keyword;
  } cases[] = {{L"_import2", L"Import2"}, {L"export2", L"Export2"}, {L"EXPORT2", L"Export2"},
               {L"e", L"Export"},         {L"_export4", L"Export4"}, {L"help", L"Help"},
               {L"selection+export", L"Selection+export"}, {L"d", L"Disconnect"}};
  for (const Case& c : cases) EXPECT_EQ(list->Match(c.typed).value_or(L"<none>"), c.keyword) << c.typed;
  EXPECT_FALSE(list->Match(L"Export5").has_value());
}

TEST_F(AppResources, DialogTemplatesAndMenusAreFoundThroughTheFrameworkSearch) {
  HINSTANCE resource = TheSbondApp().m_hResource;
  // The search returns the handle of the module that holds the resource, so comparing it with
  // m_hResource also shows that the test program itself did not supply it.
  for (WORD id : {1001, 132, 1002, 1003, 131, 9})
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_DIALOG), resource) << "dialog " << id;
  for (WORD id : {1006, 1009})
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_MENU), resource) << "menu " << id;
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(4242), RT_DIALOG), nullptr);

  // Pushed by the host, the resource module is the framework's current one.
  auto& docs = sb::cad::host::Host::Get().documents();
  // Push and pop must stay paired, or the resource module would remain the current one for
  // whatever runs next in this process.
  docs.pushResourceHandle(resource);
  EXPECT_EQ(AfxGetResourceHandle(), resource);
  docs.popResourceHandle();
  EXPECT_NE(AfxGetResourceHandle(), resource);
}

TEST_F(AppResources, HelpOpensTheFileBesideTheModuleAndAMissingOneIsTheViewersToReport) {
  setenv("SHEETBOND_BATCH", "1", 1);
  // The sink collects message boxes in a list, so the test can count them and read their text. The
  // one it replaces is kept and put back at the end.
  auto sink = std::make_shared<sb::win::HeadlessMessageBoxSink>();
  auto previous = sb::win::SetMessageBoxSink(sink);
  CSbondApp& app = TheSbondApp();

  testing::internal::CaptureStdout();
  app.ShowHelp();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "HTML Help: " + (sb::test::BuildBin() / "sbond.chm").string() + "\n");
  EXPECT_TRUE(sink->Boxes().empty());

  // A module folder without the help file.
  sb::test::TempDir dir;
  fs::copy_file(sb::test::BuildBin() / "sbond17res.dll", dir.path() / "sbond17res.dll");
  HMODULE elsewhere = LoadLibraryW((dir.path() / "sbond17res.dll").wstring().c_str());
  ASSERT_NE(elsewhere, nullptr);
  HINSTANCE self = app.m_hInstance;
  // The help file is looked for in the folder of the module in m_hInstance, so pointing that at
  // the copy sends ShowHelp to a folder without sbond.chm.
  app.m_hInstance = elsewhere;
  testing::internal::CaptureStdout();
  app.ShowHelp();
  out = testing::internal::GetCapturedStdout();
  // The handle is put back before the library is freed, so the application is not left with the
  // handle of an unloaded module.
  app.m_hInstance = self;
  FreeLibrary(elsewhere);

  EXPECT_EQ(out, "");
  auto boxes = sink->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"HTML Help");
  EXPECT_NE(boxes[0].text.find((dir.path() / "sbond.chm").wstring()), std::wstring::npos);

  sb::win::SetMessageBoxSink(previous);
  unsetenv("SHEETBOND_BATCH");
}

// On a desktop: the guide goes to the opener, as HTML pages when no viewer
// for compiled help is registered, as the .chm when one is.
TEST_F(AppResources, HelpOpensTheHtmlGuideWhereNoViewerForCompiledHelpIsRegistered) {
  sb::test::TempDir dir;
  const fs::path record = dir.path() / "opened.txt";
  const fs::path opener = dir.path() / "opener.sh";
  // The script writes its argument to a .part file and then renames it, so the waiting test finds
  // either no record or the whole path, not a half-written one.
  sb::test::WriteFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() + ".part\" && mv \"" +
                                record.string() + ".part\" \"" + record.string() + "\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  const fs::path config = dir.path() / "config", data = dir.path() / "data";
  fs::create_directories(config);
  fs::create_directories(data / "applications");
  // The value is copied to a string at once, because setenv may invalidate what getenv returned.
  // Afterwards the pointer only tells whether the variable was set.
  const char* saved_display = std::getenv("DISPLAY");
  const std::string display = saved_display ? saved_display : "";
  setenv("DISPLAY", ":99", 1);
  setenv("SHEETBOND_OPENER", opener.c_str(), 1);
  // Configuration and data are searched in the test's own empty folders, so a viewer registered on
  // the machine cannot change the result.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_DATA_DIRS", data.c_str(), 1);
  // Polls up to 200 times at 25 ms, five seconds in all, because the opener may still be running
  // when ShowHelp returns. The record is removed after reading, so the second call cannot pick up
  // the first answer. An empty result means nothing was opened in time.
  auto opened = [&] {
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string text = fs::exists(record) ? sb::test::ReadFile(record) : "";
    fs::remove(record);
    return text;
  };
  TheSbondApp().ShowHelp();
  EXPECT_EQ(opened(), (sb::test::BuildBin() / "sbond-help" / "index.html").string());
  // A viewer registered for the type: the compiled file itself.
  sb::test::WriteFile(data / "applications" / "chmviewer.desktop",
                    "[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n"
                    "MimeType=application/vnd.ms-htmlhelp;\n");
  // The desktop entry declares the type and this list makes that entry its default. The path
  // checked below is still the one recorded by the opener script, as the entry's own command
  // records nothing.
  sb::test::WriteFile(config / "mimeapps.list",
                      "[Default Applications]\napplication/vnd.ms-htmlhelp=chmviewer.desktop\n");
  TheSbondApp().ShowHelp();
  EXPECT_EQ(opened(), (sb::test::BuildBin() / "sbond.chm").string());
  for (const char* name : {"SHEETBOND_OPENER", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) unsetenv(name);
  // A variable that was not set is removed again, not set to an empty text, since code that only
  // asks whether it exists would see a difference.
  if (saved_display) setenv("DISPLAY", display.c_str(), 1);
  else unsetenv("DISPLAY");
}

TEST_F(AppResources, DialogsAndMenusCarryTheirControlAndCommandIds) {
  HINSTANCE resource = TheSbondApp().m_hResource;
  // Control ids are unique only within a dialog: 1005 is in 132, 1002, 131 and 9. Each list is
  // therefore looked up in its own template.
  struct Dialog {
    WORD id;
    bool child;
    std::vector<WORD> controls;
  } dialogs[] = {
      {1001, false, {1012, 3, 4, 1, 2}},
      {132, true, {1000, 1003, 1004, 1005, 1007, 1006, 1013, 1014, 1008, 1009, 1010, 1011, 1012, 1015, 1016,
                   1017, 1020, 1021, 1022, 1023, 1024, 1025, 1027, 1033}},
      {1002, true, {1013, 1015, 1006, 1008, 1005, 1016}},
      {1003, true, {1028, 1018, 1022}},
      {131, false, {1005, 1, 2}},
      {9, false, {1005, 1032, 1030, 1031, 1033, 1, 2}},
  };
  for (const Dialog& d : dialogs) {
    auto dlg = sb::ui::LoadDialogTemplate(resource, MAKEINTRESOURCEW(d.id));
    ASSERT_TRUE(dlg) << "dialog " << d.id << ": " << sb::ToUtf8(dlg.message());
    EXPECT_EQ(dlg->child, d.child) << "dialog " << d.id;
    for (WORD control : d.controls)
      EXPECT_NE(dlg->Find(control), nullptr) << "dialog " << d.id << " control " << control;
  }
  // Radio groups start where the pages' data exchange expects them.
  auto page = sb::ui::LoadDialogTemplate(resource, MAKEINTRESOURCEW(132));
  ASSERT_TRUE(page);
  // A control with the group flag ends the group before it. Without the flag on 1003, its radio
  // buttons could join the preceding ones and be treated as one choice.
  EXPECT_TRUE(page->Find(1000)->HasFlag(L"group"));
  EXPECT_TRUE(page->Find(1003)->HasFlag(L"group"));

  // Collects the ids of the first popup in menu order and skips entries that are not items.
  // gtest's ASSERT macros cannot be used in a function that returns a value, so a menu that fails
  // to load gives an empty list, which then fails the comparison.
  auto commandsOf = [&](WORD id) {
    std::vector<WORD> ids;
    auto menu = sb::ui::LoadMenuTemplate(resource, MAKEINTRESOURCEW(id));
    if (!menu || menu->popups.empty()) return ids;
    for (const auto& e : menu->popups[0].entries)
      if (e.kind == sb::ui::MenuEntry::Kind::Item) ids.push_back(e.id);
    return ids;
  };
  // Order counts as well as content: in menu 1009, 32775 comes before 32774.
  EXPECT_EQ(commandsOf(1006), (std::vector<WORD>{32771, 32772}));
  EXPECT_EQ(commandsOf(1009), (std::vector<WORD>{32773, 32775, 32774, 32776, 32777, 32778, 1011}));
}

TEST_F(AppResources, TheResourceModuleCarriesItsVersion) {
  std::wstring file = (sb::test::BuildBin() / "sbond17res.dll").wstring();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, data.data()));
  // VerQueryValueW sets this to an address inside data and copies nothing, so the buffer must live
  // as long as info is used. The single backslash asks for the fixed root block.
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length));
  // Each half holds two 16-bit numbers, the higher one first: 0x00010000 is 1 and 0, and with the
  // zero low half the version reads 1.0.0.0.
  EXPECT_EQ(info->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info->dwFileVersionLS, 0x00000000u);
}
