// Header variables: a store of every variable by name, with typed access to
// the ones the database itself uses.
#include <algorithm>

#include "internal.h"

namespace {
// Brings a name to the form used as key: one leading $ is dropped and ASCII letters are raised, so
// "$lunits" and "LUNITS" are the same variable. Null gives an empty key.
std::wstring HeaderKey(const ACHAR* name) {
  std::wstring key = name ? name : L"";
  if (!key.empty() && key[0] == L'$') key.erase(0, 1);
  for (wchar_t& c : key)
    if (c >= L'a' && c <= L'z') c = wchar_t(c - 32);
  return key;
}

// Both limits are inclusive. The default answers for a variable that has not been stored.
struct IntRange {
  const wchar_t* key;
  std::int64_t lo, hi, dflt;
};
// The integer variables we check, with the host's defaults.
constexpr IntRange kInts[] = {
    {L"LUNITS", 1, 5, 2}, {L"LUPREC", 0, 8, 4}, {L"AUNITS", 0, 4, 0}, {L"AUPREC", 0, 8, 0},
    {L"ANGDIR", 0, 1, 0}, {L"DIMZIN", 0, 15, 0}, {L"TILEMODE", 0, 1, 1},
};

// Null means that the variable has no range to check, not that the name is unknown.
const IntRange* FindInt(std::wstring_view key) {
  for (const IntRange& r : kInts)
    if (key == r.key) return &r;
  return nullptr;
}
}  // namespace

// The pointer leads into the header vector, so storing a new variable can invalidate it.
const AcDbDatabase::Impl::HeaderEntry* AcDbDatabase::Impl::findHeader(std::wstring_view key) const {
  auto it = headerIndex.find(std::wstring(key));
  return it == headerIndex.end() ? nullptr : &header[it->second];
}

namespace {
// These names must match the fields that storeHeader copies into units; a setting missing here
// would leave its cached copy stale.
bool IsUnitsKey(std::wstring_view key) {
  for (const wchar_t* k : {L"LUNITS", L"LUPREC", L"AUNITS", L"AUPREC", L"DIMZIN", L"ANGBASE", L"ANGDIR"})
    if (key == k) return true;
  return false;
}
}  // namespace

// Stores without checking the value; setHeaderVariable does its checks before calling. A new
// variable goes to the end, so the list keeps the order of first storing.
void AcDbDatabase::Impl::storeHeader(const std::wstring& key, AcDbHeaderValue value) {
  auto it = headerIndex.find(key);
  if (it == headerIndex.end()) {
    // The size before the push is the index the new entry will get.
    headerIndex.emplace(key, header.size());
    header.push_back({key, std::move(value), true});
  } else {
    header[it->second].value = std::move(value);
    header[it->second].modified = true;
  }
  // Runs after the value is in place, because the getters read it back from the store. All the
  // unit fields are refreshed together, with defaults standing in for those not stored.
  if (IsUnitsKey(key)) {
    units.lunits = self->lunits();
    units.luprec = self->luprec();
    units.aunits = self->aunits();
    units.auprec = self->auprec();
    units.dimzin = self->dimzin();
    units.angbase = self->angbase();
    units.angdir = self->angdir();
  }
  // Storing an equal value counts as a change as well.
  markDirty();
}

// Looks in the store first and then falls back to defaults, so a new database still answers for
// the variables it uses itself. On eKeyNotFound the caller's value is left alone.
Acad::ErrorStatus AcDbDatabase::getHeaderVariable(const ACHAR* name, AcDbHeaderValue& value) const {
  std::wstring key = HeaderKey(name);
  // The seed lives in the database and not in the store, so it is answered before any lookup.
  if (key == L"HANDSEED") {
    value = handseed();
    return Acad::eOk;
  }
  if (const Impl::HeaderEntry* e = m_impl->findHeader(key)) {
    value = e->value;
    return Acad::eOk;
  }
  if (const IntRange* r = FindInt(key)) {
    value = r->dflt;
    return Acad::eOk;
  }
  if (key == L"ANGBASE") {
    value = 0.0;
    return Acad::eOk;
  }
  if (key == L"CLAYER") {
    value = std::wstring(L"0");
    return Acad::eOk;
  }
  return Acad::eKeyNotFound;
}

// Variables with a known rule are checked for type and range; other non-empty names are stored
// with whatever type they carry.
Acad::ErrorStatus AcDbDatabase::setHeaderVariable(const ACHAR* name, const AcDbHeaderValue& value) {
  std::wstring key = HeaderKey(name);
  if (key.empty()) return Acad::eInvalidInput;
  if (key == L"HANDSEED") {
    const AcDbHandle* h = std::get_if<AcDbHandle>(&value);
    // The seed goes to setHandseed and does not enter the store.
    return h ? setHandseed(*h) : Acad::eInvalidInput;
  }
  if (const IntRange* r = FindInt(key)) {
    // The variant must hold exactly this integer type, as get_if does not convert: a double 2.0
    // for LUNITS is refused, and so is an integer 9 for LUPREC, whose upper limit is 8.
    const std::int64_t* v = std::get_if<std::int64_t>(&value);
    if (!v || *v < r->lo || *v > r->hi) return Acad::eInvalidInput;
  } else if (key == L"ANGBASE") {
    const double* v = std::get_if<double>(&value);
    if (!v || !Finite(*v)) return Acad::eInvalidInput;
  } else if (key == L"CLAYER") {
    // A name is enough here. Whether such a layer exists shows when clayer looks it up.
    const std::wstring* v = std::get_if<std::wstring>(&value);
    if (!v || v->empty()) return Acad::eInvalidInput;
  }
  m_impl->storeHeader(key, value);
  return Acad::eOk;
}

bool AcDbDatabase::isHeaderVariableModified(const ACHAR* name) const {
  const Impl::HeaderEntry* e = m_impl->findHeader(HeaderKey(name));
  return e && e->modified;
}

// Lists what has been stored. Variables answered by a default, and HANDSEED, do not appear.
std::vector<std::wstring> AcDbDatabase::headerVariableNames() const {
  std::vector<std::wstring> names;
  names.reserve(m_impl->header.size());
  for (const auto& e : m_impl->header) names.push_back(e.name);
  return names;
}

namespace {
// The key must be one from kInts in its folded form, since the fallback dereferences the result of
// FindInt. That fallback covers a stored value of another type.
std::int64_t IntVar(const AcDbDatabase& db, const ACHAR* key) {
  AcDbHeaderValue v;
  (void)db.getHeaderVariable(key, v);
  const std::int64_t* i = std::get_if<std::int64_t>(&v);
  return i ? *i : FindInt(key)->dflt;
}
}  // namespace

Adesk::Int16 AcDbDatabase::lunits() const { return Adesk::Int16(IntVar(*this, L"LUNITS")); }
Adesk::Int16 AcDbDatabase::luprec() const { return Adesk::Int16(IntVar(*this, L"LUPREC")); }
Adesk::Int16 AcDbDatabase::aunits() const { return Adesk::Int16(IntVar(*this, L"AUNITS")); }
Adesk::Int16 AcDbDatabase::auprec() const { return Adesk::Int16(IntVar(*this, L"AUPREC")); }
bool AcDbDatabase::angdir() const { return IntVar(*this, L"ANGDIR") != 0; }
Adesk::Int16 AcDbDatabase::dimzin() const { return Adesk::Int16(IntVar(*this, L"DIMZIN")); }
bool AcDbDatabase::tilemode() const { return IntVar(*this, L"TILEMODE") != 0; }

// The setters widen to std::int64_t because that is the alternative setHeaderVariable looks for;
// range errors come back from there.
Acad::ErrorStatus AcDbDatabase::setLunits(Adesk::Int16 v) { return setHeaderVariable(L"LUNITS", std::int64_t(v)); }
Acad::ErrorStatus AcDbDatabase::setLuprec(Adesk::Int16 v) { return setHeaderVariable(L"LUPREC", std::int64_t(v)); }
Acad::ErrorStatus AcDbDatabase::setAunits(Adesk::Int16 v) { return setHeaderVariable(L"AUNITS", std::int64_t(v)); }
Acad::ErrorStatus AcDbDatabase::setAuprec(Adesk::Int16 v) { return setHeaderVariable(L"AUPREC", std::int64_t(v)); }
Acad::ErrorStatus AcDbDatabase::setAngdir(bool v) { return setHeaderVariable(L"ANGDIR", std::int64_t(v ? 1 : 0)); }
Acad::ErrorStatus AcDbDatabase::setDimzin(Adesk::Int16 v) { return setHeaderVariable(L"DIMZIN", std::int64_t(v)); }
Acad::ErrorStatus AcDbDatabase::setTilemode(bool v) {
  return setHeaderVariable(L"TILEMODE", std::int64_t(v ? 1 : 0));
}

double AcDbDatabase::angbase() const {
  AcDbHeaderValue v;
  (void)getHeaderVariable(L"ANGBASE", v);
  if (const double* d = std::get_if<double>(&v)) return *d;
  return 0.0;
}
Acad::ErrorStatus AcDbDatabase::setAngbase(double angle) { return setHeaderVariable(L"ANGBASE", angle); }

AcDbObjectId AcDbDatabase::clayer() const {
  // Every new entity asks for it, so the last answer is kept while it still
  // names the layer $CLAYER names.
  const Impl::HeaderEntry* e = m_impl->findHeader(L"CLAYER");
  const std::wstring* stored = e ? std::get_if<std::wstring>(&e->value) : nullptr;
  // With nothing stored, layer "0" is current, the same default getHeaderVariable gives.
  std::wstring_view name = stored ? std::wstring_view(*stored) : std::wstring_view(L"0");
  const AcDbLayerTableRecord* cached = objectAs<AcDbLayerTableRecord>(m_impl->clayerCache);
  // An erased, moved or renamed layer fails this test, and so does a changed $CLAYER. No other
  // code has to reset the cache for these cases.
  if (cached && !cached->isErased() && cached->ownerId() == m_impl->layerTable &&
      NamesEqualNoCase(cached->name(), name))
    return m_impl->clayerCache;
  const AcDbSymbolTable* t = objectAs<AcDbSymbolTable>(m_impl->layerTable);
  // Without a layer table or a match the cache becomes null, and the next call searches again.
  m_impl->clayerCache = t ? AcDbInternal::lookup(t, name) : AcDbObjectId();
  return m_impl->clayerCache;
}

Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layer) {
  const AcDbLayerTableRecord* r = objectAs<AcDbLayerTableRecord>(layer);
  // The cast yields null both for a null id and for an object of another class, so the id itself
  // decides which error is reported.
  if (!r) return layer.isNull() ? Acad::eNullObjectId : Acad::eWrongObjectType;
  if (layer.database() != this) return Acad::eWrongDatabase;
  if (r->isErased()) return Acad::eWasErased;
  // The layer is kept by name, and clayer finds the id again from it.
  return setHeaderVariable(L"CLAYER", r->name());
}
