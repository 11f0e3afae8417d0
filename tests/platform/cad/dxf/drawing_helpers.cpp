#include "drawing_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf::test {

AcDbObjectId IdOf(AcDbDatabase& db, const std::string& handle) {
  AcDbObjectId id;
  (void)db.getAcDbObjectId(id, false, AcDbHandle(handle.c_str()));
  return id;
}

std::wstring NameOf(AcDbObjectId record) {
  AcDbSymbolTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, record, AcDb::kForRead) != Acad::eOk) return L"<none>";
  // Copied into a string while the record is still open, so the result does not depend on it after
  // close.
  std::wstring name = rec->name();
  (void)rec->close();
  return name;
}

std::wstring LayerOf(AcDbObjectId entity) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, entity, AcDb::kForRead) != Acad::eOk) return L"<none>";
  AcDbObjectId layer = ent->layerId();
  (void)ent->close();
  return NameOf(layer);
}

std::vector<std::pair<std::wstring, std::wstring>> AttributesOf(AcDbObjectId reference) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  AcDbBlockReference* ref = nullptr;
  if (acdbOpenObject(ref, reference, AcDb::kForRead) != Acad::eOk) return out;
  for (const AcDbObjectId& id : ref->attributeIds()) {
    AcDbAttribute* att = nullptr;
    // An attribute that cannot be opened is skipped, so the list may be shorter than
    // attributeIds().
    if (ref->openAttribute(att, id, AcDb::kForRead) != Acad::eOk) continue;
    out.emplace_back(att->tagConst(), att->textStringConst());
    (void)att->close();
  }
  (void)ref->close();
  return out;
}

AcDbObjectId BlockNamed(AcDbDatabase& db, const wchar_t* name) {
  AcDbBlockTable* table = nullptr;
  AcDbObjectId id;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return id;
  (void)table->getAt(name, id);
  (void)table->close();
  return id;
}

std::string RefHandle(const std::string& version, const std::string& block, int nth) {
  std::ifstream in(FixtureDir() / ("refs-" + version + ".txt"));
  std::string handle, name, where;
  // nth counts from 0 and goes down only on lines whose name matches, because && stops before the
  // decrement otherwise; nth = 1 passes the first match and returns the second.
  while (in >> handle >> name >> where)
    if (name == block && nth-- == 0) return handle;
  return "";
}

std::vector<std::string> Inspect(const std::string& file, bool contents, const std::vector<std::string>& options) {
  auto script = sb::test::SourceDir() / "tests/platform/cad/dxf/fixtures/inspect_drawing.py";
  std::vector<std::string> args{script.string(), file};
  if (contents) args.push_back("--contents");
  args.insert(args.end(), options.begin(), options.end());
  auto r = sb::test::RunProgram(sb::test::SystemPython(), args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace sb::cad::dxf::test
