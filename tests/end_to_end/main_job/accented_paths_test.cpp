// Folders and files named as people name them -- Czech, German, Greek and
// CJK characters -- under a UTF-8 locale and under the C locale alike: the
// main job, the host's OPEN/SAVE/SAVEAS, a module loaded from such a
// folder, its settings file, the spreadsheet's open and save, and sbdxf.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/server_process.h"
#include "com/apartment.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using sb::test::BuildBin;
using sb::test::RunProgram;

namespace {

struct Locale {
  const char* env;
  const char* label;
};
// env is handed to the started program as an environment setting; label goes into file names, so
// the two passes of the spreadsheet test save to different files.
const Locale kLocales[] = {{"LC_ALL=C", "C"}, {"LC_ALL=C.UTF-8", "UTF-8"}};
fs::path Sample() { return sb::test::SourceDir() / "samples" / "site-plan.dxf"; }

TEST(AccentedPaths, TheMainJobRunsOnAnAccentedDrawingInAnAccentedFolder) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  const fs::path drawing = dir.path() / "p\u016Fdorys.dxf";
  // Mixes Czech, German, Greek and CJK characters with spaces. The test does not create this
  // folder; the script has to.
  const fs::path out = dir.path() / "V\u00FDsledky Stra\u00DFe \u03C3\u03C7\u03AD\u03B4\u03B9\u03BF \u56F3\u9762";
  fs::copy_file(Sample(), drawing);
  auto r = RunProgram(sb::test::SourceDir() / "scripts" / "round-trip", {drawing.string(), out.string()}, {},
                      std::chrono::seconds(240), {"LC_ALL=C"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Both outputs take their name from the drawing, so its accented stem must survive in the .dxf
  // and in the .xlsx.
  EXPECT_TRUE(fs::is_regular_file(out / "p\u016Fdorys.dxf")) << r.out;
  EXPECT_TRUE(fs::is_regular_file(out / "p\u016Fdorys.xlsx")) << r.out;
  EXPECT_THAT(r.out, HasSubstr("Checked with ezdxf"));
}

TEST(AccentedPaths, HostModuleSpreadsheetAndDumpTakeAccentedNames) {
  for (const Locale& locale : kLocales) {
    SCOPED_TRACE(locale.env);
    // A new home and folder for each locale, so files saved in the first pass cannot satisfy the
    // checks of the second.
    sb::test::TempHome home;
    sb::test::TempDir dir;
    // The module and its companion files in a folder of their own.
    const fs::path modules = dir.path() / "P\u0159\u00EDlohy";
    fs::create_directories(modules);
    for (const char* file : {"sbond17.arx", "sbond17res.dll", "sbmenu17.cui", "sbond.chm"})
      fs::copy_file(BuildBin() / file, modules / file);
    const fs::path work = dir.path() / "v\u00FDkresy \u56F3\u9762";
    fs::create_directories(work);
    // Two copies of the sample: this one is opened from the command line, the Greek one by OPEN in
    // the script.
    fs::copy_file(Sample(), work / "v\u00FDkres.dxf");
    fs::copy_file(Sample(), work / "\u03C3\u03C7\u03AD\u03B4\u03B9\u03BF.dxf");
    const fs::path script = work / "skript.scr";
    // Each line answers one prompt, so the order matters: SAVE writes the drawing given on the
    // command line, SAVEAS the one OPEN has just loaded. The lines starting with ~ work the
    // module's dialogs, down to writing the settings file and cancelling.
    sb::test::WriteFile(script,
                      "SAVE\n" + (work / "ulo\u017Een\u00FD.dxf").string() + "\n"
                      "OPEN\n" + (work / "\u03C3\u03C7\u03AD\u03B4\u03B9\u03BF.dxf").string() + "\n"
                      "SAVEAS\n" + (work / "Stra\u00DFe").string() + "\n"
                      "sbond\nOptions\n~click SettingsButton\n~menu WriteSettings\n~file " +
                      (work / "nastaven\u00ED.ini").string() + "\n~cancel\n");
    auto r = RunProgram(BuildBin() / "sbcad",
                        {"--no-startup", "--load", (modules / "sbond17.arx").string(), "-b", script.string(),
                         (work / "v\u00FDkres.dxf").string()},
                        {}, std::chrono::seconds(60), {locale.env});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("sbond17.arx successfully loaded."));
    EXPECT_THAT(r.out, HasSubstr("Saved \"" + (work / "ulo\u017Een\u00FD.dxf").string() + "\"."));
    // SAVEAS was given the name without an extension; the file must still end in .dxf.
    EXPECT_THAT(r.out, HasSubstr("Saved \"" + (work / "Stra\u00DFe.dxf").string() + "\"."));
    EXPECT_TRUE(fs::is_regular_file(work / "ulo\u017Een\u00FD.dxf"));
    EXPECT_TRUE(fs::is_regular_file(work / "Stra\u00DFe.dxf"));
    // The section header shows that the settings were really written to the accented path, not
    // just that the dialog closed.
    EXPECT_THAT(sb::test::ReadFile(work / "nastaven\u00ED.ini"), HasSubstr("[Import]"));

    // A separate program reads the SAVEAS result under the same locale; DOOR is a block name from
    // the sample, so finding it shows the content came through too.
    auto dump = RunProgram(BuildBin() / "sbdxf", {"dump", (work / "Stra\u00DFe.dxf").string()}, {},
                           std::chrono::seconds(60), {locale.env});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_THAT(dump.out, HasSubstr("DOOR"));
  }
}

TEST(AccentedPaths, TheSpreadsheetOpensWhatItSavedUnderAnAccentedName) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // Held by pointer so that the server can be ended explicitly before CoUninitialize at the end of
  // the test.
  auto server = std::make_unique<sb::test::ServerProcess>();
  ASSERT_TRUE(server->started());
  // A workbook another program wrote, then saved and opened again by name.
  const fs::path folder = dir.path() / "Se\u0161ity \u03C3\u03C7\u03AD\u03B4\u03B9\u03BF \u56F3\u9762";
  fs::create_directories(folder);
  // Writes a workbook with one sheet, List, whose cell A1 holds an accented word; the last check
  // in the loop looks for that word.
  auto made = RunProgram(sb::test::SystemPython(),
                         {"-c", "import sys, xlsxwriter\nb = xlsxwriter.Workbook(sys.argv[1])\n"
                                "b.add_worksheet('List').write('A1', 'Dve\u0159e')\nb.close()",
                          (folder / "se\u0161it.xlsx").string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  auto open = RunProgram(sb::test::Sbsheet(), {"open", (folder / "se\u0161it.xlsx").string()}, {},
                         std::chrono::seconds(60), {"LC_ALL=C"});
  ASSERT_EQ(open.exit_code, 0) << open.err;
  // The command prints the workbook's name without its folder, and the later commands address the
  // open workbook by that name.
  EXPECT_EQ(open.out, "se\u0161it.xlsx\n");
  for (const Locale& locale : kLocales) {
    SCOPED_TRACE(locale.env);
    const std::string name = std::string("se\u0161it \u56F3\u9762 ") + locale.label + ".xlsx";
    const std::string saved = (folder / name).string();
    // Both passes save from the workbook opened above, so saving must leave it open under its
    // first name; otherwise the second pass would not find it.
    auto save =
        RunProgram(sb::test::Sbsheet(), {"save", "se\u0161it.xlsx", saved}, {}, std::chrono::seconds(60), {locale.env});
    ASSERT_EQ(save.exit_code, 0) << save.err;
    auto reopen = RunProgram(sb::test::Sbsheet(), {"open", saved}, {}, std::chrono::seconds(60), {locale.env});
    EXPECT_EQ(reopen.exit_code, 0) << reopen.err;
    // In the first pass the name ends in " C.xlsx", in the second in " UTF-8.xlsx"; it must be
    // printed back unchanged even under the C locale.
    EXPECT_EQ(reopen.out, name + "\n");
    auto shown =
        RunProgram(sb::test::Sbsheet(), {"get", name, "List", "A1"}, {}, std::chrono::seconds(60), {locale.env});
    EXPECT_THAT(shown.out, HasSubstr("Dve\u0159e")) << shown.err;
  }
  // The server goes first, while COM is still initialised on this thread.
  server.reset();
  CoUninitialize();
}

}  // namespace
