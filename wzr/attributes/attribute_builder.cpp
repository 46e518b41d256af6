/*
 * Turns a parsed custom attribute draft into an engine parameter, with its keys on a controller
 * when it has fitting ones. The two text helpers read a type word and a list of choice names, the
 * kind of data a draft holds. build_attribute then creates the parameter from the draft's constant
 * value, checks that the kind of keys suits the type, converts the keys and swaps the new
 * controller in. Key times are rebased on the scene's first frame along the way. Nothing is kept
 * between calls.
 */
#include "wzr/attributes/attribute_builder.h"

#include <cmath>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/math/saturate.h"
#include "animation/plugin/class_id.h"
#include "animation/time/time_base.h"
#include "wzr/text/line_scan.h"

namespace {

std::int32_t truncated(float value) { return truncate_to_i32(value); }

const char* type_text(AttributeTypeC type) {
  switch (type) {
    case AttributeTypeC::float_value: return "TYPE_FLOAT";
    case AttributeTypeC::int_value: return "TYPE_INT";
    case AttributeTypeC::bool_value: return "TYPE_BOOL";
    case AttributeTypeC::color: return "TYPE_COLOR";
    case AttributeTypeC::inode: return "TYPE_INODE";
    case AttributeTypeC::texmap: return "TYPE_TEXMAP";
  }
  return "";
}

// The key flags: bools hold, named choices step linearly, other numbers follow the
// block (linear blocks linear, TCB and sampled blocks smooth).
u32 key_flags(const AttributeDraftC& draft) {
  // Tested before the block kind, so a bool holds its value even when its keys came from a smooth
  // block.
  if (draft.type == AttributeTypeC::bool_value) {
    return KEY_HOLD;
  }
  // An int without value names is an ordinary number and falls through to the block's rule.
  if (draft.type == AttributeTypeC::int_value && !draft.value_names.empty()) {
    return KEY_LINEAR;
  }
  return draft.keys == AttributeKeysC::float_linear || draft.keys == AttributeKeysC::color_linear
             ? KEY_LINEAR
             : KEY_SMOOTH;
}

// The draft's keys as a controller of the parameter's own value type.
ControllerC* convert_keys(const AttributeDraftC& draft, i32 controller_type,
                          const SceneTimingC& timing, TimeBaseC& time_base) {
  // The draft's key kind decides which track is read below, so that track must be set. A null
  // return leaves the caller with an unanimated parameter.
  ControllerC* controller = ControllerC::create_new(controller_type);
  if (controller == nullptr) {
    return nullptr;
  }
  const u32 flags = key_flags(draft);
  if (draft.keys == AttributeKeysC::color_linear) {
    for (std::int32_t i = 0; i < draft.color_track->get_key_count(); ++i) {
      const Point3KeyC& read = *draft.color_track->get_key(i);
      ValueKeyC* key = controller->append_value_key(attribute_key_ticks(read.time, timing, time_base));
      if (key == nullptr) {
        // A failed append ends the loop, but the keys added so far are still sorted and returned.
        break;
      }
      key->set_flags(flags);
      // The track's colour has three components; the fourth is fixed at 1.
      const float value[4] = {read.value.x, read.value.y, read.value.z, 1.0f};
      key->set_value(value);
    }
  } else {
    for (std::int32_t i = 0; i < draft.float_track->get_key_count(); ++i) {
      const FloatKeyC& read = *draft.float_track->get_key(i);
      ValueKeyC* key = controller->append_value_key(attribute_key_ticks(read.time, timing, time_base));
      if (key == nullptr) {
        break;
      }
      key->set_flags(flags);
      key->set_ease_in(read.ease_in);
      key->set_ease_out(read.ease_out);
      key->set_bias(read.bias);
      key->set_continuity(read.continuity);
      key->set_tension(read.tension);
      key->set_in_tangent(&read.in_tangent);
      key->set_out_tangent(&read.out_tangent);
      key->set_value(&read.value);
    }
  }
  // Tangents depend on neighbouring keys, so the keys must be in time order before they are
  // computed.
  controller->sort_keys();
  controller->update_tangents();
  return controller;
}

ParameterBaseC* create_parameter(const AttributeDraftC& draft, const char* name) {
  switch (draft.type) {
    case AttributeTypeC::float_value:
      return FloatParamC::create_new(nullptr, name, draft.value, 0, PARAM_STYLE_NUMERIC, true, 0.0f,
                                     0.0f, 0.01f);
    case AttributeTypeC::int_value: {
      const auto count = static_cast<i32>(draft.value_names.size());
      if (count == 0) {
        return IntParamC::create_new(nullptr, name, truncated(draft.value), 0, PARAM_STYLE_NUMERIC,
                                     true, 0, 0, 1);
      }
      // Named choices are numbered from 1: two names give a range of 1 to 2, with labels 1 and 2.
      // The draft's value is passed on as it is, so it must already use this numbering.
      IntParamC* parameter = IntParamC::create_new(nullptr, name, truncated(draft.value), 0,
                                                   PARAM_STYLE_LABELS, true, 1, count, 1);
      for (i32 i = 0; parameter != nullptr && i < count; ++i) {
        parameter->add_label(i + 1, draft.value_names[static_cast<std::size_t>(i)]);
      }
      return parameter;
    }
    case AttributeTypeC::bool_value: {
      IntParamC* parameter = IntParamC::create_new(nullptr, name, truncated(draft.value), 0,
                                                   PARAM_STYLE_LABELS, true, 0, 1, 1);
      if (parameter != nullptr) {
        parameter->add_label(0, "false");
        parameter->add_label(1, "true");
      }
      return parameter;
    }
    case AttributeTypeC::color:
      return ColorParamC::create_new(nullptr, name, draft.color, 0, PARAM_STYLE_COLOR, true);
    case AttributeTypeC::texmap: {
      FileParamC* parameter =
          FileParamC::create_new(nullptr, name, SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER),
                                 ClassIdentifierC(0, 0), 0, PARAM_STYLE_FILE, true);
      if (parameter != nullptr && draft.file != nullptr) {
        parameter->set_file(0, draft.file);
      }
      return parameter;
    }
    case AttributeTypeC::inode:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

// Compares against the same words type_text prints, ignoring case. On no match it returns false
// and leaves type unchanged.
bool attribute_type_from_text(std::string_view text, AttributeTypeC& type) {
  for (const AttributeTypeC candidate :
       {AttributeTypeC::float_value, AttributeTypeC::int_value, AttributeTypeC::bool_value,
        AttributeTypeC::color, AttributeTypeC::inode, AttributeTypeC::texmap}) {
    if (equal_ignoring_case(text, type_text(candidate))) {
      type = candidate;
      return true;
    }
  }
  return false;
}

// Takes the names between the first '(' and the next ')', or up to the end of the line if none
// closes it. No '(' gives an empty list, while "()" gives one entry, because the loop adds a name
// before it looks for a comma.
std::vector<std::string> attribute_value_names(std::string_view line) {
  std::vector<std::string> names;
  const std::size_t open = line.find('(');
  if (open == std::string_view::npos) {
    return names;
  }
  std::string_view list = line.substr(open + 1);
  list = list.substr(0, list.find(')'));
  while (true) {
    const std::size_t comma = list.find(',');
    names.emplace_back(quoted_text(list.substr(0, comma)));
    if (comma == std::string_view::npos) {
      break;
    }
    list.remove_prefix(comma + 1);
  }
  return names;
}

std::int32_t attribute_key_ticks(std::int32_t key_time, const SceneTimingC& timing,
                                 TimeBaseC& time_base) {
  // Guards the division below; without a frame length every key lands on tick 0.
  if (timing.ticks_per_frame == 0) {
    return 0;
  }
  // Worked out in 64 bits, as the product of frame length and first frame may not fit in 32. With
  // 160 ticks per frame, first frame 10 and key time 2000, this gives 2000 - 1600 = 400.
  const std::int64_t from_first =
      static_cast<std::int64_t>(key_time) -
      static_cast<std::int64_t>(timing.ticks_per_frame) * timing.first_frame;
  // Whole frames only, rounded toward zero: 400 / 160 becomes frame 2, and the part frame is
  // dropped.
  const std::int64_t frames = from_first / timing.ticks_per_frame;
  return truncate_to_i32(time_base.to_ticks(static_cast<double>(frames), timing.frame_speed));
}

// Returns null for an inode or when creation fails. A non-empty problem does not mean failure: the
// parameter is still returned, with its constant value and without the keys.
ParameterBaseC* build_attribute(AttributeDraftC& draft, const SceneTimingC& timing,
                                TimeBaseC& time_base, std::string& problem) {
  problem.clear();
  if (draft.type == AttributeTypeC::inode) {
    return nullptr;
  }
  const std::string name = draft.name.substr(0, kAttributeNameLength);
  ParameterBaseC* parameter = create_parameter(draft, name.c_str());
  if (parameter == nullptr || draft.keys == AttributeKeysC::none) {
    return parameter;
  }
  const bool colour_keys = draft.keys == AttributeKeysC::color_linear;
  // Colours take only colour keys, file parameters take none, and the remaining number types take
  // only float keys.
  const bool fits = draft.type == AttributeTypeC::color ? colour_keys
                    : draft.type == AttributeTypeC::texmap ? false
                                                           : !colour_keys;
  if (!fits) {
    problem = std::string("custom attribute \"") + name + "\" of type " + type_text(draft.type) +
              " carries " + (colour_keys ? "colour" : "number") + " keys; they are left out";
    return parameter;
  }
  // The controller type follows the created parameter's type, not the draft's key block, so int
  // and float parameters can both be fed from a float track.
  const ParamTypeInfo* info = find_param_type(parameter->get_type());
  ControllerC* controller = convert_keys(draft, info->controller_type, timing, time_base);
  if (controller == nullptr) {
    return parameter;
  }
  // Fetched before set_controller puts the new one in its place, then released once the parameter
  // no longer uses it.
  ControllerC* replaced = parameter->get_controller();
  parameter->set_controller(controller);
  if (replaced != nullptr) {
    replaced->release();
  }
  // Set only once the converted controller is in place; the earlier returns leave the parameter
  // constant.
  parameter->add_flags(PARAM_FLAG_ANIMATED);
  return parameter;
}
