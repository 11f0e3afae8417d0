/*
 * Checks the lowest layer of DXF reading: splitting text into pairs of group code and value,
 * judging whether a value suits its code, and turning numbers into text and back. The reader tests
 * pull tags with Next until it returns something other than kTag; after kError, error() holds the
 * line and the message. Reading and judging are separate steps: the reader hands over a value that
 * does not suit its code, and ValueFitsCode and MisfitMessage give the verdict on it. Parsed
 * numbers are compared for exact equality, so a difference in the last bit fails.
 */
#include "cad/dxf/tag_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cad/dxf/number_format.h"

namespace sb::cad::dxf {
namespace {

TEST(TagReader, ReadsPaddedAndCrlfTagsKeepingTheirBytes) {
  std::string_view text = "  0\r\nSECTION\r\n 10\r\n 1.5 \r\n999\r\nnote\r\n";
  TagReader reader(text);
  Tag t;
  ASSERT_EQ(reader.Next(t), TagReader::Status::kTag);
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(t.value, "SECTION");
  // The line is that of the group code, counted from 1. A pair takes two lines, so the next tag
  // reports 3.
  EXPECT_EQ(t.line, 1u);
  // begin and end enclose the whole pair, 14 bytes here, with the padding and both line ends that
  // code and value leave out.
  EXPECT_EQ(text.substr(t.begin, t.end - t.begin), "  0\r\nSECTION\r\n");
  ASSERT_EQ(reader.Next(t), TagReader::Status::kTag);
  EXPECT_EQ(t.code, 10);
  // Only the line end is cut from a value. The spaces stay, and AsDouble has to cope with them.
  EXPECT_EQ(t.value, " 1.5 ");
  EXPECT_EQ(t.AsDouble(), 1.5);
  EXPECT_EQ(t.line, 3u);
  ASSERT_EQ(reader.Next(t), TagReader::Status::kTag);
  EXPECT_EQ(t.code, 999);
  EXPECT_EQ(reader.Next(t), TagReader::Status::kEnd);
}

TEST(TagReader, RefusesBadPairsNamingLineAndExpectation) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string expected;
  } cases[] = {
      {"0\nSECTION\n2", 4, "expected the value of group code 2, found the end of the file"},
      {"x0\nSECTION\n", 1, "expected a group code (an integer), found \"x0\""},
      {"1.5\nA\n", 1, "expected a group code (an integer)"},
      {"0\nA\n-1\nB\n", 3, "expected a group code from 0 to 1071, found -1"},
      {"0\nA\n5000\nB\n", 3, "expected a group code from 0 to 1071, found 5000"},
      {"\n0\n", 1, "expected a group code (an integer), found \"\""},
  };
  for (const Case& c : cases) {
    TagReader reader(c.text);
    Tag t;
    TagReader::Status s;
    // Skips the good pairs before the bad one. A text accepted to its end leaves kEnd in s and
    // fails the assertion below.
    while ((s = reader.Next(t)) == TagReader::Status::kTag) {
    }
    ASSERT_EQ(s, TagReader::Status::kError) << c.text;
    EXPECT_EQ(reader.error().line, c.line) << c.text;
    EXPECT_NE(reader.error().message.find(c.expected), std::string::npos)
        << c.text << " gave: " << reader.error().Describe();
  }
}

// A value that does not fit its code is read as the text it is: whether that
// matters is for the stages that use the value.
TEST(TagReader, KeepsValuesThatDoNotFitTheirCode) {
  std::string_view text = "340\nStandard\n10\n1,5\n";
  TagReader reader(text);
  Tag t;
  ASSERT_EQ(reader.Next(t), TagReader::Status::kTag);
  EXPECT_EQ(t.value, "Standard");
  // A value that is no hexadecimal number gives handle 0 instead of stopping the reader.
  EXPECT_EQ(t.AsHandle(), 0u);
  ASSERT_EQ(reader.Next(t), TagReader::Status::kTag);
  EXPECT_EQ(t.value, "1,5");
  EXPECT_EQ(reader.Next(t), TagReader::Status::kEnd);
}

// Code 70 takes 65535, which is beyond a signed 16-bit number, but not 70000, which is beyond an
// unsigned one too.
TEST(ValueFitsCode, ChecksTheKindOfEachCode) {
  struct Case {
    int code;
    std::string value;
    bool fits;
    std::string message;  // of a value that does not fit
  } cases[] = {
      {10, " 1.5 ", true, ""},
      {10, "-1e-05", true, ""},
      {10, "abc", false, "expected a floating-point number for group code 10, found \"abc\""},
      {10, "1,5", false, "expected a floating-point number for group code 10, found \"1,5\""},
      {10, "nan", false, "expected a floating-point number"},
      {70, "1.5", false, "expected a 16-bit integer for group code 70, found \"1.5\""},
      {70, "65535", true, ""},
      {70, "70000", false, "expected a 16-bit integer for group code 70"},
      {90, "99999999999", false, "expected a 32-bit integer for group code 90"},
      {330, "1A", true, ""},
      {330, "Standard", false, "expected a hexadecimal handle for group code 330"},
      {310, "0G", false, "expected hexadecimal binary data for group code 310"},
      {1, "any text", true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueFitsCode(c.code, c.value), c.fits) << c.code << " " << c.value;
    if (!c.fits) {
      EXPECT_NE(MisfitMessage(c.code, c.value).find(c.message), std::string::npos) << c.value;
    }
  }
}

TEST(NumberFormat, ShortestRoundTripWithDecimalPoint) {
  EXPECT_EQ(FormatDouble(1.0), "1.0");
  EXPECT_EQ(FormatDouble(2.5), "2.5");
  EXPECT_EQ(FormatDouble(0.0), "0.0");
  // Negative zero loses its sign, so both zeros are written alike.
  EXPECT_EQ(FormatDouble(-0.0), "0.0");
  EXPECT_EQ(FormatDouble(-12.125), "-12.125");
  // The sum is not the double nearest to 0.3, so it needs all 17 digits to read back as the same
  // number.
  EXPECT_EQ(FormatDouble(0.1 + 0.2), "0.30000000000000004");
  for (double v : {1e-9, 123456789.123, 1e300, -3.3333333333333335, 45.000000000000001})
    EXPECT_EQ(ParseDouble(FormatDouble(v)), v);
  EXPECT_EQ(FormatHandle(0x1A2F), "1A2F");
}

TEST(NumberFormat, ParsingIsExactForShortAndLongDecimals) {
  // The short decimals take a fast path; every value must equal the full
  // conversion's, including those next to the fast path's limits.
  for (const char* text : {"0.1", "0.3", "123.456", "-0.000001", "999999999999999", "9999999999999999",
                           "0.1234567890123456789", "1.7976931348623157e308", "2.2250738585072014e-308",
                           "12345.678901234", "1e22", "0.000000000000000000000001", "-45.0", "+3.5", " 7.25 "}) {
    std::string trimmed(text);
    // Only leading spaces need to go: strtod stops by itself at the one after 7.25.
    trimmed.erase(0, trimmed.find_first_not_of(' '));
    if (trimmed[0] == '+') trimmed.erase(0, 1);
    EXPECT_EQ(ParseDouble(text), std::strtod(trimmed.c_str(), nullptr)) << text;
  }
  // The whole text must be a number. strtod would take 1.2 from the first one and turn 1e999 into
  // infinity; ParseDouble gives no value for either.
  EXPECT_FALSE(ParseDouble("1.2.3"));
  EXPECT_FALSE(ParseDouble("."));
  EXPECT_FALSE(ParseDouble("1e999"));
}

}  // namespace
}  // namespace sb::cad::dxf
