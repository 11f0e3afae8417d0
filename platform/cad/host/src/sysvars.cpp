/*
 * Looks up, checks and stores the host's named variables from one fixed table of specs. A read or
 * write finds its spec by name without regard to case, then goes by the spec's scope: session
 * values live in this object, while drawing and computed ones are passed to the VarContext. Text
 * input is parsed to the spec's type first and then takes the same path as typed input, so one set
 * of checks covers both. When the context has no value to give, a read answers the spec's initial
 * value.
 */
#include "cad/host/sysvars.h"

#include <cmath>
#include <cwchar>

#include "base/text.h"

namespace sb::cad::host {
namespace {

std::vector<VarSpec> Table() {
  using enum VarType;
  using enum VarScope;
  // Ranges and defaults follow the real host's documented values.
  return {
      {L"ACADVER", Text, Computed, true, 0, 0, std::wstring(L"17.0"), L""},
      {L"ANGBASE", Real, Drawing, false, -1e12, 1e12, 0.0, L"$ANGBASE"},
      {L"ANGDIR", Short, Drawing, false, 0, 1, short(0), L"$ANGDIR"},
      {L"ATTDIA", Short, Session, false, 0, 1, short(0), L""},
      {L"ATTMODE", Short, Drawing, false, 0, 2, short(1), L"$ATTMODE"},
      {L"ATTREQ", Short, Session, false, 0, 1, short(1), L""},
      {L"AUNITS", Short, Drawing, false, 0, 4, short(0), L"$AUNITS"},
      {L"AUPREC", Short, Drawing, false, 0, 8, short(0), L"$AUPREC"},
      {L"CLAYER", Text, Drawing, false, 0, 0, std::wstring(L"0"), L"$CLAYER"},
      {L"CMDACTIVE", Short, Computed, true, 0, 0, short(0), L""},
      {L"CMDDIA", Short, Session, false, 0, 1, short(1), L""},
      {L"CMDECHO", Short, Session, false, 0, 1, short(1), L""},
      {L"CTAB", Text, Computed, false, 0, 0, std::wstring(L"Model"), L""},
      {L"DBMOD", Short, Computed, true, 0, 0, short(0), L""},
      {L"DWGNAME", Text, Computed, true, 0, 0, std::wstring(L""), L""},
      {L"DWGPREFIX", Text, Computed, true, 0, 0, std::wstring(L""), L""},
      {L"DWGTITLED", Short, Computed, true, 0, 0, short(0), L""},
      {L"EXPERT", Short, Session, false, 0, 5, short(0), L""},
      {L"FILEDIA", Short, Session, false, 0, 1, short(1), L""},
      {L"INSUNITS", Short, Drawing, false, 0, 24, short(0), L"$INSUNITS"},
      {L"LUNITS", Short, Drawing, false, 1, 5, short(2), L"$LUNITS"},
      {L"LUPREC", Short, Drawing, false, 0, 8, short(4), L"$LUPREC"},
      {L"PICKFIRST", Short, Session, false, 0, 1, short(1), L""},
      {L"PRODUCT", Text, Computed, true, 0, 0, std::wstring(L"sbcad"), L""},
      {L"PROGRAM", Text, Computed, true, 0, 0, std::wstring(L"sbcad"), L""},
  };
}

// Both ends count as inside, so ATTMODE takes 0 to 2 and refuses 3. A real must also be finite,
// and text always passes.
bool InRange(const VarSpec& spec, const VarValue& value) {
  if (auto* s = std::get_if<short>(&value)) return *s >= spec.min && *s <= spec.max;
  if (auto* d = std::get_if<double>(&value)) return std::isfinite(*d) && *d >= spec.min && *d <= spec.max;
  return true;
}

}  // namespace

SysVars::SysVars(VarContext& context) : context_(context), specs_(Table()) {
  // One slot per spec in the same order, so a spec's position in specs_ is also its index here.
  // Neither list may be reordered or resized alone.
  for (auto& spec : specs_) session_values_.push_back(spec.initial);
}

const VarSpec* SysVars::Find(std::wstring_view name) const {
  for (auto& spec : specs_)
    if (sb::EqualsNoCase(spec.name, name)) return &spec;
  return nullptr;
}

std::optional<VarValue> SysVars::Get(std::wstring_view name) const {
  const VarSpec* spec = Find(name);
  if (!spec) return std::nullopt;
  switch (spec->scope) {
    case VarScope::Session:
      return session_values_[spec - specs_.data()];
    case VarScope::Drawing:
      if (auto v = context_.DrawingValue(*spec)) return v;
      return spec->initial;
    case VarScope::Computed:
      if (auto v = context_.ComputedValue(*spec)) return v;
      return spec->initial;
  }
  return std::nullopt;
}

SetVarResult SysVars::Set(std::wstring_view name, const VarValue& given) {
  const VarSpec* spec = Find(name);
  if (!spec) return SetVarResult::Unknown;
  if (spec->read_only) return SetVarResult::ReadOnly;
  VarValue value = given;
  // An integer where a real is kept is the same number; nothing else converts.
  if (spec->type == VarType::Real && std::holds_alternative<short>(value))
    value = static_cast<double>(std::get<short>(value));
  // The enumerators of VarType must stand in the order of the variant's alternatives, since the
  // two are compared by index.
  if (static_cast<size_t>(spec->type) != value.index()) return SetVarResult::WrongType;
  if (!InRange(*spec, value)) return SetVarResult::OutOfRange;
  switch (spec->scope) {
    case VarScope::Session:
      session_values_[spec - specs_.data()] = value;
      return SetVarResult::Ok;
    case VarScope::Drawing:
      // Refused means that name, type and range were fine but the context did not take the value.
      return context_.SetDrawingValue(*spec, value) ? SetVarResult::Ok : SetVarResult::Refused;
    case VarScope::Computed:
      return context_.SetComputedValue(*spec, value) ? SetVarResult::Ok : SetVarResult::Refused;
  }
  return SetVarResult::Unknown;
}

SetVarResult SysVars::SetFromText(std::wstring_view name, std::wstring_view text) {
  const VarSpec* spec = Find(name);
  if (!spec) return SetVarResult::Unknown;
  std::wstring t(text);
  switch (spec->type) {
    case VarType::Short: {
      wchar_t* end = nullptr;
      long v = std::wcstol(t.c_str(), &end, 10);
      // The whole string must be a number: "12a" stops at the a and fails. A number too large for
      // long comes back clamped and is caught by the limits of short, so 40000 is a WrongType, not
      // an OutOfRange.
      if (t.empty() || *end != 0 || v < -32768 || v > 32767) return SetVarResult::WrongType;
      return Set(name, static_cast<short>(v));
    }
    case VarType::Real: {
      wchar_t* end = nullptr;
      double v = std::wcstod(t.c_str(), &end);
      if (t.empty() || *end != 0) return SetVarResult::WrongType;
      // wcstod also reads "inf" and "nan"; they get through here and InRange turns them down.
      return Set(name, v);
    }
    case VarType::Text:
      // A lone "." clears a text variable, as the host's SETVAR takes it.
      return Set(name, t == L"." ? std::wstring() : t);
  }
  return SetVarResult::Unknown;
}

// Reals get four decimals, so 1.5 becomes 1.5000, and text gets quotes, which SetFromText would
// keep as part of the value.
std::wstring SysVars::Format(const VarValue& value) {
  if (auto* s = std::get_if<short>(&value)) return std::to_wstring(*s);
  if (auto* d = std::get_if<double>(&value)) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.4f", *d);
    return buf;
  }
  return L"\"" + std::get<std::wstring>(value) + L"\"";
}

// The fallback answers for an unknown name and for a value that is not a short; nothing is
// converted.
short SysVars::GetShort(std::wstring_view name, short fallback) const {
  auto v = Get(name);
  if (v)
    if (auto* s = std::get_if<short>(&*v)) return *s;
  return fallback;
}

}  // namespace sb::cad::host
