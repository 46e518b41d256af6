// Two-component single-precision vector: layout positions, texture coordinates and
// 2D parameter values. Passed by reference between modules, so its layout (a virtual
// destructor, then x and y) is part of the module interface.
#pragma once

class Vector2C {
 public:
  Vector2C() = default;
  Vector2C(float x, float y) : x(x), y(y) {}
  explicit Vector2C(const float (&v)[2]) : x(v[0]), y(v[1]) {}
  Vector2C(const Vector2C&) = default;
  Vector2C& operator=(const Vector2C&) = default;
  virtual ~Vector2C() = default;

  // False as soon as one component differs, so a NaN component compares unequal.
  bool operator==(const Vector2C& other) const { return x == other.x && y == other.y; }

  Vector2C operator+(const Vector2C& other) const { return {x + other.x, y + other.y}; }
  Vector2C operator-(const Vector2C& other) const { return {x - other.x, y - other.y}; }
  Vector2C operator-() const { return {-x, -y}; }
  Vector2C operator*(float scale) const { return {x * scale, y * scale}; }
  Vector2C& operator+=(const Vector2C& other) { return *this = *this + other; }
  Vector2C& operator-=(const Vector2C& other) { return *this = *this - other; }
  Vector2C& operator*=(float scale) { return *this = *this * scale; }

  float dot(const Vector2C& other) const { return x * other.x + y * other.y; }
  float length() const;

  float x = 0.0f;
  float y = 0.0f;
};

inline Vector2C operator*(float scale, const Vector2C& v) { return v * scale; }
