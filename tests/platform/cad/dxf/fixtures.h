#pragma once
// Drawings made for the tests by ezdxf (Debian's python3-ezdxf), once per
// test program, in a scratch folder removed at exit.
#include <filesystem>
#include <string>
#include <vector>

namespace sb::cad::dxf::test {

// The folder holding site-VERSION.dxf for every version and their
// refs-VERSION.txt lists; made on first use.
const std::filesystem::path& FixtureDir();

// Every version the reader reads (AC1009, AC1015, AC1018 ... AC1032).
inline const std::vector<std::string>& Versions() {
  static const std::vector<std::string> v = {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"};
  return v;
}

std::filesystem::path SiteFixture(const std::string& version);
// The same drawing as binary DXF, for R12, R2000 and R2018.
std::filesystem::path BinarySiteFixture(const std::string& version);

// The same drawing in other programs' styles: CR LF line endings; group codes
// without padding and with comment lines.
std::string WithCrlf(const std::string& text);
std::string UnpaddedWithComments(const std::string& text);

}  // namespace sb::cad::dxf::test
