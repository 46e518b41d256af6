// Class identifiers: a ClassIdentifierC names one class (two u32 halves, (0, 0) is
// none), a SuperClassIdC a family of classes. Every module and the host use these
// values to create objects through the class registry and to store class references.
#pragma once

#include <cstdint>

class ClassIdentifierC {
 public:
  ClassIdentifierC() = default;
  ClassIdentifierC(std::uint32_t first, std::uint32_t second) : first_(first), second_(second) {}
  ClassIdentifierC(const ClassIdentifierC&) = default;
  ClassIdentifierC& operator=(const ClassIdentifierC&) = default;
  virtual ~ClassIdentifierC() = default;

  std::uint32_t get_first() const { return first_; }
  std::uint32_t get_second() const { return second_; }
  bool operator==(const ClassIdentifierC& other) const {
    return first_ == other.first_ && second_ == other.second_;
  }
  bool operator!=(const ClassIdentifierC& other) const { return !(*this == other); }

 private:
  std::uint32_t first_ = 0;
  std::uint32_t second_ = 0;
};

class SuperClassIdC {
 public:
  SuperClassIdC(std::uint32_t id = 0) : id_(id) {}  // NOLINT: converts from the family value
  SuperClassIdC(const SuperClassIdC&) = default;
  SuperClassIdC& operator=(const SuperClassIdC&) = default;
  virtual ~SuperClassIdC() = default;

  std::uint32_t get_id() const { return id_; }
  bool operator==(const SuperClassIdC& other) const { return id_ == other.id_; }
  bool operator!=(const SuperClassIdC& other) const { return id_ != other.id_; }

 private:
  std::uint32_t id_ = 0;
};

inline constexpr std::uint32_t SUPERCLASS_NONE = 0;
inline constexpr std::uint32_t SUPERCLASS_EFFECT = 0x1000000;
inline constexpr std::uint32_t SUPERCLASS_IMPORTER = 0x2000000;
inline constexpr std::uint32_t SUPERCLASS_IMAGE_IMPORTER = 0x2000001;
inline constexpr std::uint32_t SUPERCLASS_GRAPHICS_DEVICE = 0x3000001;
inline constexpr std::uint32_t SUPERCLASS_VIEWPORT = 0x3000002;
inline constexpr std::uint32_t SUPERCLASS_GUI_DRAW = 0x3000003;
inline constexpr std::uint32_t SUPERCLASS_RENDER_BUFFER = 0x3000004;

// Class types reported by ClassDescC::get_class_type.
inline constexpr std::int32_t CLASS_TYPE_EFFECT = 1;
inline constexpr std::int32_t CLASS_TYPE_IMPORTER = 2;
inline constexpr std::int32_t CLASS_TYPE_DEVICE = 3;
inline constexpr std::int32_t CLASS_TYPE_SCENE_TO_IMAGE = 4;
inline constexpr std::int32_t CLASS_TYPE_SCENE = 5;
