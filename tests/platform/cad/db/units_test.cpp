// Distances and angles to text and back, in every unit, with the drawing's
// own settings for unit and precision -1.
#include <cmath>
#include <cstring>
#include <optional>

#include "cad/units.h"
#include "testsupport/drawing.h"

namespace {
using cadtest::Drawing;
using cadtest::Ok;

constexpr double kDeg = M_PI / 180.0;

// Failure comes back as a text that no formatted number can equal, so success and error are
// checked with the same comparison.
std::wstring RToS(double v, int unit, int prec) {
  ACHAR buf[512];
  int rc = acdbRToS(v, unit, prec, buf);
  return rc == RTNORM ? std::wstring(buf) : L"<RTERROR>";
}

// An empty result means the call failed, which keeps a refused text apart from one that reads as
// 0.
std::optional<double> DisToF(const wchar_t* text, int unit) {
  double v = 0.0;
  return acdbDisToF(text, unit, &v) == RTNORM ? std::optional<double>(v) : std::nullopt;
}

std::wstring AngToS(double v, int unit, int prec) {
  ACHAR buf[512];
  int rc = acdbAngToS(v, unit, prec, buf);
  return rc == RTNORM ? std::wstring(buf) : L"<RTERROR>";
}

std::optional<double> AngToF(const wchar_t* text, int unit) {
  double v = 0.0;
  return acdbAngToF(text, unit, &v) == RTNORM ? std::optional<double>(v) : std::nullopt;
}

// Narrows character by character so that gtest prints readable text; this suits the ASCII texts
// used here.
std::string N(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The shorter way round the circle: 6.2 and 0.1 are 6.1 apart one way and 0.183 the other, so the
// result is 0.183.
double AngleDiff(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 2 * M_PI);
  return std::min(d, 2 * M_PI - d);
}

class Units : public Drawing {};

TEST_F(Units, DistancesInEveryUnitBothWays) {
  // Architectural and fractional precision is a power of two for the denominator: 0.1 at precision
  // 3 rounds to 1/8, and 13.0625 at precision 2 loses its 1/16 because quarters are the finest
  // step. Rounding carries into feet, so 11.99 becomes 1'. Decimal halves round away from zero as
  // written, so 2.675 gives 2.68 although its double lies slightly below, and a negative value
  // that rounds to zero loses its sign.
  struct Case {
    double value;
    int unit, prec;
    const wchar_t* text;
    double readBack;  // what the text reads as
  } cases[] = {
      // scientific
      {12.5, 1, 4, L"1.2500E+01", 12.5},
      {0.0, 1, 4, L"0.0000E+00", 0.0},
      {-0.00123, 1, 2, L"-1.23E-03", -0.00123},
      {12.5, 1, 0, L"1E+01", 10.0},
      // decimal
      {12.5, 2, 4, L"12.5000", 12.5},
      {0.0, 2, 4, L"0.0000", 0.0},
      {-3.14159, 2, 2, L"-3.14", -3.14},
      {2.675, 2, 2, L"2.68", 2.68},
      {0.125, 2, 2, L"0.13", 0.13},
      {-0.00001, 2, 4, L"0.0000", 0.0},
      {1234567.891, 2, 0, L"1234568", 1234568.0},
      {-74.5, 2, 8, L"-74.50000000", -74.5},
      // engineering: feet and decimal inches
      {12.5, 3, 4, L"1'-0.5000\"", 12.5},
      {6.5, 3, 4, L"6.5000\"", 6.5},
      {12.0, 3, 4, L"1'", 12.0},
      {0.0, 3, 2, L"0.00\"", 0.0},
      {-30.25, 3, 2, L"-2'-6.25\"", -30.25},
      {11.999, 3, 2, L"1'", 12.0},
      // architectural: feet and fractional inches
      {12.5, 4, 4, L"1'-0 1/2\"", 12.5},
      {17.5, 4, 2, L"1'-5 1/2\"", 17.5},
      {0.5, 4, 4, L"1/2\"", 0.5},
      {24.0, 4, 4, L"2'", 24.0},
      {6.0, 4, 4, L"6\"", 6.0},
      {13.0625, 4, 4, L"1'-1 1/16\"", 13.0625},
      {13.0625, 4, 2, L"1'-1\"", 13.0},
      {-12.5, 4, 4, L"-1'-0 1/2\"", -12.5},
      {11.99, 4, 2, L"1'", 12.0},
      {0.0, 4, 4, L"0\"", 0.0},
      // fractional
      {12.5, 5, 4, L"12 1/2", 12.5},
      {0.75, 5, 4, L"3/4", 0.75},
      {12.0, 5, 4, L"12", 12.0},
      {-0.5, 5, 3, L"-1/2", -0.5},
      {0.1, 5, 3, L"1/8", 0.125},
      {100.999, 5, 0, L"101", 101.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " unit " << c.unit << " prec " << c.prec);
    EXPECT_EQ(N(RToS(c.value, c.unit, c.prec)), N(c.text));
    // Reads the expected text rather than the one just produced, so an error in formatting does
    // not also show up as one in parsing.
    auto back = DisToF(c.text, c.unit);
    ASSERT_TRUE(back.has_value()) << N(c.text);
    EXPECT_NEAR(*back, c.readBack, 1e-12);
  }
}

TEST_F(Units, DistanceTextsEachUnitReads) {
  // An empty value means the text must be refused. Feet marks and fractions are refused in
  // decimal, and fractions in engineering, while architectural takes a space, a dash or nothing
  // between feet and inches. A zero denominator, a number too large for a double and a unit
  // outside 1 to 5 are refused as well.
  struct Case {
    int unit;
    const wchar_t* text;
    std::optional<double> value;
  } cases[] = {
      {2, L"12.5", 12.5},       {2, L"  12.5 ", 12.5},  {2, L"1.25E+01", 12.5}, {2, L"+3", 3.0},
      {2, L".5", 0.5},          {2, L"12,5", {}},       {2, L"abc", {}},        {2, L"", {}},
      {2, L"1'", {}},           {2, L"12 1/2", {}},     {2, L"--1", {}},        {2, L"1e999", {}},
      {1, L"12.5", 12.5},       {1, L"1.25e1", 12.5},
      {3, L"1'-0.5\"", 12.5},   {3, L"2'", 24.0},       {3, L"6", 6.0},         {3, L"1'6\"", 18.0},
      {3, L"1'-0 1/2\"", {}},
      {4, L"1'6\"", 18.0},      {4, L"1'-6\"", 18.0},   {4, L"1'0-1/2\"", 12.5}, {4, L"12.5", 12.5},
      {4, L"1/2\"", 0.5},       {4, L"-1'", -12.0},     {4, L"1' 6\"", 18.0},   {4, L"1'-0 1/0\"", {}},
      {4, L"1'-x\"", {}},
      {5, L"12 1/2", 12.5},     {5, L"12-1/2", 12.5},   {5, L"3/4", 0.75},      {5, L"1 2", {}},
      {5, L"1/", {}},
      {6, L"1", {}},            {0, L"1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " text " << N(c.text));
    auto v = DisToF(c.text, c.unit);
    // Compared first, so a text wrongly accepted or refused stops here and both values can then be
    // dereferenced together.
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_NEAR(*v, *c.value, 1e-12);
    }
  }
  double out = 0.0;
  EXPECT_EQ(acdbDisToF(nullptr, 2, &out), RTERROR);
  EXPECT_EQ(acdbDisToF(L"1", 2, nullptr), RTERROR);
  // The single character for one half is not read as a fraction, even in the fractional unit.
  EXPECT_EQ(acdbDisToF(L"\u00BD", 5, &out), RTERROR);
}

TEST_F(Units, DistanceErrors) {
  ACHAR small[4];
  // "12.5000" needs eight characters with its terminator and only four are there.
  EXPECT_EQ(acdbRToS(12.5, 2, 4, small, 4), RTERROR);
  // "1.5" and its terminator fill the four characters exactly, so the size includes the
  // terminator.
  EXPECT_EQ(acdbRToS(1.5, 2, 1, small, 4), RTNORM);
  EXPECT_STREQ(small, L"1.5");
  EXPECT_EQ(RToS(1, 0, 2), L"<RTERROR>");
  EXPECT_EQ(RToS(1, 6, 2), L"<RTERROR>");
  // Precision runs from 0 to 8, with -1 for the drawing's own; 9 and -2 fall just outside.
  EXPECT_EQ(RToS(1, 2, 9), L"<RTERROR>");
  EXPECT_EQ(RToS(1, 2, -2), L"<RTERROR>");
  EXPECT_EQ(RToS(std::nan(""), 2, 2), L"<RTERROR>");
  EXPECT_EQ(RToS(INFINITY, 2, 2), L"<RTERROR>");
  EXPECT_EQ(acdbRToS(1, 2, 2, nullptr), RTERROR);
  // Absurdly large values still fit the 512-character buffer.
  EXPECT_EQ(RToS(1e308, 2, 8).size(), 309u + 9u);
  EXPECT_NE(RToS(-1e308, 4, 8), L"<RTERROR>");
}

TEST_F(Units, MinusOneMeansTheDrawingsUnits) {
  EXPECT_EQ(N(RToS(12.5, -1, -1)), "12.5000");
  Ok(db->setLunits(4));
  Ok(db->setLuprec(3));
  EXPECT_EQ(N(RToS(12.5, -1, -1)), "1'-0 1/2\"");
  // Unit and precision fall back separately: here the unit is given and only the precision of 3
  // comes from the drawing.
  EXPECT_EQ(N(RToS(12.5, 2, -1)), "12.500");
  // The reverse: architectural from the drawing with a given precision of 1, whose halves are
  // enough for 12.5.
  EXPECT_EQ(N(RToS(12.5, -1, 1)), "1'-0 1/2\"");
  EXPECT_NEAR(*DisToF(L"1'-0 1/2\"", -1), 12.5, 1e-12);
  // Without a working drawing the host's defaults apply.
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  EXPECT_EQ(N(RToS(12.5, -1, -1)), "12.5000");
}

TEST_F(Units, ZeroSuppressionFollowsDimzin) {
  // Adding 4 drops the zero before the point and 8 the trailing zeros, so 12 turns -0.5000 into
  // -.5. The values 1 to 3 govern feet and inches: 1 shows both zero feet and zero inches, 2 shows
  // only zero feet, and 3 shows only zero inches.
  struct Case {
    int dimzin;
    double value;
    int unit, prec;
    const char* text;
  } cases[] = {
      {8, 12.5, 2, 4, "12.5"},        {8, 12.0, 2, 4, "12"},          {4, 0.5, 2, 4, ".5000"},
      {12, -0.5, 2, 4, "-.5"},        {1, 6.0, 4, 4, "0'-6\""},       {1, 12.0, 4, 4, "1'-0\""},
      {2, 6.0, 4, 4, "0'-6\""},       {2, 12.0, 4, 4, "1'"},          {3, 6.0, 4, 4, "6\""},
      {3, 12.0, 4, 4, "1'-0\""},      {8, 12.5, 3, 4, "1'-0.5\""},    {1, 12.0, 3, 2, "1'-0.00\""},
  };
  for (const Case& c : cases) {
    Ok(db->setDimzin(Adesk::Int16(c.dimzin)));
    EXPECT_EQ(N(RToS(c.value, c.unit, c.prec)), c.text) << "dimzin " << c.dimzin << " value " << c.value;
    // Whichever zeros are left out, the text must still read as the same value.
    EXPECT_NEAR(*DisToF(std::wstring(c.text, c.text + std::strlen(c.text)).c_str(), c.unit),
                std::round(c.value * 1e4) / 1e4, 1e-12);
  }
}

TEST_F(Units, AnglesInEveryUnitBothWays) {
  // Angles are wrapped into one turn, also after rounding: just under 360 prints as 0.0000, not
  // 360.0000. In unit 1 precision 0 stops at degrees, 2 at minutes, 4 at seconds, and 6 adds
  // decimals: 0.0001 degrees is 0.36 seconds. A bearing is measured from north or south, so 300
  // degrees lies 30 past south and prints as S 30d0' E.
  struct Case {
    double degrees;
    int unit, prec;
    const wchar_t* text;
    double readBackDegrees;
  } cases[] = {
      // degrees
      {45, 0, 4, L"45.0000", 45},
      {0, 0, 0, L"0", 0},
      {360 - 1e-7, 0, 4, L"0.0000", 0},
      {-90, 0, 2, L"270.00", 270},
      {12.3456, 0, 2, L"12.35", 12.35},
      // degrees, minutes, seconds
      {45.5, 1, 4, L"45d30'0\"", 45.5},
      {45.5, 1, 2, L"45d30'", 45.5},
      {45.5, 1, 0, L"46d", 46},
      {10.2525, 1, 4, L"10d15'9\"", 10.2525},
      {1.0001, 1, 6, L"1d0'0.36\"", 1.0001},
      {29.999999, 1, 4, L"30d0'0\"", 30},
      // grads
      {45, 2, 4, L"50.0000g", 45},
      {180, 2, 0, L"200g", 180},
      // radians
      {45, 3, 4, L"0.7854r", 0.7854 / kDeg},
      {180, 3, 6, L"3.141593r", 3.141593 / kDeg},
      // surveyor's: bearings from north or south towards east or west
      {45, 4, 0, L"N 45d E", 45},
      {44.5, 4, 2, L"N 45d30' E", 44.5},
      {44.5, 4, 4, L"N 45d30'0\" E", 44.5},
      {135, 4, 0, L"N 45d W", 135},
      {225, 4, 0, L"S 45d W", 225},
      {315, 4, 0, L"S 45d E", 315},
      {300, 4, 2, L"S 30d0' E", 300},
      {90, 4, 4, L"N", 90},
      {0, 4, 4, L"E", 0},
      {180, 4, 0, L"W", 180},
      {270, 4, 0, L"S", 270},
      {89.9999, 4, 0, L"N", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " unit " << c.unit << " prec " << c.prec);
    EXPECT_EQ(N(AngToS(c.degrees * kDeg, c.unit, c.prec)), N(c.text));
    auto back = AngToF(c.text, c.unit);
    ASSERT_TRUE(back.has_value()) << N(c.text);
    EXPECT_LT(AngleDiff(*back, c.readBackDegrees * kDeg), 1e-12);
    // AngleDiff ignores whole turns, so these two bounds are what hold the result to one turn from
    // zero.
    EXPECT_GE(*back, 0.0);
    EXPECT_LT(*back, 2 * M_PI);
  }
}

TEST_F(Units, AngleTextsEachUnitReads) {
  // Values outside one turn wrap: 400 reads as 40 and -90 as 270. The unit's suffix may be left
  // off, but minutes need their mark. A bearing ignores case and spaces, must start with N or S
  // and end with E or W, and stays within 90 degrees; S 45d30' W is 270 - 45.5 = 224.5. A lone
  // compass letter or a plain number is accepted too.
  struct Case {
    int unit;
    const wchar_t* text;
    std::optional<double> degrees;
  } cases[] = {
      {0, L"45", 45},         {0, L"45.25", 45.25},       {0, L"-90", 270},        {0, L"400", 40},
      {0, L"abc", {}},        {0, L"", {}},               {0, L"45,5", {}},
      {1, L"45d30'", 45.5},   {1, L"45d30'15\"", 45.5 + 15.0 / 3600}, {1, L"45.5", 45.5},
      {1, L"45d", 45},        {1, L"45d30", {}},          {1, L"45d 30' 0\"", 45.5},
      {2, L"50g", 45},        {2, L"50", 45},             {2, L"50gg", {}},
      {3, L"0.5r", 0.5 / kDeg}, {3, L"0.5", 0.5 / kDeg},
      {4, L"n45de", 45},      {4, L"S 45d30' W", 224.5},  {4, L"N", 90},           {4, L"w", 180},
      {4, L"N 95d E", {}},    {4, L"E 45d N", {}},        {4, L"N 45d", {}},       {4, L"30", 30},
      {5, L"1", {}},          {-2, L"1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " text " << N(c.text));
    auto v = AngToF(c.text, c.unit);
    ASSERT_EQ(v.has_value(), c.degrees.has_value());
    if (v) {
      EXPECT_LT(AngleDiff(*v, *c.degrees * kDeg), 1e-12);
    }
  }
  EXPECT_EQ(AngToS(1, 5, 0), L"<RTERROR>");
  EXPECT_EQ(AngToS(1, 0, 9), L"<RTERROR>");
  EXPECT_EQ(AngToS(std::nan(""), 0, 0), L"<RTERROR>");
}

TEST_F(Units, AnglesFollowTheDrawingsBaseAndDirection) {
  EXPECT_EQ(N(AngToS(M_PI / 4, -1, -1)), "45");
  Ok(db->setAunits(1));
  Ok(db->setAuprec(2));
  EXPECT_EQ(N(AngToS(M_PI / 4, -1, -1)), "45d0'");
  Ok(db->setAunits(0));
  Ok(db->setAuprec(1));
  Ok(db->setAngbase(90 * kDeg));
  // With the base at 90 degrees, 180 shows as 180 - 90 = 90 counterclockwise. Clockwise it is 90 -
  // 180 = -90, which wraps to 270.
  struct Case {
    bool clockwise;
    double degrees;
    const char* text;
  } cases[] = {
      {false, 90, "0.0"}, {false, 180, "90.0"}, {false, 0, "270.0"},
      {true, 90, "0.0"},  {true, 0, "90.0"},    {true, 180, "270.0"},
  };
  for (const Case& c : cases) {
    Ok(db->setAngdir(c.clockwise));
    std::wstring text = AngToS(c.degrees * kDeg, -1, -1);
    EXPECT_EQ(N(text), c.text) << c.degrees << (c.clockwise ? " clockwise" : "");
    // Reading with unit -1 has to undo both the base and the direction to return the original
    // angle.
    EXPECT_LT(AngleDiff(*AngToF(text.c_str(), -1), c.degrees * kDeg), 1e-12);
  }
  // Bearings are absolute directions.
  EXPECT_EQ(N(AngToS(45 * kDeg, 4, 0)), "N 45d E");
  EXPECT_LT(AngleDiff(*AngToF(L"N 45d E", 4), 45 * kDeg), 1e-12);
}

}  // namespace
