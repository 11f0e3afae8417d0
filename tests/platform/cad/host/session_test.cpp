// The host program driven by scripts, as a person or a test drives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/other_user.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

using sb::test::BuildBin;
using sb::test::ProgramResult;
using sb::test::RunProgram;
using sb::test::TempDir;
using sb::test::TempHome;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

// Each test gets a fixture of its own, so the per-user root in home_ and the files in dir_ are
// fresh for each test but shared by the runs inside it. The program runs as a separate process and
// is judged by its exit code and its two output streams. Drawings, variables and loaded modules
// therefore do not carry over from one run to the next.
class Session : public testing::Test {
 protected:
  // Runs sbcad -b with the script text; extra arguments come before -b.
  ProgramResult Run(const std::string& script, std::vector<std::string> args = {},
                    bool startup = false) {
    auto file = dir_.path() / "run.scr";
    sb::test::WriteFile(file, script);
    // Startup lists are off unless a test asks for them, so the modules in a session are the ones
    // named by --load or by the script.
    if (!startup) args.insert(args.begin(), "--no-startup");
    args.push_back("-b");
    args.push_back(file.string());
    return RunProgram(BuildBin() / "sbcad", args, {}, std::chrono::seconds(60));
  }
  std::string Module(const char* name) { return (BuildBin() / name).string(); }
  // The text of out from the first occurrence of a on.
  static std::string From(const std::string& out, const std::string& a) {
    // A missing marker gives an empty string, so a HasSubstr check on the result fails instead of
    // finding its text in earlier output.
    auto p = out.find(a);
    return p == std::string::npos ? std::string() : out.substr(p);
  }

  TempHome home_;
  TempDir dir_;
};

// These runs call RunProgram directly because Run always adds a script that exists. The exit codes
// separate the cases: 0 after printing information, 2 for a command line that makes no sense, such
// as -b without a file, and 1 for a well-formed command line whose script cannot be read.
TEST_F(Session, ProgramOptions) {
  auto help = RunProgram(BuildBin() / "sbcad", {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, HasSubstr("usage: sbcad"));
  auto version = RunProgram(BuildBin() / "sbcad", {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_THAT(version.out, HasSubstr("0x110000"));
  auto bad = RunProgram(BuildBin() / "sbcad", {"--frobnicate"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_THAT(bad.err, HasSubstr("unknown option --frobnicate"));
  auto nob = RunProgram(BuildBin() / "sbcad", {"-b"});
  EXPECT_EQ(nob.exit_code, 2);
  auto missing = RunProgram(BuildBin() / "sbcad", {"--no-startup", "-b", "/nonexistent/x.scr"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.err, HasSubstr("cannot read the script"));
}

TEST_F(Session, CommandLineNamesPrefixesAndSystemVariables) {
  // A space ends an answer just as a line end does, so "._setvar cmddia 0" on one line gives the
  // command, the variable name and the value. The two setvar calls before it spread the same three
  // answers over three lines.
  auto r = Run(
      "; comments are skipped\n"
      "setvar\ncmdecho\n0\n"
      "_SETVAR\nLUPREC\n2\n"
      "._setvar cmddia 0\n"
      "(nothing_here_yet 1)\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("Command: setvar\nEnter variable name or [?]: cmdecho\n"
                               "Enter new value for CMDECHO <1>: 0\n"));
  // CMDECHO is already 0 at this point, yet the prompt still appears: the setting does not silence
  // commands that the script types.
  EXPECT_THAT(r.out, HasSubstr("Enter new value for LUPREC <4>: 2\n"));
  EXPECT_THAT(r.out, HasSubstr("Enter new value for CMDDIA <1>: 0\n"));
  EXPECT_THAT(r.out, HasSubstr("; error: no function definition: NOTHING_HERE_YET"));
  // Skipped comments still count as lines: the comment is 1, the first setvar takes 2 to 4, the
  // second 5 to 7, the one-line form is 8 and the Lisp call is 9.
  EXPECT_THAT(r.err, HasSubstr("line 9: refused input"));

  auto unknown = Run("setvar\nlunits\n\nfrobnicate\nsetvar\n");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_THAT(unknown.out, HasSubstr("Unknown command \"frobnicate\".  Press F1 for help."));
  EXPECT_THAT(unknown.out, Not(HasSubstr("Command: setvar\nEnter variable name or [?]: \n")));
  EXPECT_THAT(unknown.err, HasSubstr("run.scr, line 4: refused input: Unknown command"));

  auto bad_value = Run("setvar\ncmdecho\n7\n");
  EXPECT_EQ(bad_value.exit_code, 1);
  EXPECT_THAT(bad_value.out, HasSubstr("Value must be between 0 and 1."));
  auto bad_name = Run("setvar nosuchvar\n");
  EXPECT_EQ(bad_name.exit_code, 1);
  EXPECT_THAT(bad_name.out, HasSubstr("Unknown variable name."));
}

TEST_F(Session, CancelAndEndOfScript) {
  // The first setvar is cancelled at its name prompt, which leaves the command line free for the
  // second. That one gets a name but no value before the script runs out.
  auto r = Run("setvar\n^C\nsetvar\ncmdecho\n");
  EXPECT_EQ(r.exit_code, 0);  // a script that ends inside a command ends the run normally
  EXPECT_THAT(r.out, HasSubstr("Enter variable name or [?]: ^C\n*Cancel*\n"));
}

TEST_F(Session, ApplicationMessagesInTheHostsOrder) {
  // The module from --load is loaded before the script's first line, so its load messages come
  // ahead of the arx command that unloads it.
  auto r = Run("arx\n_unload\ntestmod.arx\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // init, the drawing load, the queued expression once the drawing is
  // ready, then at unload the drawing unload and the application unload.
  EXPECT_THAT(r.out,
              HasSubstr("TESTMOD: init Drawing1.dxf\nTESTMOD: duplicate add rc=6\nTESTMOD: load dwg Drawing1.dxf\n"
                        "testmod.arx successfully loaded.\n"));
  // Cutting the output at the load message proves the order: the queued expression runs after the
  // load has finished, not while the module is still initialising. The invoke message comes first
  // because the host reaches the module's command through it.
  EXPECT_THAT(From(r.out, "successfully loaded"), HasSubstr("TESTMOD: invoke Drawing1.dxf\nTESTMOD: hello\n"));
  EXPECT_THAT(From(r.out, "Enter the application to unload"),
              HasSubstr("TESTMOD: unload dwg Drawing1.dxf\nTESTMOD: unload Drawing1.dxf\ntestmod.arx unloaded."));
}

TEST_F(Session, LoadingFailuresAreReportedAndTheHostGoesOn) {
  auto not_module = dir_.path() / "text.arx";
  sb::test::WriteFile(not_module, "just text\n");
  // Five of the six appload calls fail: a module that is already loaded, one for another interface
  // version, one that refuses, a text file and a missing file. The locked module loads, and it is
  // the unload that is turned down.
  auto r = Run("appload\n" + Module("testmod.arx") + "\n" +   // already loaded
                   "appload\n" + Module("testmod_oldapi.arx") + "\n" +
                   "appload\n" + Module("testmod_refuse.arx") + "\n" +
                   "appload\n" + not_module.string() + "\n" +
                   "appload\n" + (dir_.path() / "missing.arx").string() + "\n" +
                   "appload\n" + Module("testmod_locked.arx") + "\n" +
                   "arx\nunload\ntestmod_locked.arx\n" +
                   "arx\n?\n",
               {"--load", Module("testmod.arx")});
  // A failed appload, or a refused unload, is reported but is not refused input, so the script
  // runs to its end and the exit code stays 0.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("testmod.arx\" is already loaded."));
  EXPECT_THAT(r.out,
              HasSubstr("testmod_oldapi.arx\": it was built for interface version 0x100000; this host is 0x110000."));
  EXPECT_THAT(r.out, HasSubstr("testmod_refuse.arx\": the application refused to initialise."));
  EXPECT_THAT(r.out, HasSubstr("text.arx\": not a loadable module"));
  EXPECT_THAT(r.out, HasSubstr("missing.arx\": the file does not exist."));
  EXPECT_THAT(r.out, HasSubstr("Cannot unload \"testmod_locked.arx\": the application is locked"));
  // Only the good ones remain; the locked one goes at QUIT with its messages.
  std::string list = From(r.out, "Enter an option [?/Load/Unload]: ?");
  EXPECT_THAT(list, HasSubstr("testmod.arx\n"));
  EXPECT_THAT(list, HasSubstr("testmod_locked.arx (locked)"));
  // The failure message earlier in the output also names this module, so the check has to look at
  // the text from the listing on.
  EXPECT_THAT(list, Not(HasSubstr("testmod_refuse")));
  EXPECT_THAT(From(list, "(locked)"), HasSubstr("TESTMOD: prequit"));
  EXPECT_THAT(From(list, "(locked)"), HasSubstr("TESTMOD: unload"));
}

TEST_F(Session, AnApplicationIsKnownByItsFileName) {
  // A copy from another folder is the same application: refused.
  auto copy = dir_.path() / "testmod.arx";
  std::filesystem::copy_file(BuildBin() / "testmod.arx", copy);
  // TESTMOD is typed in capitals and without the extension, so finding the module ignores both
  // case and ".arx". The second arx lists what is left, which shows that the refused copy did not
  // stay behind as an entry of its own.
  auto r = Run("appload\n" + copy.string() + "\narx\nunload\nTESTMOD\narx\n?\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out,
              HasSubstr("Application \"testmod.arx\" is already loaded from \"" + Module("testmod.arx") + "\"."));
  // Unloaded by its name without the extension; then nothing is left.
  EXPECT_THAT(r.out, HasSubstr("testmod.arx unloaded."));
  EXPECT_THAT(r.out, HasSubstr("No applications loaded."));
}

TEST_F(Session, AModuleTheCommandLineNamesThatDoesNotLoadFailsTheBatchRun) {
  // One module exists but refuses to initialise, the other path does not exist; both count as a
  // failed --load.
  for (std::string module : {Module("testmod_refuse.arx"), (dir_.path() / "missing.arx").string()}) {
    auto r = Run("arx\n?\n", {"--load", module});
    // The script itself has nothing to refuse, so the exit code 1 comes from --load alone. The
    // same failure through appload inside a script leaves the code at 0.
    EXPECT_EQ(r.exit_code, 1) << module << r.out;
    EXPECT_THAT(r.err, HasSubstr("--load " + module + " failed")) << module;
    EXPECT_THAT(r.out, HasSubstr("No applications loaded.")) << module;  // the script still ran
  }
}

TEST_F(Session, KeywordPromptsAnswerGlobalKeywords) {
  // tkw offers words whose local and global forms are the same, so an answer works with or without
  // "_". tkwl shows local words that differ from the globals the module receives. The unknown word
  // stands last because a refused answer ends the run.
  auto r = Run("tkw\n_import2\n"
               "tkw\nimport2\n"
               "tkw\nO\n"
               "tkw\n\n"
               "tkw\n^C\n"
               "tkwl\nsortie\n"
               "tkwl\n\nn\n"
               "tkw\nbogus\n",
               {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out,
              HasSubstr("Choose [Export/Import2/Options] <Export>: _import2\nTESTMOD: kword rc=5100 kw=Import2\n"));
  EXPECT_THAT(r.out, HasSubstr("<Export>: import2\nTESTMOD: kword rc=5100 kw=Import2\n"));
  // One letter is enough, since O is the only capital in Options.
  EXPECT_THAT(r.out, HasSubstr("<Export>: O\nTESTMOD: kword rc=5100 kw=Options\n"));
  // Enter has a return code of its own and an empty keyword. The <Export> in the prompt is text,
  // and the host does not fill it in as the answer.
  EXPECT_THAT(r.out, HasSubstr("<Export>: \nTESTMOD: kword rc=5000 kw=\n"));
  EXPECT_THAT(r.out, HasSubstr("<Export>: ^C\nTESTMOD: kword rc=-5002 kw=\n*Cancel*\n"));
  // The person types the local word, the module sees the global at the same place: Sortie gives
  // Export. Below, "n" is the capital inside eNtree2 and gives Import2.
  EXPECT_THAT(r.out, HasSubstr("Choisir [Sortie/eNtree2]: sortie\nTESTMOD: kword rc=5100 kw=Export\n"));
  // RSG_NONULL: Enter asks again.
  EXPECT_THAT(
      r.out, HasSubstr("Choisir [Sortie/eNtree2]: \nChoisir [Sortie/eNtree2]: n\nTESTMOD: kword rc=5100 kw=Import2\n"));
  EXPECT_THAT(r.out, HasSubstr("<Export>: bogus\nInvalid option keyword.\n"));
  EXPECT_THAT(r.err, HasSubstr("refused input: Invalid option keyword."));
}

TEST_F(Session, StringsWithAndWithoutSpaces) {
  // tstr asks twice, first for a single word and then for a whole line.
  auto r = Run("tstr\nfirst second\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Without spaces the word ends at the space and the rest answers the next prompt.
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: word rc=5100 [first] line rc=5100 [second]"));
  // The second prompt accepts spaces, so its answer runs to the end of the line and the three
  // words stay together.
  auto r2 = Run("tstr\none\nwith two spaces\n", {"--load", Module("testmod.arx")});
  EXPECT_THAT(r2.out, HasSubstr("TESTMOD: word rc=5100 [one] line rc=5100 [with two spaces]"));
}

TEST_F(Session, LispCallsDirectAndThroughTheModule) {
  // The same module is reached in three ways: a Lisp function with arguments, a command called as
  // (C:name), and the command typed by its name. The call with a string stands last because its
  // error ends the run.
  auto r = Run("(tmod_add 1 2 39)\n(C:tmod_hello)\ntmod_hello\n(tmod_add \"x\")\n",
               {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 1);
  // 1 + 2 + 39 is 42, printed on a line of its own as the value of the expression.
  EXPECT_THAT(r.out, HasSubstr("Command: (tmod_add 1 2 39)\n42\n"));
  // The function returns nothing (acedRetVoid): nothing is printed for it.
  EXPECT_THAT(r.out, HasSubstr("Command: (C:tmod_hello)\nTESTMOD: invoke Drawing1.dxf\nTESTMOD: hello\nCommand: "));
  EXPECT_THAT(r.out, HasSubstr("Command: tmod_hello\nTESTMOD: invoke Drawing1.dxf\nTESTMOD: hello\n"));
  EXPECT_THAT(r.out, HasSubstr("; error: tmod_add takes integers"));
  // No module is loaded here. The missing parenthesis is found while the text is read, before the
  // function name is looked up, so the message is about the list and not about an undefined
  // function.
  auto bad = Run("(tmod_add 1\n");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_THAT(bad.out, HasSubstr("; error: malformed list on input"));
}

TEST_F(Session, SentInputRunsOnceTheDrawingIsIdleBeforeTheNextLine) {
  // tsend queues text while its own command is still running, which is why the drawing is not
  // quiescent at that moment. The text has to wait for the command to end, and then goes ahead of
  // the script's setvar. The last, empty line keeps CMDECHO unchanged.
  auto r = Run("tsend\nsetvar\ncmdecho\n\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // One long substring is used on purpose: it pins the order of the lines, which separate checks
  // would not.
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: quiescent during command=0\nTESTMOD: sent=1\n"
                               "Command: tkw\nChoose [Export/Import2/Options] <Export>: _import2\n"
                               "TESTMOD: kword rc=5100 kw=Import2\nCommand: setvar\n"));
}

TEST_F(Session, ResourceStackImbalanceIsReported) {
  // The order matters. tres leaves one handle pushed and the host takes it off when the command
  // ends, so tpop then finds nothing to pop. Had the handle survived into the next command, tpop
  // would have matched it and no second warning would appear. Neither warning counts as refused
  // input.
  auto r = Run("tres\ntpop\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(
      r.out,
      HasSubstr(
          "TESTMOD: resources pushed\n*Warning* command tres ended with 1 resource handle(s) still pushed; restored."));
  EXPECT_THAT(r.out, HasSubstr("*Warning* popResourceHandle without a matching pushResourceHandle; ignored."));
}

TEST_F(Session, SystemVariablesAndSynchronousCommands) {
  // tvars does all its work inside one command. LUPREC starts at 4, so the 3 it reads back shows
  // that acedCommand had carried the change out by the time it returned.
  auto r = Run("tvars\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: cmdecho was 1, set rc=5100, now 0\n"));
  // With CMDECHO 0 the command's prompts are not shown.
  EXPECT_THAT(r.out, HasSubstr("now 0\nTESTMOD: acedCommand rc=5100 luprec=3\n"));
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: partial acedCommand rc=-5002\n"));
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: dwgname=Drawing1.dxf\nTESTMOD: unknown var rc=-5001\n"));
}

TEST_F(Session, MenusToolbarsAndTheMenuBar) {
  auto cui = dir_.path() / "test.cui";
  // The XML entity turns the label into "&Test", where "&" marks the shortcut letter. The menu bar
  // keeps the mark, while menupick and the menubar listing use the plain "Test".
  sb::test::WriteFile(cui, R"(<?xml version="1.0" encoding="UTF-8"?>
<menugroup name="TESTMENU" aliases="tm">
  <pulldown alias="pop1" label="&amp;Test">
    <item label="&amp;Keyword" macro="^C^Ctkw;_options;"/>
  </pulldown>
  <toolbar alias="tb_test" label="Test bar">
    <button label="Hello" macro="^C^C(C:tmod_hello) "/>
  </toolbar>
</menugroup>
)");
  auto bad = dir_.path() / "bad.cui";
  // The root element is never closed, so the file already fails as XML, before its menus matter.
  sb::test::WriteFile(bad, "<menugroup>");
  // tmenu prints the menu bar before and after the load so that the two can be compared. The
  // toolbar is named once with its group's alias, tm.tb_test, and once bare, tb_test. The unknown
  // toolbar comes last because it is the answer that ends the run.
  auto r = Run("tmenu\n"
               "_.menuload\n" + cui.string() + "\n"
               "menuload\n" + cui.string() + "\n"
               "menuload\n" + bad.string() + "\n"
               "tmenu\n"
               "-toolbar\ntm.tb_test\n_show\n"
               "-toolbar\ntb_test\nhide\n"
               "menubar\n"
               "menupick\nTest/Keyword\n"
               "menupick\nTest bar/Hello\n"
               "-toolbar\nnosuch.bar\n",
               {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: menu items=11 [&File] [&Edit] [&View] [&Insert] [F&ormat] [&Tools] "
                               "[&Draw] [Dime&nsion] [&Modify] [&Window] [&Help]\n"
                               "TESTMOD: frame is main window=1\n"));
  EXPECT_THAT(r.out, HasSubstr("Menu group \"TESTMENU\" loaded from"));
  // Loading the same group twice is reported and changes nothing; the script goes on.
  EXPECT_THAT(r.out, HasSubstr("Menu group \"TESTMENU\" is loaded already."));
  EXPECT_THAT(r.out, HasSubstr("bad.cui\": line 1: not a well-formed XML file"));
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: menucmd rc=5100\nTESTMOD: menu items=12 [&File] [&Edit] [&View] [&Insert] "
                               "[F&ormat] [&Tools] [&Draw] [Dime&nsion] [&Modify] [&Window] [&Test] [&Help]\n"));
  EXPECT_THAT(r.out, HasSubstr("Toolbar \"Test bar\" shown."));
  EXPECT_THAT(r.out, HasSubstr("Toolbar \"Test bar\" hidden."));
  // Positions count from 0 and the new menu goes in just before Help: File is 0, Window is 9, Test
  // is 10 and Help moves to 11.
  EXPECT_THAT(r.out, HasSubstr("10  Test  (TESTMENU.pop1)\n      Keyword    ^C^Ctkw;_options;\n"));
  // In the macro, ^C^C cancels whatever is running and each ";" acts as Enter, so the item starts
  // tkw and then answers its prompt with _options.
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: kword rc=5100 kw=Options"));
  // Loading the module already prints "hello" once, so only the text after the button was picked
  // can show that the button worked.
  EXPECT_THAT(From(r.out, "Test bar/Hello"), HasSubstr("TESTMOD: hello"));
  EXPECT_THAT(r.out, HasSubstr("Cannot find toolbar \"nosuch.bar\"."));
}

TEST_F(Session, MessageBoxesPrintAndTakeTheirDefaultButton) {
  // A batch run has nobody to press a button. The box's text is printed, its default button is
  // returned, and the script goes on without waiting.
  auto r = Run("tbox\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Command: tbox\n[Sheetbond] Replace the block?\nTESTMOD: box answer=7\n"));  // IDNO
}

TEST_F(Session, ModuleWhoseAttachRefusesIsNotLoaded) {
  // The module is given by its bare file name, so the host has to find the file by itself. The
  // message about attaching shows that it did.
  auto r = Run("appload\ntestmod_noattach.arx\narx\n?\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("testmod_noattach.arx\": the module refused to attach."));
  EXPECT_THAT(r.out, HasSubstr("No applications loaded."));
}

TEST_F(Session, InsertListSelectAndEditAttributes) {
  // The first insert answers X scale 2, leaves Y empty, turns by 30 and sets the number to 101;
  // the second takes the default at all four prompts. Making "walls" first also makes it current,
  // so both references land on it. L means the newest object, the second reference, both for
  // select and for -attedit.
  auto r = Run(
      "tmkblock\n"
      "-layer\nm\nwalls\n\n"
      "-insert\nDOOR\n10,5\n2\n\n30\n101\n"
      "-insert\ndoor\n20,5\n\n\n\n\n"
      // window selection through acedSSGet with the INSERT filter: the text
      // inside the window is not taken
      "tss\nW\n0,0\n25,10\n\n"
      "select\nL\n\n"
      "tss\n"
      "-attedit\nL\nnum\nB-7 rev 2\n"
      "list\nall\n\n"
      "tss\nP\n\n"
      "-insert\nNOSUCH\n",
      {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("Specify rotation angle <0>: 30\nEnter attribute values\nDoor number <1>: 101\n"));
  // The window takes in the insertion points 10,5 and 20,5. The empty answer then ends the
  // selection, which is why a second prompt shows before the result.
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: implied rc=-5001\nSelect objects: W\nSpecify first corner: 0,0\n"
                               "Specify opposite corner: 25,10\n2 found\nSelect objects: \nTESTMOD: ssget rc=5100\n"));
  // The second attempt to free the same selection set must fail with an error code, not succeed
  // again.
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: 2 selected, free rc=5100 then -5001"));
  // The pick-first selection of SELECT is taken without a prompt.
  EXPECT_THAT(From(r.out, "Command: select"), ContainsRegex("TESTMOD: implied rc=5100\nTESTMOD: ssget rc=5100\n"
                                                             "TESTMOD: selected [0-9A-F]+\nTESTMOD: 1 selected"));
  // The <1> is the default that the second insert kept, so -attedit did reach that reference and
  // not the one numbered 101.
  EXPECT_THAT(r.out, HasSubstr("Enter new attribute value <1>: B-7 rev 2\n"));
  std::string list = From(r.out, "Command: list");
  // Four objects: the two references from the script, plus the MINSERT and the text that tmkblock
  // makes.
  EXPECT_THAT(list, HasSubstr("4 found"));
  EXPECT_THAT(list, HasSubstr("           MINSERT  Layer: \"0\""));
  // The Y scale of 2.0000 was never typed: an empty answer there takes over the X scale.
  EXPECT_THAT(list, ContainsRegex("   BLOCK REFERENCE  Layer: \"walls\"\n                     Space: Model space\n"
                                  "            Handle = [0-9A-F]+\n      Block Name: \"DOOR\"\n"
                                  "                 at point, X=10.0000  Y=5.0000  Z=0.0000\n"
                                  "  X scale factor: 2.0000\n  Y scale factor: 2.0000\n  rotation angle: 30\n"));
  EXPECT_THAT(list, HasSubstr("Tag: \"NUM\"\n            Value: \"B-7 rev 2\""));
  EXPECT_THAT(list, HasSubstr("Value: \"101\""));
  EXPECT_THAT(list, Not(HasSubstr("KIND")));  // constant attributes stay in the block
  // P: the previous selection (LIST's four, of which three are references).
  EXPECT_THAT(From(list, "Command: tss"), HasSubstr("Select objects: P\n3 found\n"));
  EXPECT_THAT(r.out, HasSubstr("Block \"NOSUCH\" not found."));
}

TEST_F(Session, TimersAndSentInputRunDuringDelay) {
  // ttimer just sets the timer and returns. The pause gives it time to fire while no command of
  // the module is running.
  auto r = Run("ttimer\ndelay\n300\nsetvar\ncmdecho\n\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The timer fires while the script pauses, the drawing counts as idle, and
  // the text it sends runs before the script's next line.
  EXPECT_THAT(r.out, HasSubstr("Enter delay time (in milliseconds): 300\nTESTMOD: tick quiescent=1\n"
                               "Command: (tmod_add 40 2)\n42\nCommand: setvar\n"));
  // The delay command belongs to the host, so this run needs no module.
  auto bad = Run("delay\nsoon\n");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_THAT(bad.out, HasSubstr("Requires an integer between 0 and 32767."));
}

TEST_F(Session, SeveralDrawingsEachWithItsOwnDefinitions) {
  // Each drawing gets the module's load message and its own Lisp functions, so the first sum runs
  // in Drawing2. Closing Drawing2 must not take tmod_add away from Drawing1, where the second sum
  // has to work. The ^C answers the file name prompt, so nothing is saved.
  auto r = Run("new\n(tmod_add 1 1)\nclose\n(tmod_add 2 2)\nqsave\n^C\n",
               {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Command: new\nTESTMOD: load dwg Drawing2.dxf\nTESTMOD: invoke Drawing2.dxf\n"
                               "TESTMOD: hello\nCommand: (tmod_add 1 1)\n2\n"));
  EXPECT_THAT(r.out, HasSubstr("Command: close\nTESTMOD: unload dwg Drawing2.dxf\nCommand: (tmod_add 2 2)\n4\n"));
  // An untitled drawing asks for a name on QSAVE.
  EXPECT_THAT(r.out, HasSubstr("Command: qsave\nSave drawing as [Ascii/Binary] <Drawing1.dxf>: ^C\n*Cancel*\n"));
}

TEST_F(Session, GlobalAndLocalCommandNamesAndTheHostsOwn) {
  auto r = Run("tlokal\n_tglobal\n._setvar\ncmdecho\n\n_lokal_unknown\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: duplicate add rc=6\n"));
  EXPECT_THAT(r.out, HasSubstr("Command: tlokal\nTESTMOD: global command ran\nCommand: _tglobal\n"
                               "TESTMOD: global command ran\n"));
  // The message leaves out the leading "_" that was typed, since it is a prefix and not part of
  // the name.
  EXPECT_THAT(r.out, HasSubstr("Unknown command \"lokal_unknown\".  Press F1 for help."));
  // A global name without "_" is not a local name.
  auto g = Run("tglobal\n", {"--load", Module("testmod.arx")});
  // This needs a run of its own, because the refused name above has already ended the first
  // script.
  EXPECT_EQ(g.exit_code, 1);
  EXPECT_THAT(g.out, HasSubstr("Unknown command \"tglobal\"."));
}

TEST_F(Session, ModuleReportsAFunctionCodeItDoesNotKnow) {
  auto r = Run("(tmod_bad)\n", {"--load", Module("testmod.arx")});
  EXPECT_EQ(r.exit_code, 1);
  // Two messages come from one failure: the module complains about the code, then the failed call
  // becomes a Lisp error, and that error makes the exit code 1.
  EXPECT_THAT(r.out, HasSubstr("*** Received nonexistent function code.\n"));
  EXPECT_THAT(r.out, HasSubstr("; error: tmod_bad failed"));
}

TEST_F(Session, NestedScriptsHelpAndLayers) {
  auto inner = dir_.path() / "inner.scr";
  sb::test::WriteFile(inner, "; inner script\nsetvar\ncmdecho\n0\n");
  // The nested script changes CMDECHO and the outer one then asks for it, so the <0> in the outer
  // prompt shows that the inner lines ran to their end first. In -layer, the comma in a1,a2 makes
  // two layers at once, and the empty line leaves the command.
  auto r = Run("script\n" + inner.string() + "\nsetvar\ncmdecho\n\nhelp\n"
               "-layer\nnew\na1,a2\n?\na*\n\n"
               "script\n" + (dir_.path() / "none.scr").string() + "\n");
  EXPECT_EQ(r.exit_code, 1);
  // The inner script's lines run, then the outer script goes on.
  EXPECT_THAT(r.out, HasSubstr("Enter new value for CMDECHO <1>: 0\nCommand: setvar\n"
                               "Enter variable name or [?]: cmdecho\nEnter new value for CMDECHO <0>: \n"));
  EXPECT_THAT(r.out, HasSubstr("  -INSERT        inserts a block reference"));
  EXPECT_THAT(r.out, HasSubstr("a1                     On          7"));
  EXPECT_THAT(r.out, HasSubstr("a2                     On          7"));
  // Layer 0 exists in every drawing, so its absence shows that the a* pattern was applied.
  EXPECT_THAT(From(r.out, "Enter layer name(s) to list"), Not(HasSubstr("\n0   ")));
  // A script file that cannot be opened is refused input, unlike a module that cannot be loaded,
  // so this line gives the exit code 1.
  EXPECT_THAT(r.out, HasSubstr("none.scr\": cannot open the file."));
}

TEST_F(Session, SelectionByHandleAndInvalidAnswers) {
  // This first run serves to learn the handles that tmkblock prints for its objects.
  auto r = Run("tmkblock\n-insert\nDOOR\n1,1\n\n\n\n\n(tmod_add 0)\n", {"--load", Module("testmod.arx")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // 17 is the length of the marker with its trailing space, and 14 that of the text marker below,
  // so what remains starts at the handle and is cut at the line end.
  std::string minsert = From(r.out, "TESTMOD: minsert ").substr(17);
  minsert = minsert.substr(0, minsert.find('\n'));
  std::string text = From(r.out, "TESTMOD: text ").substr(14);
  text = text.substr(0, text.find('\n'));
  // The handles come from another process. They hold here because the second run also starts with
  // tmkblock on a new drawing and so creates the same objects in the same order.
  auto s = Run("tmkblock\ntss\n" + text + "\n" + minsert + "\n" + minsert + "\nnonsense\n",
               {"--load", Module("testmod.arx")});
  EXPECT_EQ(s.exit_code, 1);
  // The text is no block reference: the filter leaves it out.
  EXPECT_THAT(s.out, HasSubstr("Select objects: " + text + "\n0 found\n"));
  EXPECT_THAT(s.out, HasSubstr("Select objects: " + minsert + "\n1 found\n"));
  // Naming the same object again is no error: it is found, counted as a duplicate and not added
  // twice.
  EXPECT_THAT(s.out, HasSubstr("Select objects: " + minsert + "\n1 found (1 duplicate)\n"));
  EXPECT_THAT(s.out, HasSubstr("Select objects: nonsense\n*Invalid selection*"));
}

TEST_F(Session, StartupListsBesideTheProgramAndInTheUserRoot) {
  // One path to a line, with ";" starting a comment. The second module does not exist, to show
  // that the list goes on past a failure.
  sb::test::WriteFile(home_.path() / "acad.rx",
                    "; user list\n" + Module("testmod.arx") + "\n" + (dir_.path() / "gone.arx").string() + "\n");
  auto r = Run("(tmod_add 2 3)\n", {}, /*startup=*/true);
  // A missing module in a startup list does not fail the run, whereas one named by --load does.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("TESTMOD: init"));
  EXPECT_THAT(r.out, HasSubstr("gone.arx\": the file does not exist."));
  EXPECT_THAT(r.out, HasSubstr("(tmod_add 2 3)\n5\n"));
  // The list is still in home_, but this run passes --no-startup, so tmod_add stays undefined and
  // the call is refused.
  auto skipped = Run("(tmod_add 2 3)\n");
  EXPECT_EQ(skipped.exit_code, 1);
  EXPECT_THAT(skipped.out, Not(HasSubstr("TESTMOD")));
}

// Code another user could have put in place or changed is never mapped:
// neither a startup list of theirs nor a module of theirs, nor one anybody
// may write.
TEST_F(Session, RefusesStartupListsAndModulesOthersOwnOrCanWrite) {
  sb::test::OtherUser other;
  // Giving a file to another user normally takes special rights, so the test is skipped, with the
  // reason, where that cannot be done.
  if (!other) GTEST_SKIP() << other.why_not();
  const auto theirs = dir_.path() / "theirs.arx";
  // An exact copy of a module that loads elsewhere, so its owner is all that can cause the
  // refusal.
  std::filesystem::copy_file(Module("testmod.arx"), theirs);
  other.Own(theirs);
  auto module = Run("(tmod_add 2 3)\n", {"--load", theirs.string()});
  EXPECT_THAT(module.out, HasSubstr("Cannot load \"" + theirs.string() + "\": " + theirs.string() +
                                        " belongs to user id " + std::to_string(other.uid())));
  // The module prints as soon as it is initialised, so the absence of its name shows that none of
  // its code ran.
  EXPECT_THAT(module.out, Not(HasSubstr("TESTMOD")));

  const auto open = dir_.path() / "open.arx";
  std::filesystem::copy_file(Module("testmod.arx"), open);
  // The file still belongs to the current user; the write permission for others is enough to have
  // it refused.
  std::filesystem::permissions(open, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
  auto writable = Run("(tmod_add 2 3)\n", {"--load", open.string()});
  EXPECT_THAT(writable.out, HasSubstr("can be changed by other users"));
  EXPECT_THAT(writable.out, Not(HasSubstr("TESTMOD")));

  const auto list = home_.path() / "acad.rx";
  sb::test::WriteFile(list, Module("testmod.arx") + "\n");
  // The module named in the list is the good one, so the refusal is about the list file. It is
  // written first and given away afterwards.
  other.Own(list);
  auto listed = Run("(tmod_add 2 3)\n", {}, /*startup=*/true);
  EXPECT_THAT(listed.out, HasSubstr("The startup list \"" + list.string() + "\" is not read"));
  EXPECT_THAT(listed.out, Not(HasSubstr("TESTMOD")));
}

// A per-user root another user made, or one they can reach into, is refused
// at start with what to do about it; nothing in it is read.
TEST_F(Session, RefusesToStartInAUserRootOthersControl) {
  sb::test::OtherUser other;
  if (!other) GTEST_SKIP() << other.why_not();
  const auto planted = dir_.path() / "planted";
  std::filesystem::create_directory(planted);
  // With access for the owner alone, the mode gives no cause for complaint and the folder's owner
  // decides.
  std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
  sb::test::WriteFile(planted / "acad.rx", Module("testmod.arx") + "\n");
  other.Own(planted);
  auto script = dir_.path() / "run.scr";
  sb::test::WriteFile(script, "(tmod_add 2 3)\n");
  // The root is set through the environment, which Run has no way to pass on. --no-startup is left
  // out on purpose: the planted acad.rx would be read, and TESTMOD would show, if the folder were
  // accepted.
  auto r = RunProgram(BuildBin() / "sbcad", {"-b", script.string()}, {}, std::chrono::seconds(60),
                      {"SHEETBOND_HOME=" + planted.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("sbcad: the folder " + planted.string() + " belongs to user id " +
                                   std::to_string(other.uid())));
  EXPECT_THAT(r.out, Not(HasSubstr("TESTMOD")));

  const auto shared = dir_.path() / "shared";
  std::filesystem::create_directory(shared);
  // In a folder that anyone may write and that has no sticky bit, other users can rename or
  // replace what is inside. A root below it could be swapped however strict its own mode is, so
  // the message names the parent folder.
  std::filesystem::permissions(shared, std::filesystem::perms::all);  // 0777, not sticky
  auto below = RunProgram(BuildBin() / "sbcad", {"--no-startup", "-b", script.string()}, {},
                          std::chrono::seconds(60), {"SHEETBOND_HOME=" + (shared / "home").string()});
  EXPECT_EQ(below.exit_code, 1);
  EXPECT_THAT(below.err, HasSubstr("the folder " + shared.string() + " above"));
}

// A per-user root that cannot be made is named at start with the reason,
// not met later as a spreadsheet that could not be started.
TEST_F(Session, AUserRootThatCannotBeMadeIsNamedAtStart) {
  // A plain file in the middle of the path makes creation fail for any user, even one whom
  // permissions would not stop.
  sb::test::WriteFile(dir_.path() / "plain-file", "not a folder");
  const auto root = dir_.path() / "plain-file" / "home";
  auto script = dir_.path() / "run.scr";
  sb::test::WriteFile(script, "(+ 1 2)\n");
  auto r = RunProgram(BuildBin() / "sbcad", {"--no-startup", "-b", script.string()}, {}, std::chrono::seconds(60),
                      {"SHEETBOND_HOME=" + root.string()});
  EXPECT_EQ(r.exit_code, 1);
  // The reason after the colon is the system's own error text.
  EXPECT_THAT(r.err, HasSubstr("sbcad: cannot create the folder " + root.string() + ": Not a directory"));
}

}  // namespace
