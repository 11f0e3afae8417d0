// sbdxf - look into a drawing, ASCII or binary DXF, as the CAD host
// stand-in reads it.
//
//   sbdxf dump FILE    layers, layouts, blocks with their attribute
//                      definitions, and every reference with its attributes
//   sbdxf audit FILE   the findings of reading and of an audit, with codes;
//                      exit status 1 when any is not fixed
//   sbdxf check FILE   reads and writes back in memory: is it lossless?
//
// Exit status 2 when the file cannot be read (the message names the line).
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "base/text.h"
#include "cad/dxf/dxf_file.h"

namespace {

using sb::cad::dxf::ReadResult;

// Makes the UTF-8 text that printf needs. The temporary string lives until the end of the full
// statement, so its c_str() may be passed straight into a printf call.
std::string U(const std::wstring& s) { return sb::ToUtf8(s); }

// Works for a record of any symbol table. The name is copied out before the record is closed, and
// an id that cannot be opened gives "?".
std::wstring NameOf(AcDbObjectId id) {
  AcDbSymbolTableRecord* rec = nullptr;
  if (acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return L"?";
  std::wstring name = rec->name();
  (void)rec->close();
  return name;
}

int Usage() {
  std::fprintf(stderr, "usage: sbdxf dump FILE | sbdxf audit FILE | sbdxf check FILE\n");
  return 2;
}

// Each object opened for reading is closed again before the next one. A layer that cannot be
// opened is skipped without a message.
void DumpLayers(AcDbDatabase& db) {
  AcDbLayerTable* table = nullptr;
  if (db.getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
  std::printf("layers:\n");
  for (const AcDbObjectId& id : table->recordIds()) {
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) continue;
    std::printf("  %s%s%s%s colour %d\n", U(layer->name()).c_str(), layer->isOff() ? " off" : "",
                layer->isFrozen() ? " frozen" : "", layer->isLocked() ? " locked" : "", layer->colorIndex());
    (void)layer->close();
  }
  (void)table->close();
}

void DumpLayouts(AcDbDatabase& db) {
  AcDbLayoutManager* manager = acdbHostApplicationServices()->layoutManager();
  std::printf("layouts:");
  for (const std::wstring& name : manager->layoutNames(&db)) std::printf(" \"%s\"", U(name).c_str());
  // There may be no active layout, and the null pointer is then printed as "none".
  const ACHAR* current = manager->findActiveLayout(true, &db);
  std::printf("\n  current: %s\n", current ? U(current).c_str() : "none");
}

// The space or block an entity sits in, as a person names it.
std::string WhereIs(AcDbDatabase& db, AcDbObjectId owner) {
  // Model space comes first because it is a block record too and would otherwise be reported by
  // its layout or block name.
  if (owner == db.modelSpaceId()) return "Model";
  AcDbBlockTableRecord* btr = nullptr;
  if (acdbOpenObject(btr, owner, AcDb::kForRead) != Acad::eOk) return "?";
  // Starts as a plain block name and is replaced if the record belongs to a layout. Paper space
  // whose layout cannot be opened still gets a readable name.
  std::string where = "block " + U(btr->name());
  AcDbLayout* layout = nullptr;
  if (!btr->getLayoutId().isNull() && acdbOpenObject(layout, btr->getLayoutId(), AcDb::kForRead) == Acad::eOk) {
    where = "layout " + U(layout->layoutName());
    (void)layout->close();
  } else if (owner == db.paperSpaceId()) {
    where = "layout (paper space)";
  }
  (void)btr->close();
  return where;
}

void DumpReference(AcDbDatabase& db, AcDbObjectId id) {
  AcDbBlockReference* ref = nullptr;
  if (acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) return;
  AcGePoint3d p = ref->position();
  AcGeScale3d s = ref->scaleFactors();
  AcDbObjectId layer = ref->layerId();
  // The rotation is held in radians and printed in degrees, so pi / 2 shows as 90.
  std::printf("    %s in %s at (%g, %g, %g) rotation %g scale (%g, %g, %g) layer %s", id.handle().asciiText().c_str(),
              WhereIs(db, ref->ownerId()).c_str(), p.x, p.y, p.z, ref->rotation() * 180 / std::numbers::pi, s.sx,
              s.sy, s.sz, layer.isNull() ? "?" : U(NameOf(layer)).c_str());
  // The cast gives null for an ordinary reference, so just the inserts that repeat in a grid print
  // their rows and columns.
  if (auto* grid = AcDbMInsertBlock::cast(ref))
    std::printf(" grid %d x %d", grid->rows(), grid->columns());
  std::printf("\n");
  for (const AcDbObjectId& att_id : ref->attributeIds()) {
    AcDbAttribute* att = nullptr;
    if (ref->openAttribute(att, att_id, AcDb::kForRead) != Acad::eOk) continue;
    std::printf("      %s = \"%s\"\n", U(att->tagConst()).c_str(), U(att->textStringConst()).c_str());
    (void)att->close();
  }
  (void)ref->close();
}

// For each block prints its flags and base point, then its attribute definitions, then every
// reference to it through DumpReference.
void DumpBlocks(AcDbDatabase& db) {
  AcDbBlockTable* table = nullptr;
  if (db.getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
  std::printf("blocks:\n");
  for (const AcDbObjectId& id : table->recordIds()) {
    AcDbBlockTableRecord* btr = nullptr;
    if (acdbOpenObject(btr, id, AcDb::kForRead) != Acad::eOk) continue;
    AcGePoint3d o = btr->origin();
    std::printf("  %s%s%s%s base (%g, %g, %g)\n", U(btr->name()).c_str(), btr->isAnonymous() ? " anonymous" : "",
                btr->isFromExternalReference() ? " external" : "", btr->isLayout() ? " layout" : "", o.x, o.y, o.z);
    for (const AcDbObjectId& ent : btr->entityIds()) {
      AcDbAttributeDefinition* def = nullptr;
      // The open fails for an entity of another type, which is how the attribute definitions are
      // picked out of the block's contents.
      if (acdbOpenObject(def, ent, AcDb::kForRead) != Acad::eOk) continue;
      std::printf("    attribute %s prompt \"%s\" default \"%s\"%s%s\n", U(def->tagConst()).c_str(),
                  U(def->promptConst()).c_str(), U(def->textStringConst()).c_str(),
                  def->isConstant() ? " constant" : "", def->isInvisible() ? " invisible" : "");
      (void)def->close();
    }
    // The ids are collected while the record is open and used after it is closed. DumpReference
    // opens records itself, through WhereIs, so none is held open here during that work.
    AcDbObjectIdArray refs;
    (void)btr->getBlockReferenceIds(refs);
    if (!btr->isLayout()) std::printf("    %d reference(s)\n", refs.length());
    (void)btr->close();
    for (const AcDbObjectId& ref : refs) DumpReference(db, ref);
  }
  (void)table->close();
}

int Dump(ReadResult& r) {
  AcDbDatabase& db = *r->database;
  AcDbHeaderValue v;
  // The version line is left out unless the variable exists and holds text; the rest of the dump
  // does not depend on it.
  if (db.getHeaderVariable(L"$ACADVER", v) == Acad::eOk && std::holds_alternative<std::wstring>(v))
    std::printf("version %s%s, %zu objects, handle seed %s\n", U(std::get<std::wstring>(v)).c_str(),
                sb::cad::dxf::FormOf(db) == sb::cad::dxf::DxfForm::kBinary ? " (binary DXF)" : "",
                db.objectIds().size(), db.handseed().asciiText().c_str());
  DumpLayers(db);
  DumpLayouts(db);
  DumpBlocks(db);
  if (!r->audit.empty()) std::printf("findings:\n%s", r->audit.Describe().c_str());
  // Findings are printed but do not change the exit status; that is the audit command's part.
  return 0;
}

// Reports twice: what reading found and fixed or could not fix, and what a new audit of the
// resulting database finds. Either one alone is enough for status 1, so 3 fixed and 0 not fixed in
// reading with 1 left in the audit exits with 1.
int Audit(ReadResult& r) {
  sb::cad::dxf::AuditReport now = sb::cad::dxf::AuditDatabase(*r->database);
  std::printf("reading: %zu fixed, %zu not fixed\n%s", r->audit.fixed.size(), r->audit.unfixed.size(),
              r->audit.Describe().c_str());
  std::printf("audit: %zu not fixed\n%s", now.unfixed.size(), now.Describe().c_str());
  return r->audit.unfixed.empty() && now.unfixed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Three arguments are the program's name, the command and the file.
  if (argc != 3) return Usage();
  std::string command = argv[1];
  // Checked before the file is read, so a mistyped command gets the usage text at once, whatever
  // the file is.
  if (command != "dump" && command != "audit" && command != "check") return Usage();
  ReadResult r = sb::cad::dxf::ReadDxfFile(argv[2]);
  if (!r) {
    std::fprintf(stderr, "sbdxf: %s: %s\n", argv[2], r.error().Describe().c_str());
    return 2;
  }
  if (command == "dump") return Dump(r);
  if (command == "audit") return Audit(r);
  // What remains is the check command: the drawing is written to memory and compared with the
  // bytes on disk, and the file itself is never changed.
  auto out = sb::cad::dxf::WriteDxf(*r->database);
  if (!out) {
    std::fprintf(stderr, "sbdxf: %s\n", out.error().Describe().c_str());
    return 2;
  }
  std::string in;
  {
    // Binary mode keeps line ends and control bytes as they are, since the comparison below is
    // byte for byte.
    std::FILE* f = std::fopen(argv[2], "rb");
    // Read in pieces of 65,536 bytes: a file of 150,000 comes in as 65,536, 65,536 and 18,928, and
    // the next read returns 0 and ends the loop.
    char buf[1 << 16];
    std::size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) in.append(buf, n);
    if (f) std::fclose(f);
  }
  bool same = in == *out;
  std::printf("%s\n", same ? "lossless: written back byte for byte" : "NOT lossless: the text written differs");
  // Status 1 means that the texts differ, which keeps it apart from the 2 given when reading or
  // writing fails.
  return same ? 0 : 1;
}
