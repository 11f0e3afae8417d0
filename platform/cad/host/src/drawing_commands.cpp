// The host commands that work on the drawing: LIST, SELECT, -INSERT,
// -ATTEDIT, -LAYER. Prompts are worded as the host's command-line versions.
#include <cmath>

#include "base/text.h"
#include "cad/dbmain.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/host_commands.h"
#include "cad/host/selection.h"
#include "cad/units.h"

namespace sb::cad::host {
namespace {

Host& H() { return Host::Get(); }

// Each command starts here. Null means the message has been printed already and the command should
// just return.
Document* DrawingDoc() {
  Document* doc = H().documents().current();
  if (!doc || !doc->database()) {
    Say(L"No drawing is open.");
    return nullptr;
  }
  return doc;
}

// Distances and angles in the drawing's units.
std::wstring Dist(double v) {
  ACHAR buf[512];
  // The two -1 arguments select the current linear unit mode and precision (LUNITS, LUPREC). If
  // the conversion fails, the plain number is shown.
  if (acdbRToS(v, -1, -1, buf) != RTNORM) return Format(L"%g", v);
  return buf;
}

std::wstring Angle(double v) {
  ACHAR buf[512];
  if (acdbAngToS(v, -1, -1, buf) != RTNORM) return Format(L"%g", v);
  return buf;
}

// Returns the RT code of the conversion, with v meaningful only for RTNORM. Angles come back in
// radians, the unit setRotation takes.
int ReadNumber(const std::wstring& text, bool angle, double& v) {
  return angle ? acdbAngToF(text.c_str(), -1, &v) : acdbDisToF(text.c_str(), -1, &v);
}

std::wstring Layer(const AcDbEntity* ent) {
  // layer() hands over an allocated string, so it is copied and then released with acutDelBuffer.
  ACHAR* layer = ent->layer();
  std::wstring name = layer ? layer : L"";
  acutDelBuffer(layer);
  return name;
}

std::wstring SpaceName(const AcDbEntity* ent) {
  AcDbBlockTableRecord* owner = nullptr;
  if (acdbOpenObject(owner, ent->ownerId(), AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring out;
  // Model space has to be tested first, because its block record counts as a layout too and would
  // be reported as paper space.
  if (owner->objectId() == owner->database()->modelSpaceId())
    out = L"Model space";
  else if (owner->isLayout())
    out = L"Paper space";
  else
    out = L"Block \"" + owner->name() + L"\"";
  (void)owner->close();
  return out;
}

// The order matters, since cast also accepts derived classes: MINSERT derives from the block
// reference, and both attribute classes derive from text. With a base class tested first, the more
// specific titles would never be reached.
std::wstring TypeTitle(const AcDbEntity* ent) {
  if (AcDbMInsertBlock::cast(ent)) return L"MINSERT";
  if (AcDbBlockReference::cast(ent)) return L"BLOCK REFERENCE";
  if (AcDbAttributeDefinition::cast(ent)) return L"ATTRIBUTE DEFINITION";
  if (AcDbAttribute::cast(ent)) return L"ATTRIBUTE";
  if (AcDbText::cast(ent)) return L"TEXT";
  if (auto* o = AcDbOpaqueEntity::cast(ent)) return o->dxfClassName();
  return ent->isA()->name();
}

// Prints one entity and closes it again. An id that cannot be opened is passed over without a
// message, so the rest of the selection is still listed.
void ListEntity(AcDbObjectId id) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return;
  Say(Format(L"%18ls  Layer: \"%ls\"", TypeTitle(ent).c_str(), Layer(ent).c_str()));
  Say(Format(L"%27ls %ls", L"Space:", SpaceName(ent).c_str()));
  Say(Format(L"%18ls = %ls", L"Handle", ent->handle().text().c_str()));
  if (auto* ref = AcDbBlockReference::cast(ent)) {
    AcDbBlockTableRecord* block = nullptr;
    std::wstring name;
    if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
      name = block->name();
      (void)block->close();
    }
    AcGePoint3d p = ref->position();
    AcGeScale3d s = ref->scaleFactors();
    Say(Format(L"%17ls \"%ls\"", L"Block Name:", name.c_str()));
    Say(Format(L"%26ls X=%ls  Y=%ls  Z=%ls", L"at point,", Dist(p.x).c_str(), Dist(p.y).c_str(), Dist(p.z).c_str()));
    Say(Format(L"%17ls %ls", L"X scale factor:", Dist(s.sx).c_str()));
    Say(Format(L"%17ls %ls", L"Y scale factor:", Dist(s.sy).c_str()));
    Say(Format(L"%17ls %ls", L"rotation angle:", Angle(ref->rotation()).c_str()));
    Say(Format(L"%17ls %ls", L"Z scale factor:", Dist(s.sz).c_str()));
    if (auto* m = AcDbMInsertBlock::cast(ent))
      Say(Format(L"%17ls %d  columns: %d", L"rows:", m->rows(), m->columns()));
    for (auto& aid : ref->attributeIds()) {
      AcDbAttribute* att = nullptr;
      // An attribute that cannot be opened is left out; the listing goes on with the next one.
      if (ref->openAttribute(att, aid, AcDb::kForRead) != Acad::eOk) continue;
      Say(Format(L"%18ls  Layer: \"%ls\"", L"ATTRIBUTE", Layer(att).c_str()));
      Say(Format(L"%18ls \"%ls\"", L"Tag:", att->tagConst()));
      Say(Format(L"%18ls \"%ls\"", L"Value:", att->textStringConst()));
      (void)att->close();
    }
  } else if (auto* text = AcDbText::cast(ent)) {
    Say(Format(L"%18ls \"%ls\"", L"Text:", text->textStringConst()));
  }
  (void)ent->close();
}

std::optional<std::vector<AcDbObjectId>> SelectionForCommand(Document& doc) {
  // Pick-first: objects selected before the command are used without asking.
  auto& first = doc.selection().pickfirst;
  std::vector<AcDbObjectId> ids;
  for (auto& id : first)
    if (!id.isErased()) ids.push_back(id);
  if (!ids.empty()) {
    // The pick-first set is used up by one command, so the next one asks again.
    first.clear();
    return ids;
  }
  auto picked = PromptSelection(doc, nullptr);
  // nullopt means cancelled and an empty list means nothing was chosen; neither replaces the
  // previous selection.
  if (picked && !picked->empty()) doc.selection().previous = *picked;
  return picked;
}

void CmdList() {
  Document* doc = DrawingDoc();
  if (!doc) return;
  auto ids = SelectionForCommand(*doc);
  if (!ids) return;
  for (auto& id : *ids) ListEntity(id);
}

// Always asks, without using up an existing pick-first set. Choosing nothing empties the
// pick-first set but leaves the previous selection alone, while cancelling changes neither.
void CmdSelect() {
  Document* doc = DrawingDoc();
  if (!doc) return;
  auto picked = PromptSelection(*doc, nullptr);
  if (!picked) return;
  doc->selection().pickfirst = *picked;
  if (!picked->empty()) doc->selection().previous = *picked;
}

// Reads "x,y" or "x,y,z" and sets p only on success. A missing z stays 0.
bool ParsePoint3(const std::wstring& t, AcGePoint3d& p) {
  double v[3] = {0, 0, 0};
  const wchar_t* s = t.c_str();
  int n = 0;
  for (; n < 3; ++n) {
    wchar_t* end = nullptr;
    v[n] = std::wcstod(s, &end);
    if (end == s) return false;
    s = end;
    if (*s == L',') {
      ++s;
      continue;
    }
    // The break skips the loop's own increment, so the number just read is counted here. "5,10"
    // leaves with n = 2 and gives (5, 10, 0); "5" leaves with n = 1 and is refused below.
    ++n;
    break;
  }
  if (*s != 0 || n < 2) return false;
  p = AcGePoint3d(v[0], v[1], v[2]);
  return true;
}

// Asks for a number; Enter gives fallback. nullopt when cancelled.
std::optional<double> AskNumber(const std::wstring& prompt, double fallback, bool nonzero, bool angle) {
  for (;;) {
    auto t = PromptText(prompt);
    if (!t) return std::nullopt;
    // Enter returns the fallback as it stands, without the checks that typed values go through.
    if (t->empty()) return fallback;
    double v = 0;
    int rc = ReadNumber(*t, angle, v);
    // Infinities and NaN are refused too, since they would otherwise reach the scale or rotation
    // of the reference.
    if (rc == RTNORM && std::isfinite(v) && (!nonzero || v != 0)) return v;
    H().Refuse(nonzero ? L"Requires a nonzero value." : L"Requires a valid numeric value.");
    // Refuse may be followed by the host stopping, and without this test the loop would go on
    // asking. The other prompt loops follow the same pattern.
    if (H().stopping()) return std::nullopt;
  }
}

AcDbObjectId CurrentSpace(AcDbDatabase* db) {
  AcDbObjectId space = acdbHostApplicationServices()->layoutManager()->getActiveLayoutBTRId(db);
  // With no active layout known, new entities go to model space.
  return space.isNull() ? db->modelSpaceId() : space;
}

void ListBlocks(AcDbDatabase* db) {
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
  AcDbBlockTableIterator* it = nullptr;
  if (table->newIterator(it) == Acad::eOk) {
    Say(L"Defined blocks.");
    for (; !it->done(); it->step()) {
      AcDbBlockTableRecord* rec = nullptr;
      if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk) continue;
      // Layout records are the drawing's spaces and anonymous blocks are not meant to be picked by
      // name, so neither is listed.
      if (!rec->isLayout() && !rec->isAnonymous()) Say(L"  \"" + rec->name() + L"\"");
      (void)rec->close();
    }
    // newIterator passes ownership to the caller, so the iterator is deleted here, before the
    // table is closed.
    delete it;
  }
  (void)table->close();
}

// Asks all its questions before it opens anything for writing, so cancelling at any prompt leaves
// the drawing unchanged. Only then are the reference and its attributes added.
void CmdInsert() {
  Document* doc = DrawingDoc();
  if (!doc) return;
  AcDbDatabase* db = doc->database();
  AcDbObjectId block_id;
  for (;;) {
    auto name = PromptText(L"Enter block name or [?]: ");
    if (!name || name->empty()) return;
    if (*name == L"?") {
      ListBlocks(db);
      continue;
    }
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return;
    Acad::ErrorStatus es = table->getAt(name->c_str(), block_id);
    (void)table->close();
    AcDbBlockTableRecord* rec = nullptr;
    bool usable = false;
    if (es == Acad::eOk && acdbOpenObject(rec, block_id, AcDb::kForRead) == Acad::eOk) {
      // Model space and the paper spaces are records in the same table; they are turned down here
      // as if the name did not exist.
      usable = !rec->isLayout();
      (void)rec->close();
    }
    if (usable) break;
    H().Refuse(Format(L"Block \"%ls\" not found.", name->c_str()));
    if (H().stopping()) return;
  }
  AcGePoint3d position;
  for (;;) {
    auto t = PromptText(L"Specify insertion point: ");
    if (!t) return;
    if (ParsePoint3(*t, position)) break;
    H().Refuse(L"Invalid point.");
    if (H().stopping()) return;
  }
  auto sx = AskNumber(L"Enter X scale factor <1>: ", 1.0, true, false);
  if (!sx) return;
  // The X factor just entered is the fallback: 2 for X and Enter for Y gives 2 for both.
  auto sy = AskNumber(L"Enter Y scale factor <use X scale factor>: ", *sx, true, false);
  if (!sy) return;
  auto rot = AskNumber(L"Specify rotation angle <0>: ", 0.0, false, true);
  if (!rot) return;

  // The attribute definitions of the block, in order, and their answers.
  struct Def {
    AcDbObjectId id;
    std::wstring prompt, tag, value;
  };
  // The texts are copied so that the block record and its definitions are closed again while the
  // user is being asked.
  std::vector<Def> defs;
  {
    AcDbBlockTableRecord* rec = nullptr;
    if (acdbOpenObject(rec, block_id, AcDb::kForRead) != Acad::eOk) return;
    for (auto& eid : rec->entityIds()) {
      if (eid.isErased()) continue;
      AcDbAttributeDefinition* def = nullptr;
      if (acdbOpenObject(def, eid, AcDb::kForRead) != Acad::eOk) continue;
      // A constant attribute definition is part of the block itself, so the reference gets no
      // attribute for it.
      if (!def->isConstant())
        defs.push_back({eid, def->promptConst(), def->tagConst(), def->textStringConst()});
      (void)def->close();
    }
    (void)rec->close();
  }
  // With ATTREQ at 0 the questions are skipped, but defs stays filled, so the attributes are still
  // created with their default texts. An unset variable counts as 1.
  if (!defs.empty() && H().sysvars().GetShort(L"ATTREQ", 1) != 0) {
    if (!defs.empty()) Say(L"Enter attribute values");
    for (auto& d : defs) {
      std::wstring shown = d.prompt.empty() ? d.tag : d.prompt;
      auto v = PromptText(shown + L" <" + d.value + L">: ");
      if (!v) return;
      // Enter keeps the default text of the definition.
      if (!v->empty()) d.value = *v;
    }
  }

  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, CurrentSpace(db), AcDb::kForWrite) != Acad::eOk) {
    Say(L"Cannot add to the current space.");
    return;
  }
  auto* ref = new AcDbBlockReference(position, block_id);
  // There is no question for Z; it takes the X factor. X = 2 and Y = 3 give a scale of (2, 3, 2).
  Acad::ErrorStatus es = ref->setScaleFactors(AcGeScale3d(*sx, *sy, *sx));
  if (es == Acad::eOk) es = ref->setRotation(*rot);
  AcDbObjectId ref_id;
  if (es == Acad::eOk) es = space->appendAcDbEntity(ref_id, ref);
  (void)space->close();
  if (es != Acad::eOk) {
    // Once appended, the reference belongs to the database and must not be deleted here. If an
    // earlier step failed, it still belongs to this function.
    if (!ref->isDatabaseResident()) delete ref;
    Say(Format(L"Cannot insert the block (%ls).", acadErrorStatusText(es)));
    return;
  }
  // Taken after scale and rotation are set, since this matrix carries each definition from block
  // coordinates to its place in the drawing.
  AcGeMatrix3d xform = ref->blockTransform();
  std::wstring layer = Layer(ref);
  // An attribute that cannot be placed (a scale at the limits of numbers)
  // takes the whole insert back: no reference goes in without its attributes.
  Acad::ErrorStatus placed = Acad::eOk;
  for (auto& d : defs) {
    AcDbAttributeDefinition* def = nullptr;
    // A definition that no longer opens is passed over and does not count as a failure.
    if (acdbOpenObject(def, d.id, AcDb::kForRead) != Acad::eOk) continue;
    auto* att = new AcDbAttribute();
    Acad::ErrorStatus as = att->setAttributeFromBlock(def, xform);
    (void)def->close();
    if (as == Acad::eOk) as = att->setTextString(d.value.c_str());
    if (as == Acad::eOk) as = att->setLayer(layer.c_str());
    // The reference is still open for writing from its creation, which appending needs; it is
    // closed only after the loop.
    if (as == Acad::eOk) as = ref->appendAttribute(att);
    if (as == Acad::eOk)
      (void)att->close();
    else if (!att->isDatabaseResident())
      delete att;
    // Keeps the first error for the message. The loop still runs to the end, and the whole
    // reference is erased afterwards.
    if (as != Acad::eOk && placed == Acad::eOk) placed = as;
  }
  if (placed != Acad::eOk) {
    (void)ref->erase();
    Say(Format(L"Cannot insert the block (%ls).", acadErrorStatusText(placed)));
  }
  (void)ref->close();
}

// Works in two stages: first find a block reference that has attributes, then change one of them.
// Between the stages only the id is kept, and the reference is opened again for each tag that is
// tried.
void CmdAttedit() {
  Document* doc = DrawingDoc();
  if (!doc) return;
  AcDbObjectId ref_id;
  for (;;) {
    auto t = PromptText(L"Select block reference (handle, or L for the last): ");
    if (!t || t->empty()) return;
    AcDbObjectId id;
    if (sb::EqualsNoCase(*t, L"L")) {
      AcDbBlockTableRecord* space = nullptr;
      if (acdbOpenObject(space, CurrentSpace(doc->database()), AcDb::kForRead) == Acad::eOk) {
        // Walks the space backwards, so L means the last entity that is not erased, whatever its
        // type. If that is not a block reference, the open below fails and the user is asked
        // again.
        for (auto it = space->entityIds().rbegin(); it != space->entityIds().rend(); ++it)
          if (!it->isErased()) {
            id = *it;
            break;
          }
        (void)space->close();
      }
    } else {
      id = EntityByHandle(*doc, *t);
    }
    AcDbBlockReference* ref = nullptr;
    // The typed open fails for an entity of another class, so this one test covers an unknown
    // handle as well as a line or a text.
    if (!id.isNull() && acdbOpenObject(ref, id, AcDb::kForRead) == Acad::eOk) {
      bool has = !ref->attributeIds().empty();
      (void)ref->close();
      if (has) {
        ref_id = id;
        break;
      }
      H().Refuse(L"That block reference has no attributes.");
    } else {
      H().Refuse(L"*Invalid selection*\nExpects the handle of a block reference.");
    }
    if (H().stopping()) return;
  }
  for (;;) {
    auto tag = PromptText(L"Enter attribute tag: ");
    if (!tag || tag->empty()) return;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, ref_id, AcDb::kForRead) != Acad::eOk) return;
    AcDbObjectId att_id;
    std::wstring current;
    for (auto& aid : ref->attributeIds()) {
      AcDbAttribute* att = nullptr;
      if (ref->openAttribute(att, aid, AcDb::kForRead) != Acad::eOk) continue;
      // When several attributes share a tag, the first one is taken; the null test keeps later
      // ones from replacing it.
      if (sb::EqualsNoCase(att->tagConst(), *tag) && att_id.isNull()) {
        att_id = aid;
        current = att->textStringConst();
      }
      (void)att->close();
    }
    if (att_id.isNull()) {
      (void)ref->close();
      H().Refuse(Format(L"No attribute with the tag \"%ls\".", tag->c_str()));
      if (H().stopping()) return;
      continue;
    }
    // The reference stays open for reading during this prompt, so each way out from here has to
    // close it.
    auto value = PromptText(L"Enter new attribute value <" + current + L">: ");
    if (!value) {
      (void)ref->close();
      return;
    }
    // Enter keeps the current text, and the command ends without opening the attribute for
    // writing.
    if (!value->empty()) {
      AcDbAttribute* att = nullptr;
      Acad::ErrorStatus es = ref->openAttribute(att, att_id, AcDb::kForWrite);
      if (es == Acad::eOk) {
        es = att->setTextString(value->c_str());
        (void)att->close();
      }
      if (es != Acad::eOk) Say(Format(L"Cannot change the attribute (%ls).", acadErrorStatusText(es)));
    }
    (void)ref->close();
    return;
  }
}

void ListLayers(AcDbDatabase* db, const std::wstring& pattern) {
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
  std::wstring current;
  // CLAYER is read once, before the loop, to mark the matching row and for the closing line. If it
  // cannot be read, the name stays empty.
  if (auto v = H().sysvars().Get(L"CLAYER")) current = std::get<std::wstring>(*v);
  Say(L"Layer name             State       Color");
  AcDbLayerTableIterator* it = nullptr;
  if (table->newIterator(it) == Acad::eOk) {
    for (; !it->done(); it->step()) {
      AcDbLayerTableRecord* rec = nullptr;
      if (it->getRecord(rec, AcDb::kForRead) != Acad::eOk) continue;
      // Hidden layers are left out even when the pattern matches them.
      if (!rec->isHidden() && WildMatch(pattern, rec->name()))
        Say(Format(L"%-22ls %-3ls %-7ls %d%ls", rec->name().c_str(), rec->isOff() ? L"Off" : L"On",
                   rec->isLocked() ? L"Locked" : L"", rec->colorIndex(),
                   sb::EqualsNoCase(rec->name(), current) ? L"  (current)" : L""));
      (void)rec->close();
    }
    delete it;
  }
  (void)table->close();
  Say(L"Current layer:  \"" + current + L"\"");
}

// Makes a layer when it does not exist; answers false with a message.
bool MakeLayer(AcDbDatabase* db, const std::wstring& name) {
  AcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
  // An existing layer counts as success, so Make can go on to set it current and New can be
  // repeated without harm.
  if (table->has(name.c_str())) {
    (void)table->close();
    return true;
  }
  // The table is opened for reading first and raised to writing only when a layer really has to be
  // added.
  if (table->upgradeOpen() != Acad::eOk) {
    (void)table->close();
    return false;
  }
  auto* rec = new AcDbLayerTableRecord();
  Acad::ErrorStatus es = rec->setName(name.c_str());
  if (es == Acad::eOk) es = table->add(rec);
  (void)table->close();
  // After add the database owns the record, so it is only closed. On failure it is deleted below,
  // unless it became resident.
  if (es == Acad::eOk) {
    (void)rec->close();
    return true;
  }
  if (!rec->isDatabaseResident()) delete rec;
  H().Refuse(Format(L"Invalid layer name \"%ls\" (%ls).", name.c_str(), acadErrorStatusText(es)));
  return false;
}

// Splits at commas only, so blanks stay part of a name. The added comma flushes the last name, and
// empty parts vanish: "A,,B" gives "A" and "B".
std::vector<std::wstring> SplitNames(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wstring cur;
  for (wchar_t c : text + L",") {
    if (c == L',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Returns to the option prompt after each action and ends on Enter, on cancel or when the host is
// stopping. Changes made by earlier options stay in place.
void CmdLayer() {
  Document* doc = DrawingDoc();
  if (!doc) return;
  AcDbDatabase* db = doc->database();
  for (;;) {
    // The answer is compared below in the exact spelling of the keyword list, so the two have to
    // be changed together. The capitals mark the shortest input, for example LO for LOck.
    auto option = PromptKeyword(L"Enter an option [?/Make/Set/New/ON/OFF/LOck/Unlock]: ",
                                L"? Make Set New ON OFF LOck Unlock _ ? Make Set New ON OFF LOck Unlock",
                                L"");
    if (!option || option->empty()) return;
    if (*option == L"?") {
      auto pattern = PromptText(L"Enter layer name(s) to list <*>: ");
      if (!pattern) return;
      ListLayers(db, pattern->empty() ? L"*" : *pattern);
    } else if (*option == L"Make" || *option == L"Set") {
      bool make = *option == L"Make";
      auto name = PromptText(make ? L"Enter name for new layer (becomes the current layer) <0>: "
                                  : L"Enter layer name to make current: ");
      if (!name) return;
      // Enter means layer "0" for Make; for Set it yields an empty name, and the next line goes
      // back to the options.
      std::wstring n = name->empty() ? (make ? L"0" : L"") : *name;
      if (n.empty()) continue;
      if (make && !MakeLayer(db, n)) {
        if (H().stopping()) return;
        continue;
      }
      // Make and Set share this step, so Make on an existing layer simply makes it current.
      if (H().sysvars().Set(L"CLAYER", n) != SetVarResult::Ok) {
        H().Refuse(Format(L"Cannot find layer \"%ls\".", n.c_str()));
        if (H().stopping()) return;
      }
    } else if (*option == L"New") {
      auto names = PromptText(L"Enter name list for new layer(s): ");
      if (!names) return;
      // A refused name does not stop the list; the names after it are still tried unless the host
      // is stopping.
      for (auto& n : SplitNames(*names))
        if (!MakeLayer(db, n) && H().stopping()) return;
    } else {
      // Unlock is what remains when all three flags are false.
      bool on = *option == L"ON", off = *option == L"OFF", lock = *option == L"LOck";
      auto names = PromptText(Format(L"Enter name list of layer(s) to %ls: ",
                                     on ? L"turn On" : off ? L"turn Off" : lock ? L"lock" : L"unlock"));
      if (!names) return;
      AcDbLayerTable* table = nullptr;
      if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return;
      // Each name is a wildcard pattern tried against all layers, so one entry can change several.
      // The table itself stays open for reading, while each record is opened for writing on its
      // own.
      for (auto& n : SplitNames(*names)) {
        bool any = false;
        for (auto& lid : table->recordIds()) {
          AcDbLayerTableRecord* rec = nullptr;
          if (acdbOpenObject(rec, lid, AcDb::kForWrite) != Acad::eOk) continue;
          if (WildMatch(n, rec->name())) {
            any = true;
            // One flag serves both directions: OFF calls setIsOff(true) and ON calls
            // setIsOff(false), while LOck and Unlock pass true and false to setIsLocked.
            Acad::ErrorStatus es = (on || off) ? rec->setIsOff(off) : rec->setIsLocked(lock);
            (void)es;
          }
          (void)rec->close();
        }
        if (!any) Say(Format(L"No matching layer(s) found for \"%ls\".", n.c_str()));
      }
      (void)table->close();
    }
  }
}

}  // namespace

// The command functions are local to this source file, so this registration is the way the command
// stack reaches them. The leading hyphen is part of the name the user types.
void RegisterDrawingCommands(CommandStack& c) {
  c.AddHostCommand(L"LIST", CmdList, L"lists the selected entities: type, layer, handle, block, attributes");
  c.AddHostCommand(L"SELECT", CmdSelect, L"selects entities (the pick-first selection of the drawing)");
  c.AddHostCommand(L"-INSERT", CmdInsert, L"inserts a block reference, asking for its attributes");
  c.AddHostCommand(L"-ATTEDIT", CmdAttedit, L"changes one attribute's text");
  c.AddHostCommand(L"-LAYER", CmdLayer, L"lists, makes and sets layers");
}

}  // namespace sb::cad::host
