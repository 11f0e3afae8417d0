// The block transform and attribute placement, checked against ezdxf's
// placement of the same reference.
#include <cmath>
#include <map>
#include <sstream>

#include "testsupport/drawing.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {
using cadtest::Drawing;
using cadtest::Ok;

// Absolute tolerance for everything compared with ezdxf's numbers; the pure matrix checks use a
// tighter 1e-12.
constexpr double kTol = 1e-9;
constexpr double kDeg = M_PI / 180.0;

// Kept in step with DEFINITIONS in ezdxf_attribute_placement.py.
struct Def {
  const ACHAR* tag;
  AcGePoint3d insert;
  // When false, align stays at its default and the test does not set it, so the text is placed by
  // insert alone.
  bool aligned;
  AcGePoint3d align;
  AcDb::TextHorzMode h;
  AcDb::TextVertMode v;
  // Angles are in degrees here and are multiplied by kDeg when the definition is built.
  double height, rotationDeg, width, obliqueDeg;
};
const Def kDefs[] = {
    {L"LEFT", {3, 4, 0}, false, {}, AcDb::kTextLeft, AcDb::kTextBase, 2.0, 30.0, 0.8, 0.0},
    {L"CENTER", {5, 6, 0}, true, {7, 6.5, 0}, AcDb::kTextCenter, AcDb::kTextVertMid, 1.0, 0.0, 1.0, 0.0},
    {L"FIT", {-2, 1, 0}, true, {4, 1, 0}, AcDb::kTextFit, AcDb::kTextBase, 0.5, 0.0, 1.2, 0.0},
    {L"SLANT", {0, -3, 0}, false, {}, AcDb::kTextLeft, AcDb::kTextBase, 1.5, 0.0, 1.0, 15.0},
};

struct Case {
  // Given in the coordinates of the plane that has this normal, not in world coordinates; the test
  // takes it through planeToWorld before setting the position.
  AcGePoint3d ocsInsert;
  AcGeScale3d scale;
  double rotationDeg;
  AcGeVector3d normal;
};
// The order counts, because RunEzdxf sends the cases in it and the answers are matched by index.
// In the last case the normal's x and y, 0.01 and 0.001, are both below 1/64 = 0.015625.
const Case kCases[] = {
    {{10, 20, 5}, AcGeScale3d(2, 2, 2), 45, {0, 0, 1}},      // move, uniform scale, rotation
    {{-4, 7, 0}, AcGeScale3d(2, 3, 1), 30, {0, 0, 1}},       // scale differs per axis
    {{3, -2, 1}, AcGeScale3d(-2, 2, 2), 30, {0, 0, 1}},      // mirrored
    {{10, 20, 5}, AcGeScale3d(1.5, 1.5, 1.5), 20, {0.3, 0.4, 0.866}},  // tilted normal
    {{1, 1, 1}, AcGeScale3d(0.5, 4, 2), 200, {0, -0.6, 0.8}},
    {{0, 0, 0}, AcGeScale3d(1, 1, 1), 0, {0.01, 0.001, -1}},  // near -z: the other branch
};

struct Placed {
  AcGePoint3d insert, align;
  double height, rotation, width, oblique;
  AcGeVector3d normal;
};

// ezdxf's placement of every case: insertion point per case and attributes
// by case and tag.
struct Reference {
  std::vector<AcGePoint3d> inserts;
  std::vector<std::map<std::wstring, Placed>> attributes;
};

// Sends one line of ten numbers per case to the script and parses its output word by word. The
// word "insert" is followed by three numbers; any other word is taken as a tag followed by
// thirteen.
Reference RunEzdxf() {
  std::ostringstream in;
  // 17 significant digits bring a double back exactly, so both sides compute from the same input;
  // the stream's default of 6 would round it.
  in.precision(17);
  for (const Case& c : kCases)
    in << c.ocsInsert.x << ' ' << c.ocsInsert.y << ' ' << c.ocsInsert.z << ' ' << c.scale.sx << ' ' << c.scale.sy
       << ' ' << c.scale.sz << ' ' << c.rotationDeg << ' ' << c.normal.x << ' ' << c.normal.y << ' ' << c.normal.z
       << '\n';
  auto script = sb::test::SourceDir() / "tests/platform/cad/db/ezdxf_attribute_placement.py";
  sb::test::ProgramResult r = sb::test::RunProgram(sb::test::SystemPython(), {script.string()}, in.str());
  // The ASSERT macros return without a value and cannot be used in a function that returns a
  // Reference. If the output is short, the caller's check on the number of inserts stops the test.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Reference ref;
  std::istringstream out(r.out);
  std::string word;
  while (out >> word) {
    if (word == "insert") {
      AcGePoint3d p;
      out >> p.x >> p.y >> p.z;
      ref.inserts.push_back(p);
      // Opens an empty tag map for the new case, so both vectors keep the same length and the
      // attribute lines that follow land in the right one.
      ref.attributes.emplace_back();
      continue;
    }
    Placed p;
    out >> p.insert.x >> p.insert.y >> p.insert.z >> p.align.x >> p.align.y >> p.align.z >> p.height >>
        p.rotation >> p.width >> p.oblique >> p.normal.x >> p.normal.y >> p.normal.z;
    // The output is in degrees, while the values read from the attributes are in radians.
    p.rotation *= kDeg;
    p.oblique *= kDeg;
    ref.attributes.back()[std::wstring(word.begin(), word.end())] = p;
  }
  return ref;
}

double AngleDiff(double a, double b) {
  double d = std::fmod(a - b, 2 * M_PI);
  if (d > M_PI) d -= 2 * M_PI;
  if (d < -M_PI) d += 2 * M_PI;
  return std::fabs(d);
}

class Placement : public Drawing {};

TEST_F(Placement, PlaneToWorldIsTheArbitraryAxisAlgorithm) {
  // x = (0,0,1) x N normalised when N is far from z, y = N x x.
  AcGeVector3d n = AcGeVector3d(0.3, 0.4, 0.866).normal();
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  AcGeMatrix3d::planeToWorld(n).getCoordSystem(o, x, y, z);
  // (0,0,1) x (0.3, 0.4, 0.866) is (-0.4, 0.3, 0), which still has to be normalised.
  EXPECT_TRUE(x.isEqualTo(AcGeVector3d(-0.4, 0.3, 0).normal(), 1e-12));
  EXPECT_TRUE(y.isEqualTo(n.crossProduct(x), 1e-12));
  EXPECT_TRUE(z.isEqualTo(n, 1e-12));
  // Within 1/64 of the z axis the world y axis is crossed instead.
  AcGeMatrix3d::planeToWorld({0, 0, -1}).getCoordSystem(o, x, y, z);
  // (0,1,0) x (0,0,-1) gives x = (-1,0,0), and N x x then gives y = (0,1,0). Crossing with world z
  // would give a zero vector here.
  EXPECT_TRUE(x.isEqualTo({-1, 0, 0}, 1e-12));
  EXPECT_TRUE(y.isEqualTo({0, 1, 0}, 1e-12));
  AcGeMatrix3d m = AcGeMatrix3d::planeToWorld(n) * AcGeMatrix3d::worldToPlane(n);
  EXPECT_TRUE(m.isEqualTo(AcGeMatrix3d::kIdentity, 1e-12));
}

TEST_F(Placement, MatrixCompositionAndInverse) {
  AcGeMatrix3d t = AcGeMatrix3d::translation({1, 2, 3});
  AcGeMatrix3d r = AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis);
  AcGeMatrix3d s = AcGeMatrix3d::scaling(AcGeScale3d(2, 3, 4));
  // Right to left: scale, then rotate, then move.
  AcGePoint3d p = (t * r * s) * AcGePoint3d(1, 1, 1);
  // (1,1,1) is scaled to (2,3,4), turned by 90 degrees to (-3,2,4) and moved to (-2,4,7). Another
  // order of the factors would end elsewhere.
  EXPECT_TRUE(p.isEqualTo({1 - 3, 2 + 2, 3 + 4}, 1e-12));
  AcGeMatrix3d m = t * r * s;
  EXPECT_TRUE((m.inverse() * m).isEqualTo(AcGeMatrix3d::kIdentity, 1e-12));
  // Only the scale changes volume, by 2 * 3 * 4; rotation and translation leave the determinant
  // alone.
  EXPECT_NEAR(m.det(), 24.0, 1e-12);
  EXPECT_TRUE((m * AcGeVector3d(1, 0, 0)).isEqualTo({0, 2, 0}, 1e-12)) << "vectors ignore translation";
  // Half a turn about the point (1,1,0) rather than the origin takes (2,1,0) to the opposite side,
  // (0,1,0).
  AcGeMatrix3d about = AcGeMatrix3d::rotation(M_PI, AcGeVector3d::kZAxis, {1, 1, 0});
  EXPECT_TRUE((about * AcGePoint3d(2, 1, 0)).isEqualTo({0, 1, 0}, 1e-12));
  // A zero scale flattens the y axis, so no inverse exists and invert reports it.
  EXPECT_FALSE(AcGeMatrix3d::scaling(AcGeScale3d(1, 0, 1)).invert());
}

TEST_F(Placement, SetAttributeFromBlockAfterMoveScaleAndRotationMatchesEzdxf) {
  Reference ez = RunEzdxf();
  ASSERT_EQ(ez.inserts.size(), std::size(kCases));

  AcDbObjectId block = AddBlock(L"B", {1, 2, 0});
  for (const Def& d : kDefs) {
    auto* def = new AcDbAttributeDefinition;
    Ok(def->setTag(d.tag));
    Ok(def->setTextString(L"default"));
    Ok(def->setPosition(d.insert));
    if (d.aligned) Ok(def->setAlignmentPoint(d.align));
    Ok(def->setHorizontalMode(d.h));
    Ok(def->setVerticalMode(d.v));
    Ok(def->setHeight(d.height));
    Ok(def->setRotation(d.rotationDeg * kDeg));
    Ok(def->setWidthFactor(d.width));
    Ok(def->setOblique(d.obliqueDeg * kDeg));
    Append(block, def);
  }

  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    // A reference placed at the origin, then moved, scaled and turned; each
    // attribute keeps its own text.
    AcDbObjectId refId = Insert(db->modelSpaceId(), block, {0, 0, 0});
    AcDbBlockReference* ref = nullptr;
    Ok(acdbOpenObject(ref, refId, AcDb::kForWrite));
    Ok(ref->setNormal(c.normal));
    // position() is a world point, so the case's point is converted first; for the normal (0,0,1)
    // the conversion changes nothing.
    Ok(ref->setPosition(AcGeMatrix3d::planeToWorld(c.normal) * c.ocsInsert));
    Ok(ref->setScaleFactors(c.scale));
    Ok(ref->setRotation(c.rotationDeg * kDeg));
    EXPECT_TRUE(ref->position().isEqualTo(ez.inserts[i], kTol));
    // Taken after normal, position, scale and rotation are all set, so that it holds the finished
    // placement.
    AcGeMatrix3d xform = ref->blockTransform();
    // Counted so that a reference with missing attributes fails instead of passing through an
    // empty loop.
    int placed = 0;
    for (AcDbObjectId attId : ref->attributeIds()) {
      AcDbAttribute* att = nullptr;
      Ok(ref->openAttribute(att, attId, AcDb::kForWrite));
      // Differs from the definition's "default", so the check below shows that only the placement
      // was taken over.
      Ok(att->setTextString(L"own text"));
      Ok(att->setAttributeFromBlock(xform));
      std::wstring tag = att->tagConst();
      SCOPED_TRACE(testing::Message() << "tag " << std::string(tag.begin(), tag.end()));
      ASSERT_TRUE(ez.attributes[i].count(tag));
      const Placed& e = ez.attributes[i].at(tag);
      EXPECT_TRUE(att->position().isEqualTo(e.insert, kTol))
          << att->position().x << "," << att->position().y << "," << att->position().z;
      // Left baseline text is placed by its position alone, so its alignment point is not
      // compared. FIT has a baseline too, but its horizontal mode is not left, so it is compared.
      if (att->horizontalMode() != AcDb::kTextLeft || att->verticalMode() != AcDb::kTextBase) {
        EXPECT_TRUE(att->alignmentPoint().isEqualTo(e.align, kTol));
      }
      // The expected normal is brought to unit length because the case normals are not all exact
      // unit vectors.
      EXPECT_TRUE(att->normal().isEqualTo(e.normal.normal(), kTol));
      EXPECT_NEAR(att->height(), e.height, kTol);
      EXPECT_NEAR(att->widthFactor(), e.width, kTol);
      EXPECT_NEAR(att->oblique(), e.oblique, kTol);
      EXPECT_LT(AngleDiff(att->rotation(), e.rotation), kTol) << att->rotation() << " vs " << e.rotation;
      EXPECT_STREQ(att->textStringConst(), L"own text");
      Ok(att->close());
      ++placed;
    }
    EXPECT_EQ(placed, int(std::size(kDefs)));
    Ok(ref->close());
  }
}

TEST_F(Placement, SetAttributeFromBlockNeedsItsDefinition) {
  AcDbObjectId block = AddBlock(L"B");
  AddAttdef(block, L"T", {1, 0, 0});
  AcDbObjectId refId = Insert(db->modelSpaceId(), block, {});
  AcDbBlockReference* ref = nullptr;
  Ok(acdbOpenObject(ref, refId, AcDb::kForRead));
  AcDbAttribute* att = nullptr;
  Ok(ref->openAttribute(att, ref->attributeIds().at(0), AcDb::kForWrite));
  Ok(att->setTag(L"t"));  // the tag matches ignoring case
  Ok(att->setAttributeFromBlock(ref->blockTransform()));
  // No definition in the block has this tag, so there is nothing to place the attribute from.
  Ok(att->setTag(L"OTHER"));
  EXPECT_EQ(att->setAttributeFromBlock(ref->blockTransform()), Acad::eKeyNotFound);
  Ok(att->close());
  Ok(ref->close());
  // An attribute that was never added to a database has no block to search, and reports that
  // rather than a missing key.
  AcDbAttribute loose;
  EXPECT_EQ(loose.setAttributeFromBlock(AcGeMatrix3d()), Acad::eNotInDatabase);
}

}  // namespace

namespace {

// The rarer parts of a text's placement live apart from it; whatever way
// they are stored, each reads back as set and keeps its value while the
// others change.
TEST(TextPlacement, EachPartReadsBackAsSetWhileTheOthersChange) {
  AcDbText text;
  Ok(text.setPosition({2, 3, 0}));
  Ok(text.setAlignmentPoint({2, 3, 0}));  // at the position, as files state it
  EXPECT_TRUE(text.alignmentPoint().isEqualTo({2, 3, 0}));
  // The two points were equal until now; an alignment point treated as unset because it matched
  // the position would move along here.
  Ok(text.setPosition({5, 5, 0}));
  EXPECT_TRUE(text.alignmentPoint().isEqualTo({2, 3, 0})) << "moving the text leaves its alignment point";
  Ok(text.setPosition({2, 3, 0}));
  Ok(text.setWidthFactor(0.8));
  Ok(text.setOblique(15 * kDeg));
  Ok(text.setThickness(0.5));
  // The length is dropped: (0,0,-2) reads back as (0,0,-1).
  Ok(text.setNormal({0, 0, -2}));
  EXPECT_TRUE(text.alignmentPoint().isEqualTo({2, 3, 0}));
  EXPECT_DOUBLE_EQ(text.widthFactor(), 0.8);
  EXPECT_NEAR(text.oblique(), 15 * kDeg, kTol);
  EXPECT_DOUBLE_EQ(text.thickness(), 0.5);
  EXPECT_TRUE(text.normal().isEqualTo({0, 0, -1}));
  // Back to the defaults one by one: the others stay.
  Ok(text.setNormal({0, 0, 1}));
  Ok(text.setThickness(0));
  Ok(text.setOblique(0));
  EXPECT_DOUBLE_EQ(text.widthFactor(), 0.8);
  Ok(text.setWidthFactor(1));
  EXPECT_TRUE(text.alignmentPoint().isEqualTo({2, 3, 0}));
  Ok(text.setPosition({0, 0, 0}));
  EXPECT_TRUE(text.alignmentPoint().isEqualTo({2, 3, 0}));
  // The origin is a value like any other here: once set, it must stay when the position moves to
  // (1,1,0).
  Ok(text.setAlignmentPoint({0, 0, 0}));
  Ok(text.setPosition({1, 1, 0}));
  EXPECT_TRUE(text.alignmentPoint().isEqualTo({0, 0, 0}));
  // Zero is refused and the earlier width factor of 1 stays in place.
  EXPECT_EQ(text.setWidthFactor(0), Acad::eInvalidInput);
  EXPECT_DOUBLE_EQ(text.widthFactor(), 1.0);
}

}  // namespace
