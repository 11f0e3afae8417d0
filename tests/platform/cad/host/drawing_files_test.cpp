// A person's round trip on a real drawing: open a DXF made by another
// program, list its block references, insert one, edit an attribute, save,
// reopen; the file is then read back by ezdxf, which must see the changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

using sb::test::BuildBin;
using sb::test::ProgramResult;
using sb::test::RunProgram;
using testing::HasSubstr;
using testing::Not;

// The fixture: block DOOR with attribute definitions NUM and KIND, two
// references on layer "walls", $LUPREC 2.
constexpr const char* kMakeFixture = R"(
import sys, ezdxf
doc = ezdxf.new('R2000')
doc.header['$LUPREC'] = 2
doc.header['$DIMZIN'] = 0  # keep trailing zeros, as the host's default
doc.layers.add('walls')
blk = doc.blocks.new(name='DOOR')
blk.add_line((0, 0), (1, 0))
blk.add_attdef('NUM', (0, 1), text='1', dxfattribs={'prompt': 'Door number'})
blk.add_attdef('KIND', (0, 2), text='wood', dxfattribs={'prompt': 'Kind'})
msp = doc.modelspace()
for i, num in enumerate(['101', '102']):
    ref = msp.add_blockref('DOOR', (10 * i, 0), dxfattribs={'layer': 'walls'})
    ref.add_auto_attribs({'NUM': num, 'KIND': 'oak'})
    print(ref.dxf.handle)
doc.saveas(sys.argv[1])
)";

// Prints one line for each reference, so a test can match name, layer, position and attributes in
// one string. %g drops needless zeros: 10.0 comes out as 10.
constexpr const char* kReadBack = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print('errors', len(auditor.errors))
print('luprec', doc.header['$LUPREC'])
for ref in doc.modelspace().query('INSERT'):
    vals = ' '.join('%s=%s' % (a.dxf.tag, a.dxf.text) for a in ref.attribs)
    print('ref', ref.dxf.name, ref.dxf.layer, '%g,%g' % (ref.dxf.insert.x, ref.dxf.insert.y), vals)
)";

// Runs sbcad and Python as separate programs on files in a temporary folder. What one run knows of
// another's changes must have gone through the saved drawing. GoogleTest builds a new fixture
// object for each test, so the tests do not share these files.
class DrawingFiles : public testing::Test {
 protected:
  // The program gets arg as sys.argv[1]. p.py is overwritten at each call, which works because a
  // run has ended before the next one is written.
  ProgramResult Python(const char* program, const std::string& arg) {
    auto script = dir_.path() / "p.py";
    sb::test::WriteFile(script, program);
    return RunProgram(sb::test::SystemPython(), {script.string(), arg});
  }
  // Runs the script in batch mode, with the drawings named after it on the command line. The name
  // run.scr matters: the tests look for it in the error output.
  ProgramResult Sbcad(const std::string& script, std::vector<std::string> drawings) {
    auto file = dir_.path() / "run.scr";
    sb::test::WriteFile(file, script);
    std::vector<std::string> args{"--no-startup", "-b", file.string()};
    args.insert(args.end(), drawings.begin(), drawings.end());
    return RunProgram(BuildBin() / "sbcad", args);
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
};

TEST_F(DrawingFiles, OpenListInsertEditSaveAndReopen) {
  std::string dxf = (dir_.path() / "sample.dxf").string();
  auto made = Python(kMakeFixture, dxf);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The fixture prints one handle per line, so this is the handle of the reference numbered 101,
  // which the script edits below.
  std::string first = made.out.substr(0, made.out.find('\n'));

  // Each line answers one prompt, so a line too many or too few shifts all that follow. The empty
  // line after "all" ends the selection, and the two after "30,0" accept the default scales before
  // the rotation, 90. DWGNAME is read only and asks for no value, so the next command follows at
  // once.
  auto edit = Sbcad("list\nall\n\n"
                    "setvar\ndwgname\n"
                    "setvar\nluprec\n3\n"
                    "-insert\nDOOR\n30,0\n\n\n90\n303\nsteel\n"
                    "-attedit\n" + first + "\nnum\nA-1\n"
                    "qsave\n",
                    {dxf});
  ASSERT_EQ(edit.exit_code, 0) << edit.err << edit.out;
  EXPECT_THAT(edit.out, HasSubstr("2 found"));
  EXPECT_THAT(edit.out, HasSubstr("Block Name: \"DOOR\""));
  EXPECT_THAT(edit.out, HasSubstr("Handle = " + first));
  EXPECT_THAT(edit.out, HasSubstr("Tag: \"NUM\"\n            Value: \"101\""));
  EXPECT_THAT(edit.out, HasSubstr("Layer: \"walls\""));
  EXPECT_THAT(edit.out, HasSubstr("at point, X=10.00  Y=0.00  Z=0.00"));  // LUPREC 2 of the drawing
  EXPECT_THAT(edit.out, HasSubstr("DWGNAME = \"sample.dxf\" (read only)"));
  EXPECT_THAT(edit.out, HasSubstr("Enter new value for LUPREC <2>: 3"));
  // The attribute prompts come in the order of the definitions and offer the block's default
  // texts, not the values of the existing references.
  EXPECT_THAT(edit.out, HasSubstr("Door number <1>: 303\nKind <wood>: steel\n"));
  EXPECT_THAT(edit.out, HasSubstr("Saved \"" + dxf + "\"."));
  // qsave comes last in the script, so no unsaved change is left when the host ends.
  EXPECT_THAT(edit.out, Not(HasSubstr("discarded")));

  auto reopen = Sbcad("list\nall\n\n", {dxf});
  ASSERT_EQ(reopen.exit_code, 0) << reopen.err;
  EXPECT_THAT(reopen.out, HasSubstr("3 found"));
  EXPECT_THAT(reopen.out, HasSubstr("Value: \"A-1\""));
  EXPECT_THAT(reopen.out, HasSubstr("Value: \"303\""));
  // Three decimals now: the LUPREC of 3 set in the first run was saved with the drawing.
  EXPECT_THAT(reopen.out, HasSubstr("at point, X=30.000  Y=0.000  Z=0.000"));

  auto read = Python(kReadBack, dxf);
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("errors 0\n"));
  EXPECT_THAT(read.out, HasSubstr("luprec 3\n"));
  // The edit went by handle, so only the first reference changes and 102 below keeps its number.
  EXPECT_THAT(read.out, HasSubstr("ref DOOR walls 0,0 NUM=A-1 KIND=oak\n"));
  EXPECT_THAT(read.out, HasSubstr("ref DOOR walls 10,0 NUM=102 KIND=oak\n"));
  // The new reference is on the current layer, "0".
  EXPECT_THAT(read.out, HasSubstr("ref DOOR 0 30,0 NUM=303 KIND=steel\n"));
}

TEST_F(DrawingFiles, ANewDrawingIsSavedUnderTheNameGiven) {
  std::string out = (dir_.path() / "fresh").string();
  // No drawing is named, so the host starts with a new one. The path is typed at the prompt that
  // also takes Ascii or Binary, and has no extension: the host must add .dxf.
  auto r = Sbcad("setvar\nluprec\n1\nsaveas\n" + out + "\nsetvar\ndwgname\n", {});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("Save drawing as [Ascii/Binary] <Drawing1.dxf>: " + out));
  EXPECT_THAT(r.out, HasSubstr("Saved \"" + out + ".dxf\"."));
  EXPECT_THAT(r.out, HasSubstr("DWGNAME = \"fresh.dxf\""));
  auto read = Python(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('errors', len(doc.audit().errors), 'luprec', doc.header['$LUPREC'])
)", out + ".dxf");
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("errors 0 luprec 1"));
}

// SAVEAS writes binary DXF after the keyword Binary and ASCII after Ascii;
// QSAVE keeps the form the drawing has. ezdxf reads both forms.
TEST_F(DrawingFiles, SaveAsConvertsBetweenAsciiAndBinary) {
  std::string dxf = (dir_.path() / "sample.dxf").string();
  auto made = Python(kMakeFixture, dxf);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  std::string binary = (dir_.path() / "binary").string(), back = (dir_.path() / "back.dxf").string();
  // The attribute is edited after the first save, so B-1 reaches the binary file only through
  // qsave. The second saveas then writes the same state as ASCII, its keyword shortened to "a".
  auto r = Sbcad("saveas\nBinary\n" + binary + "\n-attedit\n" + made.out.substr(0, made.out.find('\n')) +
                     "\nNUM\nB-1\nqsave\nsaveas\na\n" + back + "\n",
                 {dxf});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("Save drawing as [Ascii/Binary] <" + dxf + ">: Binary\nSaving as binary DXF.\n"));
  EXPECT_THAT(r.out, HasSubstr("Saved \"" + binary + ".dxf\"."));
  EXPECT_THAT(r.out, HasSubstr("Saving as ASCII DXF.\n"));
  std::string bytes = sb::test::ReadFile(binary + ".dxf");
  // The mark ends with a zero byte, so the length is given: 18 characters, the line end, 1A and
  // the zero make 22. As the file is read after qsave, this also shows that the form was kept.
  EXPECT_EQ(bytes.substr(0, 22), std::string("AutoCAD Binary DXF\r\n\x1a\0", 22));
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "binary.bak")) << "QSAVE wrote the binary file again";
  // Searching backwards from position 0 can match only at the start of the file.
  EXPECT_EQ(sb::test::ReadFile(back).rfind("  0\nSECTION\n", 0), 0u);
  for (const std::string& file : {binary + ".dxf", back}) {
    auto read = Python(kReadBack, file);
    ASSERT_EQ(read.exit_code, 0) << read.err;
    EXPECT_THAT(read.out, HasSubstr("errors 0\n"));
    EXPECT_THAT(read.out, HasSubstr("ref DOOR walls 0,0 NUM=B-1 KIND=oak\n")) << file;
    EXPECT_THAT(read.out, HasSubstr("ref DOOR walls 10,0 NUM=102 KIND=oak\n")) << file;
  }
}

TEST_F(DrawingFiles, BadDrawingsAreReportedAndTheHostGoesOn) {
  auto broken = dir_.path() / "broken.dxf";
  sb::test::WriteFile(broken, "0\nSECTION\n2\nHEADER\n");  // no ENDSEC, no EOF
  // Two failures in one run: the drawing on the command line cannot be read, and the one the
  // script opens does not exist. The setvar after them shows that the script still goes on.
  auto r = Sbcad("open\n" + (dir_.path() / "missing.dxf").string() + "\n"
                 "setvar\ndwgname\n",
                 {broken.string()});
  EXPECT_THAT(r.out, HasSubstr("broken.dxf\": not a readable DXF drawing: "));
  EXPECT_THAT(r.out, HasSubstr("missing.dxf\": the file does not exist."));
  EXPECT_THAT(r.out, HasSubstr("DWGNAME = \"Drawing1.dxf\""));  // a new drawing took its place
  // The script ran on another drawing than the one named: not a success.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("sbcad: Cannot open \"" + broken.string() + "\": not a readable DXF drawing"));
  // The error names the script line that gave the answer: "open" is the first line and the missing
  // path the second.
  EXPECT_THAT(r.err, HasSubstr("run.scr, line 2: Cannot open \"" + (dir_.path() / "missing.dxf").string()));
}

TEST_F(DrawingFiles, AFileThatIsNoTextDrawingIsNamedNotQuoted) {
  struct Case {
    const char* name;
    // The zip and blob cases state their length because a plain C string would end at the first
    // zero byte.
    std::string bytes;
    const char* kind;
  } cases[] = {
      {"rows.xlsx", std::string("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00\xEF\xBF", 17),
       "it is a zip archive (as a workbook or an office document is)."},
      {"plan.dwg", "AC1032\x00\x00\x00\x00\x00", "it is a DWG drawing (only DXF is read)."},
      {"blob.dxf", std::string("0\x00\x01\x02\xff", 5), "it is a binary file."},
  };
  for (const Case& c : cases) {
    auto file = dir_.path() / c.name;
    sb::test::WriteFile(file, c.bytes);
    // The script is empty, so status 1 can come only from the drawing that was refused.
    auto r = Sbcad("", {file.string()});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_THAT(r.out, HasSubstr(std::string(c.name) + "\": not a DXF drawing: " + c.kind)) << r.out;
    // The bytes of the file must not turn up in the message as escapes.
    EXPECT_THAT(r.out, Not(HasSubstr("\\x"))) << r.out;
  }
}

TEST_F(DrawingFiles, ABatchRunWhoseSaveFailsGoesOnAndEndsWithStatusOne) {
  // The target "taken" gets .dxf added and so meets this folder. The other target fails because
  // its parent folders do not exist.
  std::filesystem::create_directory(dir_.path() / "taken.dxf");  // a folder where the file would go
  const std::string missing_folder = (dir_.path() / "no" / "such" / "folder" / "out").string();
  const std::string onto_folder = (dir_.path() / "taken").string();
  for (const std::string& target : {missing_folder, onto_folder}) {
    SCOPED_TRACE(target);
    auto r = Sbcad("setvar\nluprec\n1\nsaveas\n" + target + "\nsetvar\ndwgname\n", {});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_THAT(r.out, HasSubstr("Cannot save \"" + target + ".dxf\": "));
    // The target is the fifth line of the script, after setvar, luprec, 1 and saveas.
    EXPECT_THAT(r.err, HasSubstr("run.scr, line 5: Cannot save \"" + target + ".dxf\": "));
    EXPECT_THAT(r.out, HasSubstr("DWGNAME = \"Drawing1.dxf\""));  // the run went on, the name unchanged
  }
}

// A scale at the limits of numbers must not leave infinities in the saved
// drawing, which would then open nowhere: the insert is refused, the save
// goes through and the file reads back.
TEST_F(DrawingFiles, AnInsertWhoseAttributesCannotBePlacedIsRefusedAndTheDrawingStillSaves) {
  std::string dxf = (dir_.path() / "sample.dxf").string();
  auto made = Python(kMakeFixture, dxf);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // 1e200 is a valid number by itself, so it passes as an answer and the insert as a whole has to
  // be refused. Status 0 shows that such a refusal, unlike a failed save, does not fail the run.
  auto r = Sbcad("-insert\nDOOR\n30,0\n1e200\n\n0\n303\nsteel\nqsave\n", {dxf});
  EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("Cannot insert the block (eInvalidInput)."));
  const std::string saved = sb::test::ReadFile(dxf);
  // In ASCII DXF a value starts its own line, so the leading line break keeps words that merely
  // contain these letters from matching.
  for (const char* bad : {"\ninf", "\n-inf", "\nnan", "\n-nan"}) EXPECT_THAT(saved, Not(HasSubstr(bad)));
  auto reopen = Sbcad("list\nall\n\n", {dxf});
  EXPECT_EQ(reopen.exit_code, 0) << reopen.err;
  // Only the two references of the fixture: the refused insert left nothing behind.
  EXPECT_THAT(reopen.out, HasSubstr("2 found"));
  auto read = Python(kReadBack, dxf);
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_THAT(read.out, HasSubstr("errors 0\n"));
}

// What a save killed midway left beside the drawing (a temporary file as
// large as the drawing) goes at the next save of that drawing; a save that
// meets the file-size limit reports it, where the host used to die of it.
TEST_F(DrawingFiles, AnAbandonedSaveGoesAtTheNextSaveAndAFileSizeLimitIsReported) {
  std::string dxf = (dir_.path() / "sample.dxf").string();
  auto made = Python(kMakeFixture, dxf);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // Both names start with ".sample.dxf." and differ in their ending, six characters against five.
  // A cleanup that went by the start alone would delete the second file as well.
  const auto abandoned = dir_.path() / ".sample.dxf.Ab12Cd", unrelated = dir_.path() / ".sample.dxf.notes";
  sb::test::WriteFile(abandoned, std::string(20000, 'x'));
  sb::test::WriteFile(unrelated, "kept");
  auto saved = Sbcad("setvar\nluprec\n3\nqsave\n", {dxf});
  EXPECT_EQ(saved.exit_code, 0) << saved.out << saved.err;
  EXPECT_FALSE(std::filesystem::exists(abandoned));
  EXPECT_TRUE(std::filesystem::exists(unrelated));

  auto script = dir_.path() / "limited.scr";
  const std::string big = (dir_.path() / "big.dxf").string();
  sb::test::WriteFile(script, "saveas\n" + big + "\n");
  // The limit has to be in place before the host starts, so Python sets it for itself and then
  // replaces itself with sbcad, which inherits it. Reading the fixture is not affected; writing a
  // file beyond 4096 bytes is.
  auto limited = RunProgram(sb::test::SystemPython(),
                            {"-c",
                             "import os, resource, sys\nresource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))\n"
                             "os.execv(sys.argv[1], sys.argv[1:])\n",
                             (BuildBin() / "sbcad").string(), "--no-startup", "-b", script.string(), dxf});
  EXPECT_EQ(limited.exit_code, 1) << limited.out << limited.err;
  EXPECT_THAT(limited.out, HasSubstr("Cannot save \"" + big + "\": "));
  EXPECT_THAT(limited.out, HasSubstr("File too large"));
  // The target must not exist even in part, since a cut-off drawing could be taken for a whole
  // one.
  EXPECT_FALSE(std::filesystem::exists(big));
  // Counts by the start of the name, because the ending of a temporary file is not known here.
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    left += entry.path().filename().string().rfind(".big.dxf.", 0) == 0;
  EXPECT_EQ(left, 0) << "the failed save's temporary file stayed";
}

}  // namespace
