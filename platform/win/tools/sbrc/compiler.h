#pragma once
// The resource compiler: a resource script in, a resource table out
// (win/resource_format.h). The script language is described in
// platform/win/cmake/SbResources.cmake, where module authors meet it.
#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"

namespace sb::win::rc {

struct Compiled {
  std::vector<unsigned char> table;           // the SbResourceData bytes
  std::vector<std::filesystem::path> inputs;  // the script and every file it names
};

// A refusal reads "script.sbrc:12: what is wrong".
sb::Result<Compiled> Compile(const std::filesystem::path& script);

// The C++ source that defines the exported table.
std::string EmitSource(const std::vector<unsigned char>& table, const std::string& origin);

}  // namespace sb::win::rc
