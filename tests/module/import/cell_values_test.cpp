// Cell values read as numbers and texts, in the drawing's units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cad/dbmain.h"
#include "com/variant_t.h"
#include "import/cell_values.h"

namespace {

// Checks how CellToDouble and CellToText turn a cell's variant into a number or a text, and what
// they leave in the output when there is nothing to read. The fixture gives each test a new
// database with known units and makes it the working one, because texts are converted in that
// database's units. The tests then call the two functions directly, with no spreadsheet running.
class CellValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<AcDbDatabase>();
    // Architectural distances, degrees/minutes/seconds angles.
    ASSERT_EQ(db->setLunits(4), Acad::eOk);
    // A failed ASSERT in SetUp keeps the test body from running, so no text is judged in the wrong
    // units.
    ASSERT_EQ(db->setAunits(1), Acad::eOk);
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
  }
  // Runs before the fixture's members are destroyed, so the host lets go of the database while db
  // still owns it.
  void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }
  std::unique_ptr<AcDbDatabase> db;
};

TEST_F(CellValuesTest, NumbersFromCellValues) {
  // A right angle in radians; 45d30' is 45.5 degrees, so its case expects halfPi * 45.5 / 90,
  // about 0.794.
  const double halfPi = std::acos(-1.0) / 2;
  struct Case {
    const char* name;
    _variant_t value;
    CellQuantity quantity;
    // Tells apart results that share one output: an angle text the units convert gives Radians,
    // while a numeric cell, or a text read only by its leading number, gives Number.
    CellReading reading;
    double number;  // 42 is the value before the call
  };
  const Case cases[] = {
      {"real", _variant_t(2.5), CellQuantity::Angle, CellReading::Number, 2.5},
      {"float", _variant_t(1.5f), CellQuantity::Distance, CellReading::Number, 1.5},
      {"short", _variant_t(short(7)), CellQuantity::Angle, CellReading::Number, 7},
      {"long", _variant_t(LONG(-3)), CellQuantity::Angle, CellReading::Number, -3},
      // Texts go through the host's conversion in the drawing's units first,
      // so every notation the export writes reads back whole.
      {"text in the angle units", _variant_t(L"90"), CellQuantity::Angle, CellReading::Radians, halfPi},
      {"degrees and minutes", _variant_t(L"45d30'"), CellQuantity::Angle, CellReading::Radians, halfPi * 45.5 / 90},
      {"degrees, minutes and seconds", _variant_t(L"90d0'0\""), CellQuantity::Angle, CellReading::Radians, halfPi},
      {"whole feet", _variant_t(L"1'"), CellQuantity::Distance, CellReading::Number, 12},
      {"feet and inches", _variant_t(L"1'-2\""), CellQuantity::Distance, CellReading::Number, 14},
      {"a fraction", _variant_t(L"5/16"), CellQuantity::Distance, CellReading::Number, 0.3125},
      {"a whole and a fraction", _variant_t(L"10 1/8"), CellQuantity::Distance, CellReading::Number, 10.125},
      // Then the leading decimal number; a text with none reads nothing.
      {"leading number of a text", _variant_t(L"12.5abc"), CellQuantity::Distance, CellReading::Number, 12.5},
      {"feet and inches as an angle", _variant_t(L"1'-2\""), CellQuantity::Angle, CellReading::Number, 1},
      {"text without a number", _variant_t(L"abc"), CellQuantity::Distance, CellReading::None, 42},
      {"quote first only", _variant_t(L"\"5"), CellQuantity::Distance, CellReading::None, 42},
      {"not finite", _variant_t(L"inf"), CellQuantity::Distance, CellReading::None, 42},
      {"empty", _variant_t(), CellQuantity::Angle, CellReading::None, 42},
      {"boolean", _variant_t(true), CellQuantity::Angle, CellReading::None, 42},
      {"date", _variant_t(45000.0, VT_DATE), CellQuantity::Angle, CellReading::None, 42},
      {"error", _variant_t(LONG(0x800A07FA), VT_ERROR), CellQuantity::Distance, CellReading::None, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, so a None reading must leave 42 untouched and no earlier result can
    // pass for this one.
    double number = 42;
    EXPECT_EQ(CellToDouble(c.value, number, c.quantity), c.reading);
    EXPECT_NEAR(number, c.number, 1e-9);
  }
}

// One string goes through all the calls, so their order matters: each check starts from the text
// the call before it left.
TEST_F(CellValuesTest, TextsFromCellValues) {
  std::wstring text = L"before";
  EXPECT_EQ(CellToText(_variant_t(), text), S_OK);
  EXPECT_EQ(text, L"");
  EXPECT_EQ(CellToText(_variant_t(2.0), text), S_OK);
  EXPECT_EQ(text, L"2");
  EXPECT_EQ(CellToText(_variant_t(L"Doors"), text), S_OK);
  EXPECT_EQ(text, L"Doors");
  // The failed call must leave "Doors" from the previous call in place, unlike the empty cell
  // above, which succeeds and clears the text.
  EXPECT_TRUE(FAILED(CellToText(_variant_t(LONG(0x800A07FA), VT_ERROR), text)));
  EXPECT_EQ(text, L"Doors");
}

}  // namespace
