#pragma once
// Geometry of the drawing: points, vectors, scale factors and 4x4 affine
// matrices in world coordinates. Matrices act on column vectors: p' = M * p,
// so A * B applies B first. Comparisons take an explicit tolerance.
#include <cmath>

class AcGeMatrix3d;

struct AcGeTol {
  static constexpr double kEqualPoint = 1e-10;
  static constexpr double kEqualVector = 1e-12;
};

class AcGeVector3d {
 public:
  double x = 0.0, y = 0.0, z = 0.0;

  constexpr AcGeVector3d() = default;
  constexpr AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

  static const AcGeVector3d kIdentity;  // the zero vector, as the host names it
  static const AcGeVector3d kXAxis;
  static const AcGeVector3d kYAxis;
  static const AcGeVector3d kZAxis;

  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  // The unit vector; the zero vector stays zero.
  AcGeVector3d normal() const;
  AcGeVector3d& normalize();
  bool isZeroLength(double tol = AcGeTol::kEqualVector) const { return length() <= tol; }
  bool isUnitLength(double tol = AcGeTol::kEqualVector) const { return std::fabs(length() - 1.0) <= tol; }
  bool isEqualTo(const AcGeVector3d& v, double tol = AcGeTol::kEqualVector) const;
  double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // Angle in [0, pi] between the two vectors.
  double angleTo(const AcGeVector3d& v) const;
  // Angle in [0, 2pi) from this vector to v turning counter-clockwise about
  // reference (seen with reference pointing at the viewer).
  double angleTo(const AcGeVector3d& v, const AcGeVector3d& reference) const;
  // Transforms as a direction: the translation of m does not apply.
  AcGeVector3d& transformBy(const AcGeMatrix3d& m);

  AcGeVector3d operator-() const { return {-x, -y, -z}; }
  AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  AcGeVector3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGeVector3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  AcGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const AcGeVector3d& v) const { return isEqualTo(v); }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};
inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }

class AcGePoint3d {
 public:
  double x = 0.0, y = 0.0, z = 0.0;

  constexpr AcGePoint3d() = default;
  constexpr AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

  static const AcGePoint3d kOrigin;

  double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
  bool isEqualTo(const AcGePoint3d& p, double tol = AcGeTol::kEqualPoint) const {
    return distanceTo(p) <= tol;
  }
  AcGeVector3d asVector() const { return {x, y, z}; }
  AcGePoint3d& transformBy(const AcGeMatrix3d& m);

  AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  AcGePoint3d& operator-=(const AcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  bool operator==(const AcGePoint3d& p) const { return isEqualTo(p); }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};

// Scale factors of a block reference, one per axis of its object coordinates.
class AcGeScale3d {
 public:
  double sx = 1.0, sy = 1.0, sz = 1.0;

  constexpr AcGeScale3d() = default;
  constexpr explicit AcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
  constexpr AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}

  static const AcGeScale3d kIdentity;

  bool isEqualTo(const AcGeScale3d& s, double tol = AcGeTol::kEqualVector) const;
  bool isProportional(double tol = AcGeTol::kEqualVector) const;
  // A scaling matrix about the origin.
  AcGeMatrix3d getMatrix() const;
  AcGeScale3d operator*(const AcGeScale3d& s) const { return {sx * s.sx, sy * s.sy, sz * s.sz}; }
  AcGeScale3d operator*(double f) const { return {sx * f, sy * f, sz * f}; }
  bool operator==(const AcGeScale3d& s) const { return isEqualTo(s); }
  double operator[](int i) const { return i == 0 ? sx : i == 1 ? sy : sz; }
};

class AcGeMatrix3d {
 public:
  double entry[4][4];  // entry[row][column]

  AcGeMatrix3d();  // identity
  static const AcGeMatrix3d kIdentity;

  static AcGeMatrix3d translation(const AcGeVector3d& v);
  // Counter-clockwise about axis (seen with the axis pointing at the viewer)
  // through center.
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                               const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d scaling(double factor, const AcGePoint3d& center = AcGePoint3d::kOrigin);
  static AcGeMatrix3d scaling(const AcGeScale3d& factors,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin);
  // The object coordinate system of a plane with this normal, by the
  // arbitrary-axis algorithm of DXF: its x axis is (0,0,1) x N when N lies
  // within 1/64 of the z axis, else (0,1,0) x N; y = N x x. The matrix maps
  // object coordinates to world coordinates (no translation). A zero normal
  // counts as (0,0,1).
  static AcGeMatrix3d planeToWorld(const AcGeVector3d& normal);
  static AcGeMatrix3d worldToPlane(const AcGeVector3d& normal);
  // Columns x, y, z axis and origin.
  static AcGeMatrix3d alignCoordSys(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                    const AcGeVector3d& yAxis, const AcGeVector3d& zAxis);

  AcGeMatrix3d& setToIdentity();
  AcGeMatrix3d& setToTranslation(const AcGeVector3d& v) { return *this = translation(v); }
  AcGeMatrix3d& setToRotation(double angle, const AcGeVector3d& axis,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    return *this = rotation(angle, axis, center);
  }
  AcGeMatrix3d& setToScaling(double factor, const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    return *this = scaling(factor, center);
  }
  AcGeMatrix3d& setCoordSystem(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                               const AcGeVector3d& yAxis, const AcGeVector3d& zAxis) {
    return *this = alignCoordSys(origin, xAxis, yAxis, zAxis);
  }
  void getCoordSystem(AcGePoint3d& origin, AcGeVector3d& xAxis, AcGeVector3d& yAxis,
                      AcGeVector3d& zAxis) const;

  // this = this * m (m applies first) / this = m * this (m applies last).
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& m);
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& m);
  AcGeMatrix3d operator*(const AcGeMatrix3d& m) const;
  AcGeMatrix3d& operator*=(const AcGeMatrix3d& m) { return postMultBy(m); }

  double det() const;
  bool isSingular(double tol = 1e-14) const;
  // The inverse; a singular matrix gives the identity and invert() returns
  // false for it.
  AcGeMatrix3d inverse() const;
  bool invert();
  AcGeMatrix3d transpose() const;
  bool isEqualTo(const AcGeMatrix3d& m, double tol = AcGeTol::kEqualPoint) const;
  double scale() const;  // the largest axis scale factor
  AcGeVector3d translationPart() const { return {entry[0][3], entry[1][3], entry[2][3]}; }

  AcGePoint3d operator*(const AcGePoint3d& p) const;
  AcGeVector3d operator*(const AcGeVector3d& v) const;
  bool operator==(const AcGeMatrix3d& m) const { return isEqualTo(m); }
};

