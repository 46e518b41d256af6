// Three-component single-precision vector: 3D positions, directions and scales, and
// 3D parameter values. Passed by reference between modules, so its layout (a virtual
// destructor, then x, y and z) is part of the module interface.
#pragma once

class Vector3C {
 public:
  Vector3C() = default;
  Vector3C(float x, float y, float z) : x(x), y(y), z(z) {}
  explicit Vector3C(const float (&v)[3]) : x(v[0]), y(v[1]), z(v[2]) {}
  Vector3C(const Vector3C&) = default;
  Vector3C& operator=(const Vector3C&) = default;
  virtual ~Vector3C() = default;

  // False as soon as one component differs, so a NaN component compares unequal.
  bool operator==(const Vector3C& other) const {
    return x == other.x && y == other.y && z == other.z;
  }

  Vector3C operator+(const Vector3C& other) const {
    return {x + other.x, y + other.y, z + other.z};
  }
  Vector3C operator-(const Vector3C& other) const {
    return {x - other.x, y - other.y, z - other.z};
  }
  Vector3C operator-() const { return {-x, -y, -z}; }
  Vector3C operator*(float scale) const { return {x * scale, y * scale, z * scale}; }
  Vector3C& operator+=(const Vector3C& other) { return *this = *this + other; }
  Vector3C& operator-=(const Vector3C& other) { return *this = *this - other; }
  Vector3C& operator*=(float scale) { return *this = *this * scale; }

  float dot(const Vector3C& other) const { return x * other.x + y * other.y + z * other.z; }
  Vector3C cross(const Vector3C& other) const {
    return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
  }
  float length() const;
  // A copy scaled to length 1; the zero vector comes back unchanged.
  Vector3C normalize() const;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

inline Vector3C operator*(float scale, const Vector3C& v) { return v * scale; }
