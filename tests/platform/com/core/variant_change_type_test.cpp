/*
 * Pins down what VariantChangeType makes of numbers, dates, booleans, text, empty values and
 * objects, and which error it returns when it refuses. Text results go through AsText, which folds
 * success and failure into one string to compare. Parsed text is converted a second time, to a
 * double, so that one table column can serve all target types.
 */
#include <gtest/gtest.h>

#include <string>

#include "com/variant.h"
#include "counting_object.h"

namespace {

VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT I4(LONG x) { auto v = Make(VT_I4); v.lVal = x; return v; }
VARIANT R8(double x) { auto v = Make(VT_R8); v.dblVal = x; return v; }
VARIANT Date(double x) { auto v = Make(VT_DATE); v.date = x; return v; }
VARIANT Text(const wchar_t* s) { auto v = Make(VT_BSTR); v.bstrVal = SysAllocString(s); return v; }

// The text VariantChangeType makes of `v`, or "<hr hex>" when it refuses.
std::wstring AsText(VARIANT v, USHORT flags = 0) {
  VARIANT out;
  VariantInit(&out);
  HRESULT hr = VariantChangeType(&out, &v, flags, VT_BSTR);
  // AsText takes the variant over: it came in as a plain struct copy, so clearing it here frees
  // whatever the caller's copy still points at.
  VariantClear(&v);
  if (FAILED(hr)) return L"<" + std::to_wstring(static_cast<unsigned>(hr)) + L">";
  EXPECT_EQ(out.vt, VT_BSTR);
  std::wstring text(out.bstrVal, SysStringLen(out.bstrVal));
  VariantClear(&out);
  return text;
}

// Must format the code exactly as AsText does, as an unsigned decimal number in angle brackets, or
// expected failures would stop matching.
std::wstring Refused(HRESULT hr) { return L"<" + std::to_wstring(static_cast<unsigned>(hr)) + L">"; }

TEST(VariantChangeType, NumbersToText) {
  struct Case {
    VARIANT value;
    const wchar_t* text;
  };
  // Sets the type first and then lets set fill the matching union member, for types that have no
  // helper of their own.
  auto make = [](VARTYPE vt, auto set) { VARIANT v = Make(vt); set(v); return v; };
  // Doubles keep 15 significant digits and floats 7, so 16777216 as VT_R4 becomes 1.677722E+07.
  // 123456789012345 is written out while 1e15 takes an exponent; at the small end 0.0001 is plain
  // and 0.00001 is 1E-05. Currency counts ten-thousandths, so 15000 is 1.5, and the negative
  // decimal 12345 with scale 2 is -123.45. Negative zero loses its sign.
  Case cases[] = {
      {R8(1.5), L"1.5"},
      {R8(-0.25), L"-0.25"},
      {R8(100), L"100"},
      {R8(0), L"0"},
      {R8(-0.0), L"0"},
      {R8(0.1 + 0.2), L"0.3"},  // 15 significant digits
      {R8(123456789012345.0), L"123456789012345"},
      {R8(1e15), L"1E+15"},
      {R8(1e21), L"1E+21"},
      {R8(-1.5e300), L"-1.5E+300"},
      {R8(0.0001), L"0.0001"},
      {R8(0.00001), L"1E-05"},
      {R8(1.0 / 3.0), L"0.333333333333333"},
      {make(VT_R4, [](VARIANT& v) { v.fltVal = 1.1f; }), L"1.1"},
      {make(VT_R4, [](VARIANT& v) { v.fltVal = 16777216.0f; }), L"1.677722E+07"},
      {I4(-2147483647 - 1), L"-2147483648"},
      {make(VT_I2, [](VARIANT& v) { v.iVal = -32768; }), L"-32768"},
      {make(VT_I1, [](VARIANT& v) { v.cVal = -5; }), L"-5"},
      {make(VT_UI1, [](VARIANT& v) { v.bVal = 255; }), L"255"},
      {make(VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), L"65535"},
      {make(VT_UI4, [](VARIANT& v) { v.ulVal = 4294967295u; }), L"4294967295"},
      {make(VT_I8, [](VARIANT& v) { v.llVal = INT64_MIN; }), L"-9223372036854775808"},
      {make(VT_UI8, [](VARIANT& v) { v.ullVal = UINT64_MAX; }), L"18446744073709551615"},
      {make(VT_INT, [](VARIANT& v) { v.intVal = 7; }), L"7"},
      {make(VT_UINT, [](VARIANT& v) { v.uintVal = 8; }), L"8"},
      {make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 15000; }), L"1.5"},
      {make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = -1; }), L"-0.0001"},
      {make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 1230000; }), L"123"},
      {make(VT_DECIMAL, [](VARIANT& v) { v.decVal.Lo64 = 12345; v.decVal.scale = 2; v.decVal.sign = DECIMAL_NEG; }),
       L"-123.45"},
  };
  for (auto& c : cases) {
    VARTYPE vt = c.value.vt;
    EXPECT_EQ(AsText(c.value), c.text) << "from type " << vt;
  }
}

TEST(VariantChangeType, DatesBooleansAndEmptyToText) {
  // Has to outlive the table, which keeps a pointer into this string.
  const std::wstring overflow = Refused(DISP_E_OVERFLOW);
  // The whole part counts days from 30 December 1899 and the fraction is the time of day. For
  // -1.25 the day is 29 December and the quarter is still 6:00 AM. A value 0.1 seconds before the
  // end of day 2 rounds to midnight of day 3, 2 January 1900, whose time is then left out.
  struct Case {
    VARIANT value;
    const wchar_t* text;
  } cases[] = {
      {Date(45000.5), L"3/15/2023 12:00:00 PM"},
      {Date(45000), L"3/15/2023"},                 // no time: the date alone
      {Date(0.5), L"12:00:00 PM"},                 // day zero: the time alone
      {Date(0), L"12:00:00 AM"},
      {Date(1.75 + 1.0 / 86400), L"12/31/1899 6:00:01 PM"},
      {Date(1.0 / 86400 * 3661), L"1:01:01 AM"},
      {Date(-1.25), L"12/29/1899 6:00:00 AM"},     // negative: the fraction still runs forward
      {Date(2.0 + 86399.9 / 86400), L"1/2/1900"},  // rounds up to the next midnight
      {Date(2958465), L"12/31/9999"},
      {Date(-657434), L"1/1/0100"},
      {Date(1e7), overflow.c_str()},
      {Make(VT_EMPTY), L""},
  };
  for (auto& c : cases) {
    double d = c.value.date;
    EXPECT_EQ(AsText(c.value), c.text) << "date " << d;
  }
  // A boolean is a number unless its word is asked for.
  VARIANT t = Make(VT_BOOL);
  t.boolVal = VARIANT_TRUE;
  EXPECT_EQ(AsText(t), L"-1");
  EXPECT_EQ(AsText(t, VARIANT_ALPHABOOL), L"True");
  t.boolVal = VARIANT_FALSE;
  EXPECT_EQ(AsText(t), L"0");
  EXPECT_EQ(AsText(t, VARIANT_ALPHABOOL), L"False");
}

TEST(VariantChangeType, RefusesNullErrorsAndObjects) {
  comtest::CountingObject object;
  VARIANT error = Make(VT_ERROR);
  error.scode = DISP_E_PARAMNOTFOUND;
  VARIANT dispatch = Make(VT_DISPATCH);
  // Borrowed pointer without a reference, so this variant must not be cleared; the zero count
  // after the loop shows that the refusals left the count alone.
  dispatch.pdispVal = &object;
  const VARTYPE targets[] = {VT_BSTR, VT_I4, VT_R8, VT_BOOL};
  for (VARTYPE target : targets) {
    for (const VARIANT* src : {&error, &dispatch}) {
      VARIANT out = Text(L"untouched");
      EXPECT_EQ(VariantChangeType(&out, src, 0, target), DISP_E_TYPEMISMATCH) << src->vt << " to " << target;
      EXPECT_STREQ(out.bstrVal, L"untouched") << "a refusal leaves the destination as it was";
      VariantClear(&out);
    }
    VARIANT null = Make(VT_NULL), out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &null, 0, target), DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(object.refs, 0);

  // Objects do convert between their own two types.
  VARIANT unknown;
  VariantInit(&unknown);
  // The converted variant gets a reference of its own, which its VariantClear gives back.
  ASSERT_EQ(VariantChangeType(&unknown, &dispatch, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(unknown.vt, VT_UNKNOWN);
  EXPECT_EQ(object.refs, 1);
  VariantClear(&unknown);
  EXPECT_EQ(object.refs, 0);
  VARIANT nothing = Make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&unknown, &nothing, 0, VT_DISPATCH), S_OK) << "no object: a null pointer";
  EXPECT_EQ(unknown.vt, VT_DISPATCH);
  EXPECT_EQ(unknown.pdispVal, nullptr);

  VARIANT out;
  VariantInit(&out);
  VARIANT one = I4(1);
  // The target is checked too: a bare VT_VARIANT is no valid type for a value, and 0x7F is no
  // type.
  EXPECT_EQ(VariantChangeType(&out, &one, 0, VT_VARIANT), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(&out, &one, 0, 0x7F), DISP_E_BADVARTYPE);
}

TEST(VariantChangeType, TextToNumbersAndBooleans) {
  // Text may hold outer spaces, group separators, an exponent, hexadecimal (&H1F is 16 + 15 = 31)
  // or brackets, where (5) means -5. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives
  // 4. For booleans a non-zero number is true and reads back as -1. A number out of range is an
  // overflow, as 300 for VT_UI1; a day or hour that cannot exist is a type mismatch.
  struct Case {
    const wchar_t* text;
    VARTYPE vt;
    HRESULT hr;
    double value;  // as a double, whatever the type
  } cases[] = {
      {L"42", VT_I4, S_OK, 42},
      {L"  -17 ", VT_I4, S_OK, -17},
      {L"1,234,567", VT_I4, S_OK, 1234567},
      {L"2.5", VT_I4, S_OK, 2},  // half to even
      {L"3.5", VT_I4, S_OK, 4},
      {L"-2.5", VT_I4, S_OK, -2},
      {L"1e3", VT_I4, S_OK, 1000},
      {L"&H1F", VT_I4, S_OK, 31},
      {L"(5)", VT_I4, S_OK, -5},
      {L"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
      {L"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {L"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {L"1.2.3", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {L"12abc", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {L"1.5", VT_R8, S_OK, 1.5},
      {L"-0.001", VT_R8, S_OK, -0.001},
      {L"1E+21", VT_R8, S_OK, 1e21},
      {L"1e999", VT_R8, DISP_E_OVERFLOW, 0},
      {L"True", VT_BOOL, S_OK, -1},
      {L"false", VT_BOOL, S_OK, 0},
      {L" TRUE ", VT_BOOL, S_OK, -1},
      {L"0", VT_BOOL, S_OK, 0},
      {L"2", VT_BOOL, S_OK, -1},
      {L"maybe", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      {L"300", VT_UI1, DISP_E_OVERFLOW, 0},
      {L"-1", VT_UI4, DISP_E_OVERFLOW, 0},
      {L"3/15/2023 12:00:00 PM", VT_DATE, S_OK, 45000.5},
      {L"3/15/2023", VT_DATE, S_OK, 45000},
      {L"12:00:00 PM", VT_DATE, S_OK, 0.5},
      {L"2023-03-15 18:00", VT_DATE, S_OK, 45000.75},
      {L"2/30/2023", VT_DATE, DISP_E_TYPEMISMATCH, 0},
      {L"13:00 PM", VT_DATE, DISP_E_TYPEMISMATCH, 0},
  };
  for (const auto& c : cases) {
    VARIANT src = Text(c.text), out;
    VariantInit(&out);
    HRESULT hr = VariantChangeType(&out, &src, 0, c.vt);
    EXPECT_EQ(hr, c.hr) << c.text;
    // Looks at the value only when success was expected, so a row with the wrong code is not
    // judged on its value as well.
    if (SUCCEEDED(hr) && hr == c.hr) {
      EXPECT_EQ(out.vt, c.vt) << c.text;
      VARIANT asDouble;
      VariantInit(&asDouble);
      ASSERT_EQ(VariantChangeType(&asDouble, &out, 0, VT_R8), S_OK);
      EXPECT_DOUBLE_EQ(asDouble.dblVal, c.value) << c.text;
    }
    VariantClear(&src);
    VariantClear(&out);
  }
}

TEST(VariantChangeType, BetweenNumbers) {
  // Shared by the conversions below; their results are numbers, which own nothing, so it needs no
  // clearing in between.
  VARIANT out;
  VariantInit(&out);
  VARIANT big = R8(3e9);
  EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_I4), DISP_E_OVERFLOW);
  VARIANT half = R8(0.5);
  ASSERT_EQ(VariantChangeType(&out, &half, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 0);
  VARIANT yes = Make(VT_BOOL);
  yes.boolVal = VARIANT_TRUE;
  ASSERT_EQ(VariantChangeType(&out, &yes, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, -1);
  VARIANT seven = I4(7);
  ASSERT_EQ(VariantChangeType(&out, &seven, 0, VT_BOOL), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);
  VARIANT empty = Make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&out, &empty, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 0);
  VARIANT money = R8(1.23456);
  // 1.23456 times 10000 is 12345.6, which rounds to 12346.
  ASSERT_EQ(VariantChangeType(&out, &money, 0, VT_CY), S_OK);
  EXPECT_EQ(out.cyVal.int64, 12346);
  VARIANT huge = R8(1e300);
  EXPECT_EQ(VariantChangeType(&out, &huge, 0, VT_R4), DISP_E_OVERFLOW);
  EXPECT_EQ(VariantChangeType(&out, &huge, 0, VT_DATE), DISP_E_OVERFLOW);

  // In place, and through a reference.
  VARIANT v = I4(12);
  // Source and destination are the same variant, so the number has to be read before the string
  // replaces it.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_STREQ(v.bstrVal, L"12");
  VariantClear(&v);
  LONG referenced = 99;
  VARIANT ref = Make(VT_I4 | VT_BYREF);
  ref.plVal = &referenced;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 99.0);
}

}  // namespace
