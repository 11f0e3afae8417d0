// The developer's tool, run as a person runs it.
#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

sb::test::ProgramResult Sbdxf(const std::vector<std::string>& args) {
  return sb::test::RunProgram(sb::test::BuildBin() / "sbdxf", args);
}

// The test holds the tool to three exit codes: 0 when there is nothing to report, 1 when the audit
// has a finding, 2 when the drawing cannot be read. The tool runs as its own process, so the exit
// code and the two output streams are all there is to check.
TEST(Sbdxf, DumpsAuditsAndChecksADrawing) {
  std::string sample = (sb::test::SourceDir() / "samples/site-plan.dxf").string();
  auto dump = Sbdxf({"dump", sample});
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("5C in layout Layout1 at (10, 10, 0)"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("attribute MAKER prompt \"Maker\" default \"Norvik Doors\" constant"), std::string::npos);
  EXPECT_NE(dump.out.find("      NUMBER = \"D02\""), std::string::npos);
  auto check = Sbdxf({"check", sample});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_NE(check.out.find("lossless"), std::string::npos);

  sb::test::TempDir dir;
  std::string text = sb::test::ReadFile(sample);
  // The search includes the group 10 line because the name alone could match elsewhere. The
  // replacement covers just the first 10 bytes, 4 for the code line and 6 for the name line, so
  // the coordinate's code stays in place.
  std::size_t at = text.find("  2\nTITLE\n 10\n");  // the reference of the title block
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "  2\nGONE\n");
  sb::test::WriteFile(dir.path() / "broken.dxf", text);
  auto audit = Sbdxf({"audit", (dir.path() / "broken.dxf").string()});
  EXPECT_EQ(audit.exit_code, 1);
  EXPECT_NE(audit.out.find("E104"), std::string::npos) << audit.out;

  sb::test::WriteFile(dir.path() / "bad.dxf", "0\nSECTION\n2\nENTITIES\n0\nINSERT\n10\nx\n0\nENDSEC\n0\nEOF\n");
  auto bad = Sbdxf({"dump", (dir.path() / "bad.dxf").string()});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("line 8: expected a floating-point number for group code 10 of INSERT"), std::string::npos)
      << bad.err;
}

// Binary drawings too: the same view, and written back byte for byte.
TEST(Sbdxf, TakesBinaryDrawings) {
  sb::test::TempDir dir;
  std::string sample = (sb::test::SourceDir() / "samples/site-plan.dxf").string();
  std::string binary = (dir.path() / "site-plan.dxf").string();
  // ezdxf makes the binary file, so the input does not depend on the tool's own writer.
  auto made = sb::test::RunProgram(
      sb::test::SystemPython(),
      {"-c", "import ezdxf, sys; ezdxf.readfile(sys.argv[1]).saveas(sys.argv[2], fmt='bin')", sample, binary});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  auto dump = Sbdxf({"dump", binary});
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find(" (binary DXF), "), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("      NUMBER = \"D02\""), std::string::npos);
  EXPECT_EQ(Sbdxf({"audit", binary}).exit_code, 0);
  auto check = Sbdxf({"check", binary});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_NE(check.out.find("lossless"), std::string::npos);
}

}  // namespace
