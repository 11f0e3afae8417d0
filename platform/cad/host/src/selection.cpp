/*
 * Implements selection sets for the host: prompting for objects, filtering them, and the acedSS
 * calls that create, read and change sets. A set lives in a global table under a number, and that
 * number is what callers hold as an ads_name; each document's SelectionState lists its own numbers
 * and keeps the previous and pickfirst selections. Entity names go through a second table, filled
 * by acedSSName and acdbGetAdsName and checked by acdbGetObjectId. A name must therefore come from
 * one of those two before acedSSAdd or acedSSDel will take it.
 */
#include "cad/host/selection.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "base/text.h"
#include "cad/acedss.h"
#include "cad/dbmain.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/host_commands.h"
#include "cad/host/selection_state.h"

namespace sb::cad::host {
namespace {

// doc is not owned. The record relies on the document's selection state being freed, which erases
// the record, before the document itself is gone.
struct SetRecord {
  Document* doc;
  std::vector<AcDbObjectId> ids;
};
std::map<std::int64_t, SetRecord>& Sets() {
  static std::map<std::int64_t, SetRecord> sets;
  return sets;
}
// Starts at 1 because a name of zeros means no set: acedSSGet clears its result to that, and
// acedSSAdd creates a new set when given it. Numbers are not reused, so a freed set's name does
// not come to mean another set.
std::int64_t g_next_set = 1;
// Entity names handed out, with the drawing they belong to: only these are
// taken back by acdbGetObjectId, so a stale or made-up name never reaches
// the database.
std::map<const AcDbStub*, const SelectionState*>& Names() {
  static std::map<const AcDbStub*, const SelectionState*> names;
  return names;
}

// Matches one alternative without regard to case: * takes any run, ? one character, # a digit, @ a
// letter, and a backquote makes the next character literal. Both strings must be used up together.
bool WildOne(const std::wstring& p, size_t pi, const std::wstring& t, size_t ti) {
  while (pi < p.size()) {
    wchar_t c = p[pi];
    if (c == L'*') {
      // Tries each possible length for the star, the empty run included. For A*1 against AB1, the
      // rest "1" fails at B and then matches at the final 1.
      for (size_t k = ti; k <= t.size(); ++k)
        if (WildOne(p, pi + 1, t, k)) return true;
      return false;
    }
    if (ti >= t.size()) return false;
    wchar_t x = t[ti];
    bool ok = c == L'?' || (c == L'#' && std::iswdigit(x)) || (c == L'@' && std::iswalpha(x)) ||
              (c == L'`' && pi + 1 < p.size() && std::towupper(p[++pi]) == std::towupper(x)) ||
              std::towupper(c) == std::towupper(x);
    if (!ok) return false;
    ++pi;
    ++ti;
  }
  return ti == t.size();
}

std::wstring EntityTypeName(const AcDbEntity* ent) {
  if (auto* opaque = AcDbOpaqueEntity::cast(ent)) return opaque->dxfClassName();
  // Multiple inserts are INSERT entities too, as the file writes them.
  if (AcDbBlockReference::cast(ent)) return L"INSERT";
  const ACHAR* dxf = ent->isA()->dxfName();
  return dxf ? dxf : L"";
}

std::wstring BlockNameOf(const AcDbBlockReference* ref) {
  // A block that cannot be opened gives an empty name, which a filter for a specific block name
  // will not match.
  AcDbBlockTableRecord* block = nullptr;
  if (acdbOpenObject(block, ref->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return L"";
  std::wstring name = block->name();
  (void)block->close();
  return name;
}

AcDbDatabase* Db(Document& doc) { return doc.database(); }

// The entities a person picks among: those of the current layout's space.
std::vector<AcDbObjectId> SpaceEntities(Document& doc) {
  std::vector<AcDbObjectId> out;
  AcDbDatabase* db = Db(doc);
  if (!db) return out;
  AcDbObjectId space = acdbHostApplicationServices()->layoutManager()->getActiveLayoutBTRId(db);
  // With no active layout recorded, model space stands in.
  if (space.isNull()) space = db->modelSpaceId();
  AcDbBlockTableRecord* record = nullptr;
  if (acdbOpenObject(record, space, AcDb::kForRead) != Acad::eOk) return out;
  for (auto& id : record->entityIds())
    if (!id.isErased()) out.push_back(id);
  (void)record->close();
  return out;
}

// Whether the entity is on a frozen layer. Such entities are not drawn, so
// the host's selection by ALL, Last or a window never takes them (a thawed
// layer that is off still counts for ALL, as the host has it).
bool OnFrozenLayer(AcDbObjectId id) {
  AcDbEntity* ent = nullptr;
  // An entity or layer that cannot be opened counts as not frozen, so it stays among the
  // candidates.
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  const AcDbObjectId layerId = ent->layerId();
  (void)ent->close();
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, layerId, AcDb::kForRead) != Acad::eOk) return false;
  const bool frozen = layer->isFrozen();
  (void)layer->close();
  return frozen;
}

// The entities a person can pick among: those of the current layout's space
// that are drawn.
std::vector<AcDbObjectId> SelectableEntities(Document& doc) {
  std::vector<AcDbObjectId> out = SpaceEntities(doc);
  std::erase_if(out, OnFrozenLayer);
  return out;
}

// found counts duplicates too, which is what SayFound expects: picking three entities of which one
// is already in the set prints "3 found (1 duplicate)".
void AddUnique(std::vector<AcDbObjectId>& set, AcDbObjectId id, int& found, int& duplicates) {
  ++found;
  if (std::find(set.begin(), set.end(), id) != set.end())
    ++duplicates;
  else
    set.push_back(id);
}

void SayFound(int found, int duplicates) {
  std::wstring text = found == 1 ? L"1 found" : std::to_wstring(found) + L" found";
  if (duplicates) text += L" (" + std::to_wstring(duplicates) + L" duplicate" + (duplicates > 1 ? L"s)" : L")");
  Say(text);
}

// Accepts "1,2" and also "1,2,3", where the third number must parse but is then dropped. Trailing
// text, as in "1,2x" or "1,2,", is refused. x and y may have been written even when the result is
// false.
bool ParseXY(const std::wstring& t, double& x, double& y) {
  wchar_t* end = nullptr;
  x = std::wcstod(t.c_str(), &end);
  if (end == t.c_str() || *end != L',') return false;
  const wchar_t* p = end + 1;
  y = std::wcstod(p, &end);
  if (end == p) return false;
  if (*end == L',') {
    p = end + 1;
    std::wcstod(p, &end);
    if (end == p) return false;
  }
  return *end == 0;
}

}  // namespace

SelectionState* NewSelectionState() { return new SelectionState(); }
// Removes the state's sets and entity names from the global tables before deleting it, so neither
// table keeps an entry that leads to freed memory. Null is accepted.
void FreeSelectionState(SelectionState* s) {
  if (!s) return;
  for (auto n : s->sets) Sets().erase(n);
  std::erase_if(Names(), [&](auto& entry) { return entry.second == s; });
  delete s;
}

void ClearPickFirst(SelectionState& s) { s.pickfirst.clear(); }

// Commas separate alternatives and one match is enough: "LINE,INS*" accepts INSERT through its
// second part. The split comes before WildOne sees the pattern.
bool WildMatch(const std::wstring& pattern, const std::wstring& text) {
  size_t start = 0;
  for (;;) {
    size_t comma = pattern.find(L',', start);
    std::wstring alt = pattern.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (WildOne(alt, 0, text, 0)) return true;
    if (comma == std::wstring::npos) return false;
    start = comma + 1;
  }
}

// All tested groups must match, and a null filter lets everything through. An entity that cannot
// be opened fails. The loop stops at the first mismatch but still reaches the close below.
bool PassesFilter(AcDbObjectId id, const resbuf* filter) {
  if (!filter) return true;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  bool pass = true;
  for (const resbuf* rb = filter; rb && pass; rb = rb->rbnext) {
    const ACHAR* value = rb->resval.rstring;
    switch (rb->restype) {
      case 0:
      case RTDXF0:
        pass = value && WildMatch(value, EntityTypeName(ent));
        break;
      case 2: {
        // A block name test rejects whatever is not a block reference.
        auto* ref = AcDbBlockReference::cast(ent);
        pass = value && ref && WildMatch(value, BlockNameOf(ref));
        break;
      }
      case 8: {
        ACHAR* layer = ent->layer();
        pass = value && layer && WildMatch(value, layer);
        // layer() hands over a buffer that the caller must release, so this runs whether or not
        // the layer matched.
        acutDelBuffer(layer);
        break;
      }
      default:
        break;  // other groups are not tested by this host
    }
  }
  (void)ent->close();
  return pass;
}

AcDbObjectId EntityByHandle(Document& doc, const std::wstring& handle_text) {
  AcDbDatabase* db = Db(doc);
  AcDbHandle h(handle_text.c_str());
  if (!db || h.isNull()) return {};
  AcDbObjectId id;
  if (db->getAcDbObjectId(id, false, h) != Acad::eOk || id.isErased()) return {};
  AcDbEntity* ent = nullptr;
  // The open serves as a test: a handle may belong to an object that is not an entity, such as a
  // layer record, and that must not enter a selection.
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return {};
  (void)ent->close();
  return id;
}

// Gathers picks over several answers until an empty one. No value means cancelled or stopping,
// while an empty vector means the user finished without choosing anything; acedSSGet turns these
// into RTCAN and RTERROR.
std::optional<std::vector<AcDbObjectId>> PromptSelection(Document& doc, const resbuf* filter) {
  std::vector<AcDbObjectId> set;
  Host& host = Host::Get();
  for (;;) {
    Answer a = host.Ask(L"Select objects: ");
    if (a.kind != Answer::Kind::Text) {
      host.NoteCancel();
      return std::nullopt;
    }
    std::wstring t = a.text;
    if (t.empty()) break;
    std::vector<AcDbObjectId> picked;
    double x1, y1, x2, y2;
    if (sb::EqualsNoCase(t, L"ALL") || sb::EqualsNoCase(t, L"_ALL")) {
      picked = SelectableEntities(doc);
    } else if (sb::EqualsNoCase(t, L"L") || sb::EqualsNoCase(t, L"_L") || sb::EqualsNoCase(t, L"Last")) {
      auto all = SelectableEntities(doc);
      // Last is the final entity in the space's own order that is not on a frozen layer.
      if (!all.empty()) picked.push_back(all.back());
    } else if (sb::EqualsNoCase(t, L"P") || sb::EqualsNoCase(t, L"_P") || sb::EqualsNoCase(t, L"Previous")) {
      for (auto& id : doc.selection().previous)
        if (!id.isErased()) picked.push_back(id);
    } else if (sb::EqualsNoCase(t, L"W") || sb::EqualsNoCase(t, L"_W") || sb::EqualsNoCase(t, L"Window")) {
      Answer c1 = host.Ask(L"Specify first corner: ");
      if (c1.kind != Answer::Kind::Text) return host.NoteCancel(), std::nullopt;
      Answer c2 = host.Ask(L"Specify opposite corner: ");
      if (c2.kind != Answer::Kind::Text) return host.NoteCancel(), std::nullopt;
      if (!ParseXY(c1.text, x1, y1) || !ParseXY(c2.text, x2, y2)) {
        host.Refuse(L"Invalid point.");
        // Refuse may leave the host stopping, and asking again would then be pointless; otherwise
        // the prompt repeats with the set gathered so far intact.
        if (host.stopping()) return std::nullopt;
        continue;
      }
      // The corners may come in either order: 10,0 and 0,5 become x from 0 to 10 and y from 0 to
      // 5. The edges count as inside.
      if (x1 > x2) std::swap(x1, x2);
      if (y1 > y2) std::swap(y1, y2);
      // An entity is inside the window when its insertion point is: the host
      // has no drawn extents, and references are what a person picks here.
      for (auto& id : SelectableEntities(doc)) {
        AcDbEntity* ent = nullptr;
        if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
        AcGePoint3d p;
        bool has_point = false;
        if (auto* ref = AcDbBlockReference::cast(ent)) {
          p = ref->position();
          has_point = true;
        } else if (auto* text = AcDbText::cast(ent)) {
          p = text->position();
          has_point = true;
        }
        (void)ent->close();
        if (has_point && p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2) picked.push_back(id);
      }
    } else if (AcDbObjectId id = EntityByHandle(doc, t); !id.isNull()) {
      picked.push_back(id);
    } else {
      host.Refuse(L"*Invalid selection*\nExpects a handle, a window (W), Last, Previous or ALL.");
      if (host.stopping()) return std::nullopt;
      continue;
    }
    int found = 0, duplicates = 0, rejected = 0;
    for (auto& id : picked) {
      // The filter applies to each way of picking, so rejected entities are not counted as found.
      if (!PassesFilter(id, filter)) {
        ++rejected;
        continue;
      }
      AddUnique(set, id, found, duplicates);
    }
    if (picked.empty() || found == 0)
      Say(L"0 found");
    else
      SayFound(found, duplicates);
    (void)rejected;
  }
  return set;
}

}  // namespace sb::cad::host

using sb::cad::host::Document;
using sb::cad::host::Host;

namespace {

Document* CurrentDoc() { return Host::Get().documents().current(); }

// Registers the set twice: in the global table for lookup by name, and in the document's state so
// that FreeSelectionState can erase it. An empty set is allowed, as acedSSAdd needs.
int HandOut(Document& doc, std::vector<AcDbObjectId> ids, ads_name ss) {
  Host::Get().progress().NoteSelection(static_cast<std::int64_t>(ids.size()));
  std::int64_t n = sb::cad::host::g_next_set++;
  sb::cad::host::Sets()[n] = sb::cad::host::SetRecord{&doc, std::move(ids)};
  doc.selection().sets.push_back(n);
  ss[0] = n;
  ss[1] = 0;
  return RTNORM;
}

// The pointer leads into the map's own record. Adding other sets leaves it valid, but erasing this
// set does not.
sb::cad::host::SetRecord* FindSet(const ads_name ss) {
  if (!ss) return nullptr;
  auto it = sb::cad::host::Sets().find(ss[0]);
  return it == sb::cad::host::Sets().end() ? nullptr : &it->second;
}

}  // namespace

int acedSSGet(const ACHAR* str, const void*, const void*, const resbuf* filter, ads_name ss) {
  Document* doc = CurrentDoc();
  if (!doc || !doc->database() || !ss) return RTERROR;
  // Cleared before anything can fail, so a call that finds nothing leaves the name of no set
  // behind.
  ss[0] = ss[1] = 0;
  std::wstring mode = str ? str : L"";
  std::vector<AcDbObjectId> ids;
  if (sb::EqualsNoCase(mode, L"_I") || sb::EqualsNoCase(mode, L"I")) {
    for (auto& id : doc->selection().pickfirst)
      if (!id.isErased() && sb::cad::host::PassesFilter(id, filter)) ids.push_back(id);
    if (ids.empty()) return RTERROR;
  } else if (sb::EqualsNoCase(mode, L"_X") || sb::EqualsNoCase(mode, L"X")) {
    // X goes through the whole database rather than the current space, and does not test for
    // frozen layers.
    for (auto& id : doc->database()->objectIds()) {
      if (id.isErased()) continue;
      AcDbEntity* ent = nullptr;
      if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
      bool in_space = false;
      AcDbBlockTableRecord* owner = nullptr;
      if (acdbOpenObject(owner, ent->ownerId(), AcDb::kForRead) == Acad::eOk) {
        // Only entities owned by a layout's block count; those inside ordinary block definitions
        // are left out.
        in_space = owner->isLayout();
        (void)owner->close();
      }
      (void)ent->close();
      if (in_space && sb::cad::host::PassesFilter(id, filter)) ids.push_back(id);
    }
    if (ids.empty()) return RTERROR;
  } else if (mode.empty()) {
    auto picked = sb::cad::host::PromptSelection(*doc, filter);
    if (!picked) return RTCAN;
    if (picked->empty()) return RTERROR;
    ids = std::move(*picked);
    doc->selection().previous = ids;
  } else {
    return RTERROR;  // a mode this host does not offer
  }
  return HandOut(*doc, std::move(ids), ss);
}

int acedSSLength(const ads_name ss, std::int32_t* len) {
  auto* set = FindSet(ss);
  if (!set || !len) return RTERROR;
  *len = static_cast<std::int32_t>(set->ids.size());
  return RTNORM;
}

int acedSSName(const ads_name ss, std::int32_t i, ads_name entres) {
  auto* set = FindSet(ss);
  if (!set || !entres || i < 0 || static_cast<size_t>(i) >= set->ids.size()) return RTERROR;
  const AcDbStub* stub = set->ids[static_cast<size_t>(i)].stub();
  // Recording the name here is what lets acdbGetObjectId accept it later. It is filed under the
  // set's own document, and goes when that document's selection state is freed.
  sb::cad::host::Names()[stub] = &set->doc->selection();
  entres[0] = reinterpret_cast<std::int64_t>(stub);
  entres[1] = 0;
  return RTNORM;
}

int acedSSFree(const ads_name ss) {
  auto* set = FindSet(ss);
  if (!set) return RTERROR;
  // The document's list is updated first, because set points into the record that the next line
  // erases.
  std::erase(set->doc->selection().sets, ss[0]);
  sb::cad::host::Sets().erase(ss[0]);
  return RTNORM;
}

// Covers three uses: no set name creates a set, with or without a first entity; an existing set
// gains the entity unless it is already there; and a null ename with an existing set changes
// nothing. In the last two, result repeats the given name.
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result) {
  Document* doc = CurrentDoc();
  if (!doc || !result) return RTERROR;
  AcDbObjectId id;
  if (ename && acdbGetObjectId(id, ename) != 0) return RTERROR;
  if (!sname || (sname[0] == 0 && sname[1] == 0)) {
    std::vector<AcDbObjectId> ids;
    if (!id.isNull()) ids.push_back(id);
    return HandOut(*doc, std::move(ids), result);
  }
  auto* set = FindSet(sname);
  if (!set) return RTERROR;
  if (!id.isNull() && std::find(set->ids.begin(), set->ids.end(), id) == set->ids.end()) set->ids.push_back(id);
  result[0] = sname[0];
  result[1] = sname[1];
  return RTNORM;
}

int acedSSDel(const ads_name ename, const ads_name ss) {
  auto* set = FindSet(ss);
  AcDbObjectId id;
  if (!set || !ename || acdbGetObjectId(id, ename) != 0) return RTERROR;
  auto it = std::find(set->ids.begin(), set->ids.end(), id);
  if (it == set->ids.end()) return RTERROR;
  // Later members move down by one, so a caller deleting while it counts upward must not advance
  // after a removal.
  set->ids.erase(it);
  return RTNORM;
}

int acedSSSetFirst(const ads_name pset, const ads_name) {
  Document* doc = CurrentDoc();
  if (!doc) return RTERROR;
  if (!pset) {
    doc->selection().pickfirst.clear();
    return RTNORM;
  }
  auto* set = FindSet(pset);
  if (!set) return RTERROR;
  // A copy, so later changes to the set, or freeing it, do not affect the pickfirst selection.
  doc->selection().pickfirst = set->ids;
  return RTNORM;
}

int acdbGetObjectId(AcDbObjectId& objId, const ads_name objName) {
  // Reset first, so a failed call leaves a null id rather than the caller's old value.
  objId = AcDbObjectId();
  if (!objName || objName[0] == 0) return Acad::eNullObjectId;
  // An entity name carries the id's link; only ids this host handed out are
  // accepted, so a stale or made-up name cannot reach the database.
  auto* stub = reinterpret_cast<AcDbStub*>(objName[0]);
  if (!sb::cad::host::Names().count(stub)) return Acad::eInvalidInput;
  objId = AcDbObjectId(stub);
  return Acad::eOk;
}

int acdbGetAdsName(ads_name& objName, AcDbObjectId objId) {
  if (objId.isNull()) return Acad::eNullObjectId;
  Document* doc = CurrentDoc();
  if (!doc) return Acad::eNoDatabase;
  // The name is filed under the current document, so without one no name can be given out.
  sb::cad::host::Names()[objId.stub()] = &doc->selection();
  objName[0] = reinterpret_cast<std::int64_t>(objId.stub());
  objName[1] = 0;
  return Acad::eOk;
}
