#pragma once
// Small views of a loaded database for the tests: find a reference by its
// handle, read a reference's attributes, name a block or layer.
#include <string>
#include <utility>
#include <vector>

#include "cad/dbmain.h"

namespace sb::cad::dxf::test {

AcDbObjectId IdOf(AcDbDatabase& db, const std::string& handle);
std::wstring NameOf(AcDbObjectId record);
std::wstring LayerOf(AcDbObjectId entity);
// (tag, text) of each attribute of a reference, in order.
std::vector<std::pair<std::wstring, std::wstring>> AttributesOf(AcDbObjectId reference);
AcDbObjectId BlockNamed(AcDbDatabase& db, const wchar_t* name);
// The handle of the nth reference of a block in a site fixture.
std::string RefHandle(const std::string& version, const std::string& block, int nth);

// Runs inspect_drawing.py on a file: its lines (with the blocks' contents,
// texts, styles and layer states when asked; options as the script takes
// them: "--header", "$NAME", "--owner", "HANDLE").
std::vector<std::string> Inspect(const std::string& file, bool contents = false,
                                 const std::vector<std::string>& options = {});

}  // namespace sb::cad::dxf::test
