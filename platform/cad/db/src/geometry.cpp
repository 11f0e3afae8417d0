/*
 * Vector, point, scale and 4x4 matrix arithmetic for drawing geometry. Matrices act on column
 * vectors: the axes sit in columns 0 to 2, the translation in column 3, and in a product the
 * right-hand matrix acts first. The factory functions start from an identity matrix and write just
 * the entries that differ. Degenerate input gives a usable result, such as an unchanged vector or
 * an identity matrix, so callers who must know have to test for it.
 */
#include "cad/geometry.h"

#include <algorithm>

const AcGeVector3d AcGeVector3d::kIdentity{0.0, 0.0, 0.0};
const AcGeVector3d AcGeVector3d::kXAxis{1.0, 0.0, 0.0};
const AcGeVector3d AcGeVector3d::kYAxis{0.0, 1.0, 0.0};
const AcGeVector3d AcGeVector3d::kZAxis{0.0, 0.0, 1.0};
const AcGePoint3d AcGePoint3d::kOrigin{0.0, 0.0, 0.0};
const AcGeScale3d AcGeScale3d::kIdentity{1.0, 1.0, 1.0};
const AcGeMatrix3d AcGeMatrix3d::kIdentity;

// A vector of length zero comes back unchanged instead of being divided by zero, so the result has
// unit length only for non-zero input. rotation and planeToWorld test for that case afterwards.
AcGeVector3d AcGeVector3d::normal() const {
  double len = length();
  return len > 0.0 ? *this / len : *this;
}

AcGeVector3d& AcGeVector3d::normalize() { return *this = normal(); }

bool AcGeVector3d::isEqualTo(const AcGeVector3d& v, double tol) const { return (*this - v).length() <= tol; }

double AcGeVector3d::angleTo(const AcGeVector3d& v) const {
  // The cross product's length carries the sine and the dot product the cosine, both scaled by the
  // same two lengths, so neither vector needs to be normalized. From (1,0,0) to (0,2,0) this is
  // atan2(2, 0), a quarter turn. The result lies between 0 and pi.
  return std::atan2(crossProduct(v).length(), dotProduct(v));
}

double AcGeVector3d::angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const {
  double a = angleTo(v);
  // A cross product pointing against the reference means the turn is more than half a circle. From
  // X to -Y about Z the cross product is -Z, so pi/2 becomes 3*pi/2.
  if (crossProduct(v).dotProduct(reference) < 0.0) a = 2.0 * M_PI - a;
  // Subtracting a tiny angle can round to the full circle, which is folded to 0 to keep the result
  // below 2*pi.
  return a >= 2.0 * M_PI ? 0.0 : a;
}

AcGeVector3d& AcGeVector3d::transformBy(const AcGeMatrix3d& m) { return *this = m * *this; }
AcGePoint3d& AcGePoint3d::transformBy(const AcGeMatrix3d& m) { return *this = m * *this; }

bool AcGeScale3d::isEqualTo(const AcGeScale3d& s, double tol) const {
  return std::fabs(sx - s.sx) <= tol && std::fabs(sy - s.sy) <= tol && std::fabs(sz - s.sz) <= tol;
}

// Signs count: (1, 1, -1) is not proportional. As neighbours are compared, sx and sz may differ by
// up to twice the tolerance.
bool AcGeScale3d::isProportional(double tol) const {
  return std::fabs(sx - sy) <= tol && std::fabs(sy - sz) <= tol;
}

AcGeMatrix3d AcGeScale3d::getMatrix() const { return AcGeMatrix3d::scaling(*this); }

AcGeMatrix3d::AcGeMatrix3d() { setToIdentity(); }

// The constructor relies on this, and so do the factories below that leave the bottom row at 0, 0,
// 0, 1.
AcGeMatrix3d& AcGeMatrix3d::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}

AcGeMatrix3d AcGeMatrix3d::translation(const AcGeVector3d& v) {
  AcGeMatrix3d m;
  m.entry[0][3] = v.x;
  m.entry[1][3] = v.y;
  m.entry[2][3] = v.z;
  return m;
}

// Builds the axis-angle rotation matrix, counterclockwise when looking against the axis. A quarter
// turn about Z gives entry[0][1] = -1 and entry[1][0] = 1, which takes X to Y. An axis with no
// direction yields the identity.
AcGeMatrix3d AcGeMatrix3d::rotation(double angle, const AcGeVector3d& axis, const AcGePoint3d& center) {
  AcGeVector3d a = axis.normal();
  if (a.isZeroLength()) return AcGeMatrix3d();
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  AcGeMatrix3d m;
  m.entry[0][0] = t * a.x * a.x + c;
  m.entry[0][1] = t * a.x * a.y - s * a.z;
  m.entry[0][2] = t * a.x * a.z + s * a.y;
  m.entry[1][0] = t * a.x * a.y + s * a.z;
  m.entry[1][1] = t * a.y * a.y + c;
  m.entry[1][2] = t * a.y * a.z - s * a.x;
  m.entry[2][0] = t * a.x * a.z - s * a.y;
  m.entry[2][1] = t * a.y * a.z + s * a.x;
  m.entry[2][2] = t * a.z * a.z + c;
  if (center.asVector().isZeroLength(0.0)) return m;
  // Read from the right: move the center to the origin, rotate, move back. The center itself
  // therefore stays where it is.
  return translation(center.asVector()) * m * translation(-center.asVector());
}

AcGeMatrix3d AcGeMatrix3d::scaling(double factor, const AcGePoint3d& center) {
  return scaling(AcGeScale3d(factor), center);
}

AcGeMatrix3d AcGeMatrix3d::scaling(const AcGeScale3d& f, const AcGePoint3d& center) {
  AcGeMatrix3d m;
  m.entry[0][0] = f.sx;
  m.entry[1][1] = f.sy;
  m.entry[2][2] = f.sz;
  // This offset keeps the center fixed. With center.x = 10 and a factor of 2 it is -10, and 2 * 10
  // - 10 is 10 again.
  m.entry[0][3] = center.x * (1.0 - f.sx);
  m.entry[1][3] = center.y * (1.0 - f.sy);
  m.entry[2][3] = center.z * (1.0 - f.sz);
  return m;
}

// Derives a full set of axes from a normal alone, by the arbitrary axis rule known from DXF. The
// same normal must give the same axes wherever plane coordinates are exchanged, so the limit and
// the order of the cross products are part of the rule. For (0,0,1) the result is the identity;
// for (0,0,-1) X becomes (-1,0,0) and Y stays (0,1,0).
AcGeMatrix3d AcGeMatrix3d::planeToWorld(const AcGeVector3d& normal) {
  AcGeVector3d n = normal.normal();
  if (n.isZeroLength()) n = AcGeVector3d::kZAxis;
  constexpr double kLimit = 1.0 / 64.0;
  // Close to the Z axis a cross product with Z would shrink towards zero and lose its direction,
  // so Y takes its place there.
  AcGeVector3d ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit)
                        ? AcGeVector3d::kYAxis.crossProduct(n)
                        : AcGeVector3d::kZAxis.crossProduct(n);
  ax.normalize();
  AcGeVector3d ay = n.crossProduct(ax).normal();
  return alignCoordSys(AcGePoint3d::kOrigin, ax, ay, n);
}

AcGeMatrix3d AcGeMatrix3d::worldToPlane(const AcGeVector3d& normal) {
  // Orthonormal: the inverse is the transpose.
  return planeToWorld(normal).transpose();
}

// The axes become columns exactly as given; if they are not unit length or not perpendicular, the
// matrix scales or skews accordingly.
AcGeMatrix3d AcGeMatrix3d::alignCoordSys(const AcGePoint3d& origin, const AcGeVector3d& x, const AcGeVector3d& y,
                                         const AcGeVector3d& z) {
  AcGeMatrix3d m;
  for (int r = 0; r < 3; ++r) {
    m.entry[r][0] = x[r];
    m.entry[r][1] = y[r];
    m.entry[r][2] = z[r];
    m.entry[r][3] = origin[r];
  }
  return m;
}

// Reads back what alignCoordSys writes. The axes keep whatever scale the matrix holds.
void AcGeMatrix3d::getCoordSystem(AcGePoint3d& origin, AcGeVector3d& x, AcGeVector3d& y, AcGeVector3d& z) const {
  origin = {entry[0][3], entry[1][3], entry[2][3]};
  x = {entry[0][0], entry[1][0], entry[2][0]};
  y = {entry[0][1], entry[1][1], entry[2][1]};
  z = {entry[0][2], entry[1][2], entry[2][2]};
}

AcGeMatrix3d AcGeMatrix3d::operator*(const AcGeMatrix3d& b) const {
  // The product is gathered in a separate matrix because the operands are still being read.
  AcGeMatrix3d out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += entry[r][k] * b.entry[k][c];
      out.entry[r][c] = s;
    }
  return out;
}

// postMultBy makes m act before the present transformation, preMultBy makes it act after.
AcGeMatrix3d& AcGeMatrix3d::postMultBy(const AcGeMatrix3d& m) { return *this = *this * m; }
AcGeMatrix3d& AcGeMatrix3d::preMultBy(const AcGeMatrix3d& m) { return *this = m * *this; }

namespace {
// Determinant of the 3x3 block picked out by three rows and three columns, expanded along the
// first of those rows.
double Det3(const double (&e)[4][4], int r0, int r1, int r2, int c0, int c1, int c2) {
  return e[r0][c0] * (e[r1][c1] * e[r2][c2] - e[r1][c2] * e[r2][c1]) -
         e[r0][c1] * (e[r1][c0] * e[r2][c2] - e[r1][c2] * e[r2][c0]) +
         e[r0][c2] * (e[r1][c0] * e[r2][c1] - e[r1][c1] * e[r2][c0]);
}
}  // namespace

// Expands along row 0: each entry is multiplied by the determinant left after striking its row and
// column, with alternating signs.
double AcGeMatrix3d::det() const {
  double d = 0.0;
  for (int c = 0; c < 4; ++c) {
    int cols[3], k = 0;
    for (int j = 0; j < 4; ++j)
      if (j != c) cols[k++] = j;
    double minor = Det3(entry, 1, 2, 3, cols[0], cols[1], cols[2]);
    d += (c % 2 ? -1.0 : 1.0) * entry[0][c] * minor;
  }
  return d;
}

// The determinant follows the cube of a uniform scale: a factor of 0.001 gives 1e-9, which a
// tolerance of that size or more would count as singular.
bool AcGeMatrix3d::isSingular(double tol) const { return std::fabs(det()) <= tol; }

AcGeMatrix3d AcGeMatrix3d::inverse() const {
  // Gauss-Jordan with partial pivoting.
  double a[4][8];
  // The left half holds this matrix and the right half the identity. Row steps that turn the left
  // half into the identity turn the right half into the inverse.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? entry[r][c] : (c - 4 == r ? 1.0 : 0.0);
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // No usable pivot in this column means no inverse, and the identity is returned. Callers who
    // need to tell the cases apart can use invert.
    if (std::fabs(a[pivot][col]) < 1e-300) return AcGeMatrix3d();
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
    // Copied first, because the loop overwrites a[col][col] while later columns still need the
    // divisor. The same holds for f below.
    double p = a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f == 0.0) continue;
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  AcGeMatrix3d out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.entry[r][c] = a[r][c + 4];
  return out;
}

bool AcGeMatrix3d::invert() {
  // On failure the matrix is left as it was.
  if (isSingular(0.0)) return false;
  *this = inverse();
  return true;
}

AcGeMatrix3d AcGeMatrix3d::transpose() const {
  AcGeMatrix3d out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.entry[r][c] = entry[c][r];
  return out;
}

bool AcGeMatrix3d::isEqualTo(const AcGeMatrix3d& m, double tol) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(entry[r][c] - m.entry[r][c]) > tol) return false;
  return true;
}

// The longest of the three axis columns, so a scaling by (2, 3, 1) gives 3. Mirroring does not
// make it negative.
double AcGeMatrix3d::scale() const {
  double s = 0.0;
  for (int c = 0; c < 3; ++c)
    s = std::max(s, AcGeVector3d(entry[0][c], entry[1][c], entry[2][c]).length());
  return s;
}

AcGePoint3d AcGeMatrix3d::operator*(const AcGePoint3d& p) const {
  double out[3];
  for (int r = 0; r < 3; ++r) out[r] = entry[r][0] * p.x + entry[r][1] * p.y + entry[r][2] * p.z + entry[r][3];
  double w = entry[3][0] * p.x + entry[3][1] * p.y + entry[3][2] * p.z + entry[3][3];
  // For an affine matrix w is 1 and the division is skipped. A w of 0 has no finite point, so the
  // undivided coordinates are returned.
  if (w != 1.0 && w != 0.0) return {out[0] / w, out[1] / w, out[2] / w};
  return {out[0], out[1], out[2]};
}

// Translation is left out, since a direction does not change when it is moved.
AcGeVector3d AcGeMatrix3d::operator*(const AcGeVector3d& v) const {
  return {entry[0][0] * v.x + entry[0][1] * v.y + entry[0][2] * v.z,
          entry[1][0] * v.x + entry[1][1] * v.y + entry[1][2] * v.z,
          entry[2][0] * v.x + entry[2][1] * v.y + entry[2][2] * v.z};
}
