#include <cfloat>
#include <cmath>

#include "com/dispatch.h"
#include "com/variant.h"
#include "variant_text.h"
#include "variant_types.h"

using sb::com::Int128;
using sb::com::ScaledNumber;
using sb::com::UInt128;

namespace {

// A numeric value on its way between types: exact (integers, currency,
// decimals, most texts) or a double (reals, dates).
struct Number {
  // Selects which of the two members below holds the value; the other is not meaningful.
  bool isReal = false;
  double real = 0;
  // Worth mantissa / 10^scale: mantissa 12345 with scale 4 is 1.2345.
  ScaledNumber exact;
};

// Returns 1 for zero or negative n. Nothing checks for overflow, so callers must keep n small.
Int128 Pow10(int n) {
  Int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// m / 10^scale rounded half to even.
Int128 RoundScaled(Int128 m, int scale) {
  // A negative scale appends zeros instead of rounding: m = 5 with scale -2 gives 500.
  if (scale <= 0) return m * Pow10(-scale);
  Int128 d = Pow10(scale);
  Int128 q = m / d, r = m % d;
  Int128 twice = (r < 0 ? -r : r) * 2;
  // Division truncates toward zero, so the correction moves away from zero. With scale 1, 25 gives
  // q = 2 and a tie, and stays 2 because it is even; 35 goes from 3 to 4, and -35 from -3 to -4.
  if (twice > d || (twice == d && (q % 2 != 0))) q += m < 0 ? -1 : 1;
  return q;
}

// The double nearest an exact number.
double ToDouble(const Number& n) {
  if (n.isReal) return n.real;
  // Both operands are widened before dividing, so the fraction survives and narrowing to double
  // comes last.
  return static_cast<double>(static_cast<long double>(n.exact.mantissa) /
                             static_cast<long double>(Pow10(n.exact.scale)));
}

// Rounded half to even into an integer; false when out of [lo, hi].
bool ToInteger(const Number& n, Int128 lo, Int128 hi, Int128* out) {
  Int128 v;
  if (n.isReal) {
    if (!std::isfinite(n.real)) return false;
    double r = std::nearbyint(n.real);  // the default rounding mode rounds half to even
    // Casting a double that does not fit the integer type is undefined, so huge values are refused
    // before the cast. The caller's real limits are tested afterwards.
    if (std::fabs(r) > 1e30) return false;
    v = static_cast<Int128>(r);
  } else {
    v = RoundScaled(n.exact.mantissa, n.exact.scale);
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The number with `scale` decimals, rounded half to even; false past ±1e35.
bool ToScale(const Number& n, int scale, Int128* out) {
  if (n.isReal) {
    if (!std::isfinite(n.real)) return false;
    // Scaling first makes the rounding fall on the last kept decimal: 2.5 with scale 4 becomes
    // 25000.
    long double scaled = static_cast<long double>(n.real) * static_cast<long double>(Pow10(scale));
    long double r = std::nearbyint(scaled);
    if (std::fabs(r) > 1e35L) return false;
    *out = static_cast<Int128>(r);
    return true;
  }
  if (n.exact.scale > scale) {
    *out = RoundScaled(n.exact.mantissa, n.exact.scale - scale);
    return true;
  }
  Int128 m = n.exact.mantissa;
  for (int s = n.exact.scale; s < scale; ++s) {
    // Tested before each multiplication so that the product cannot overflow. Mantissa 15 with
    // scale 1 grows to 15000 on its way to scale 4.
    if (m > static_cast<Int128>(1e35) || m < -static_cast<Int128>(1e35)) return false;
    m *= 10;
  }
  *out = m;
  return true;
}

ScaledNumber FromDecimal(const DECIMAL& d) {
  // The magnitude is 96 bits wide, with Hi32 above Lo64, and the sign is stored apart. A negative
  // zero turns into plain zero here.
  Int128 m = (static_cast<Int128>(d.Hi32) << 64) | d.Lo64;
  return {d.sign & DECIMAL_NEG ? -m : m, d.scale};
}

// False when the magnitude needs more than 96 bits.
bool ToDecimal(ScaledNumber s, DECIMAL* out) {
  while (s.scale > 28) s.mantissa = RoundScaled(s.mantissa, 1), --s.scale;
  bool negative = s.mantissa < 0;
  // DECIMAL stores sign and magnitude, so the mantissa is made positive before it is split.
  UInt128 m = negative ? static_cast<UInt128>(-s.mantissa) : static_cast<UInt128>(s.mantissa);
  if (m >> 96) return false;
  *out = DECIMAL{};
  out->scale = static_cast<BYTE>(s.scale);
  out->sign = negative ? DECIMAL_NEG : 0;
  out->Hi32 = static_cast<ULONG>(m >> 64);
  out->Lo64 = static_cast<ULONGLONG>(m);
  return true;
}

// The numeric value of a by-value source; DISP_E_TYPEMISMATCH when it has none.
HRESULT NumberOf(const VARIANT& v, Number* n) {
  auto exact = [n](Int128 m, int scale = 0) {
    n->isReal = false;
    n->exact = {m, scale};
    return S_OK;
  };
  auto real = [n](double d) {
    n->isReal = true;
    n->real = d;
    return S_OK;
  };
  switch (v.vt) {
    // An empty variant counts as zero, so it converts to 0 or False rather than being refused.
    case VT_EMPTY: return exact(0);
    case VT_I1: return exact(v.cVal);
    case VT_UI1: return exact(v.bVal);
    case VT_I2: return exact(v.iVal);
    case VT_UI2: return exact(v.uiVal);
    case VT_I4: return exact(v.lVal);
    case VT_UI4: return exact(v.ulVal);
    case VT_INT: return exact(v.intVal);
    case VT_UINT: return exact(v.uintVal);
    case VT_I8: return exact(v.llVal);
    case VT_UI8: return exact(v.ullVal);
    // Whatever nonzero bits boolVal holds, true becomes -1, the numeric value of VARIANT_TRUE.
    case VT_BOOL: return exact(v.boolVal ? -1 : 0);
    // Currency is an integer count of ten-thousandths, so scale 4 carries it over exactly: 12345
    // means 1.2345.
    case VT_CY: return exact(v.cyVal.int64, 4);
    case VT_DECIMAL: {
      ScaledNumber s = FromDecimal(v.decVal);
      return exact(s.mantissa, s.scale);
    }
    case VT_R4: return real(v.fltVal);
    case VT_R8: return real(v.dblVal);
    case VT_DATE: return real(v.date);
    case VT_BSTR: {
      // SysStringLen gives 0 for a null BSTR, so the view is valid without a special case. Taking
      // the length from the BSTR also keeps embedded nulls visible to the parser.
      auto parsed = sb::com::ParseNumberText(std::wstring_view(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal)));
      if (!parsed) return DISP_E_TYPEMISMATCH;
      return parsed->exact ? exact(parsed->scaled.mantissa, parsed->scaled.scale) : real(parsed->real);
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT MakeText(const std::wstring& text, VARIANT* out) {
  out->vt = VT_BSTR;
  // If the allocation fails, *out is a VT_BSTR holding null, which VariantClear accepts.
  out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return out->bstrVal ? S_OK : E_OUTOFMEMORY;
}

// A boolean is a number to the platform, -1 or 0, unless the caller asks
// for its word with VARIANT_ALPHABOOL.
HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT* out) {
  switch (v.vt) {
    case VT_EMPTY: return MakeText(L"", out);
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) return MakeText(v.boolVal ? L"True" : L"False", out);
      return MakeText(v.boolVal ? L"-1" : L"0", out);
    case VT_R4: {
      auto t = sb::com::FormatReal(v.fltVal, 7);
      return t ? MakeText(*t, out) : DISP_E_OVERFLOW;
    }
    case VT_R8: {
      auto t = sb::com::FormatReal(v.dblVal, 15);
      return t ? MakeText(*t, out) : DISP_E_OVERFLOW;
    }
    case VT_DATE: {
      auto t = sb::com::FormatDate(v.date);
      return t ? MakeText(*t, out) : DISP_E_OVERFLOW;
    }
    default: {
      Number n;
      HRESULT hr = NumberOf(v, &n);
      if (FAILED(hr)) return hr;
      return MakeText(sb::com::FormatScaled(n.exact), out);
    }
  }
}

// The word must be given in lower case, because only the text is folded. Folding covers A to Z
// alone: 'T' is 84 and becomes 116, 't'.
bool IsWordNoCase(std::wstring_view text, std::wstring_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    wchar_t c = text[k];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    if (c != word[k]) return false;
  }
  return true;
}

HRESULT ToBool(const VARIANT& v, VARIANT* out) {
  out->vt = VT_BOOL;
  if (v.vt == VT_BSTR) {
    // Blanks around the word are allowed, as around numbers.
    std::wstring_view t(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal));
    while (!t.empty() && (t.front() == L' ' || t.front() == L'\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == L' ' || t.back() == L'\t')) t.remove_suffix(1);
    if (IsWordNoCase(t, L"true") || IsWordNoCase(t, L"false")) {
      out->boolVal = IsWordNoCase(t, L"true") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  // Text that is neither word still gets a chance as a number, and is a type mismatch if it is not
  // one.
  Number n;
  HRESULT hr = NumberOf(v, &n);
  if (FAILED(hr)) return hr;
  // NaN compares unequal to zero, so it converts to True.
  bool nonzero = n.isReal ? n.real != 0 : n.exact.mantissa != 0;
  out->boolVal = nonzero ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ToDate(const VARIANT& v, VARIANT* out) {
  out->vt = VT_DATE;
  double d;
  if (v.vt == VT_BSTR) {
    // Text is read only as a date here; it does not fall back to NumberOf.
    auto parsed = sb::com::ParseDateText(std::wstring_view(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal)));
    if (!parsed) return DISP_E_TYPEMISMATCH;
    d = *parsed;
  } else {
    Number n;
    HRESULT hr = NumberOf(v, &n);
    if (FAILED(hr)) return hr;
    d = ToDouble(n);
  }
  // Numbers are taken directly as date values, so the range test applies to them as well as to
  // parsed text.
  if (!sb::com::IsValidDate(d)) return DISP_E_OVERFLOW;
  out->date = d;
  return S_OK;
}

HRESULT ToNumeric(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  Number n;
  HRESULT hr = NumberOf(v, &n);
  if (FAILED(hr)) return hr;
  out->vt = vt;
  Int128 i = 0;
  auto integer = [&](Int128 lo, Int128 hi) { return ToInteger(n, lo, hi, &i); };
  switch (vt) {
    case VT_I1: if (!integer(-128, 127)) return DISP_E_OVERFLOW; out->cVal = static_cast<CHAR>(i); return S_OK;
    case VT_UI1: if (!integer(0, 255)) return DISP_E_OVERFLOW; out->bVal = static_cast<BYTE>(i); return S_OK;
    case VT_I2: if (!integer(-32768, 32767)) return DISP_E_OVERFLOW; out->iVal = static_cast<SHORT>(i); return S_OK;
    case VT_UI2: if (!integer(0, 65535)) return DISP_E_OVERFLOW; out->uiVal = static_cast<USHORT>(i); return S_OK;
    case VT_I4: case VT_INT:
      if (!integer(INT32_MIN, INT32_MAX)) return DISP_E_OVERFLOW;
      out->lVal = static_cast<LONG>(i);
      return S_OK;
    case VT_UI4: case VT_UINT:
      if (!integer(0, UINT32_MAX)) return DISP_E_OVERFLOW;
      out->ulVal = static_cast<ULONG>(i);
      return S_OK;
    case VT_I8:
      if (!integer(INT64_MIN, INT64_MAX)) return DISP_E_OVERFLOW;
      out->llVal = static_cast<LONGLONG>(i);
      return S_OK;
    case VT_UI8:
      if (!integer(0, UINT64_MAX)) return DISP_E_OVERFLOW;
      out->ullVal = static_cast<ULONGLONG>(i);
      return S_OK;
    case VT_R8: {
      double d = ToDouble(n);
      if (!std::isfinite(d)) return DISP_E_OVERFLOW;
      out->dblVal = d;
      return S_OK;
    }
    case VT_R4: {
      double d = ToDouble(n);
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
      out->fltVal = static_cast<float>(d);
      return S_OK;
    }
    case VT_CY:
      if (!ToScale(n, 4, &i) || i < INT64_MIN || i > INT64_MAX) return DISP_E_OVERFLOW;
      out->cyVal.int64 = static_cast<LONGLONG>(i);
      return S_OK;
    case VT_DECIMAL: {
      ScaledNumber s = n.exact;
      if (n.isReal) {
        // A double is worth its 15 significant digits, as its text shows.
        auto text = sb::com::FormatReal(n.real, 15);
        auto parsed = text ? sb::com::ParseNumberText(*text) : std::nullopt;
        if (!parsed || !parsed->exact) return DISP_E_OVERFLOW;
        s = parsed->scaled;
      }
      DECIMAL d;
      if (!ToDecimal(s, &d)) return DISP_E_OVERFLOW;
      out->decVal = d;
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

HRESULT ToObject(const VARIANT& v, VARTYPE vt, VARIANT* out) {
  // Nothing converts to no object: a member that answers "none" with an
  // empty variant gives a null pointer.
  if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH && v.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
  out->vt = vt;
  // Cleared before the query so that a refusal leaves no stray pointer for VariantClear to
  // release.
  out->punkVal = nullptr;
  // The tag is tested first because an empty variant's punkVal is not a meaningful pointer.
  if (v.vt == VT_EMPTY || v.punkVal == nullptr) return S_OK;
  // A successful QueryInterface returns a counted reference, which *out now owns. Its failure code
  // is passed on unchanged.
  return v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                   reinterpret_cast<void**>(&out->punkVal));
}

// Converts a by-value source into *out (VT_EMPTY on entry).
HRESULT Convert(const VARIANT& src, VARTYPE vt, USHORT flags, VARIANT* out) {
  if (src.vt == vt) return VariantCopy(out, &src);
  if (vt == VT_EMPTY) return S_OK;
  if (src.vt == VT_EMPTY && (vt == VT_DISPATCH || vt == VT_UNKNOWN)) return ToObject(src, vt, out);
  if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  switch (src.vt) {
    case VT_NULL: case VT_ERROR: return DISP_E_TYPEMISMATCH;
    case VT_DISPATCH: case VT_UNKNOWN:
      if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return ToObject(src, vt, out);
      return DISP_E_TYPEMISMATCH;
    default: break;
  }
  switch (vt) {
    case VT_NULL: case VT_ERROR: case VT_DISPATCH: case VT_UNKNOWN: return DISP_E_TYPEMISMATCH;
    case VT_BSTR: return ToText(src, flags, out);
    case VT_BOOL: return ToBool(src, out);
    case VT_DATE: return ToDate(src, out);
    default: return ToNumeric(src, vt, out);
  }
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags, VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  if (!sb::com::IsValidVariantType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
  if (vt & VT_BYREF) return DISP_E_BADVARTYPE;
  if (!sb::com::IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
  VARIANT value;
  if (pvarSrc->vt & VT_BYREF) {
    HRESULT hr = sb::com::Dereference(pvarSrc, &value);
    if (FAILED(hr)) return hr;
  } else {
    value = *pvarSrc;
  }
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = Convert(value, vt, wFlags, &result);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // The destination may be the source: it is only cleared now that the
  // result no longer needs it.
  hr = VariantClear(pvargDest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

// pvargDest may be pvarSrc here too, which _variant_t::ChangeType relies on when it converts in
// place.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
