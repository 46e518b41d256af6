// Turns one custom attribute as a scene file describes it (name, type text, value,
// colour, value names, map, key block) into the parameter that a node's CAGizmoC
// holds, with its keys converted from the scene file's ticks into document ticks on
// the module's time base. The scene file reader fills an AttributeDraftC statement by
// statement and builds it at the attribute's closing brace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "animation/math/color.h"
#include "animation/params/parameter_base.h"
#include "wzr/tracks/float_track.h"
#include "wzr/tracks/point3_track.h"

class FileHandleC;
class TimeBaseC;

// The "*CA_TYPE" texts, compared ignoring case.
enum class AttributeTypeC : std::uint8_t { float_value, int_value, bool_value, color, inode, texmap };

// The kinds of key block an attribute may carry.
enum class AttributeKeysC : std::uint8_t { none, float_tcb, float_linear, float_sample, color_linear };

// Attribute names are cut to this many characters.
inline constexpr std::size_t kAttributeNameLength = 99;

// The scene file's timing ("*SCENE") that key times are read in.
struct SceneTimingC {
  std::int32_t frame_speed = 30;
  std::int32_t ticks_per_frame = 160;
  std::int32_t first_frame = 0;
};

struct AttributeDraftC {
  std::string name;
  AttributeTypeC type = AttributeTypeC::float_value;
  float value = 0.0f;
  ColorC color{0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<std::string> value_names;
  FileHandleC* file = nullptr;
  AttributeKeysC keys = AttributeKeysC::none;
  // The key block read last (a later block replaces an earlier one).
  std::unique_ptr<FloatTrackC> float_track;
  std::unique_ptr<Point3TrackC> color_track;
};

// The type a "*CA_TYPE" text names; false for a text that names none.
bool attribute_type_from_text(std::string_view text, AttributeTypeC& type);

// The names of a "*CA_VALUE_NAMES" line: the text between its first "(" and the next
// ")", cut at commas, each piece's quoted text one name.
std::vector<std::string> attribute_value_names(std::string_view line);

// A scene key time as a document tick: whole frames from the first frame (truncated
// toward zero), then those frames at the scene's frame speed in ticks of time_base,
// truncated and held inside the 32-bit range. 0 when ticks per frame is 0.
std::int32_t attribute_key_ticks(std::int32_t key_time, const SceneTimingC& timing,
                                 TimeBaseC& time_base);

// The attribute's parameter (parent none, id 0), animated by its keys when it has a
// key block that fits its type; null for a "TYPE_INODE" attribute (dropped, keys and
// all). A key block that does not fit the type is left out and described in problem.
ParameterBaseC* build_attribute(AttributeDraftC& draft, const SceneTimingC& timing,
                                TimeBaseC& time_base, std::string& problem);
