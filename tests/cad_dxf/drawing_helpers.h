#pragma once
// Small views of a loaded database for the tests: find a reference by its
// handle, read a reference's attributes, name a block or layer.
#include <string>
#include <utility>
#include <vector>

#include "cad/dbmain.h"

namespace cad::dxf::test {

AcDbObjectId IdOf(AcDbDatabase& db, const std::string& handle);
std::wstring NameOf(AcDbObjectId record);
std::wstring LayerOf(AcDbObjectId entity);
// (tag, text) of each attribute of a reference, in order.
std::vector<std::pair<std::wstring, std::wstring>> AttributesOf(AcDbObjectId reference);
AcDbObjectId BlockNamed(AcDbDatabase& db, const wchar_t* name);

// Runs inspect_drawing.py on a file: its lines.
std::vector<std::string> Inspect(const std::string& file);

}  // namespace cad::dxf::test
