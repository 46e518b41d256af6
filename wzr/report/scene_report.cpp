/*
 * Writes a scene's summary as JSON or as readable text. One function for each part collects its
 * items as finished strings from a shared record of scene, form and time; a writer for the chosen
 * form then joins them in a fixed order. When a time is given, nodes, cameras and lights are
 * evaluated there before their fields are read, so the call changes the state of the live scene's
 * objects and the order of the parts matters.
 */
#include "wzr/report/scene_report.h"

#include <sstream>
#include <vector>

#include "animation/files/file_handle.h"
#include "animation/params/param_types.h"
#include "animation/text/json_writer.h"
#include "platform/printable_text.h"
#include "wzr/attributes/attribute_builder.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/light.h"
#include "wzr/scene/material.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/view/scene_framing.h"

namespace {

// The kind is the index into the table, so the order of the names must follow the kind numbers: 3
// gives "warp", while 7 and above fall back to "plain".
const char* kind_name(std::uint8_t kind) {
  static const char* const kNames[] = {"plain", "billboard", "stream",  "warp",
                                       "pnoise", "crossarray", "texture"};
  return kind < std::size(kNames) ? kNames[kind] : "plain";
}

// Indexed like kind_name, but an unknown class gives the same empty name as class 0: 1 is "Dummy",
// 10 is "".
const char* helper_name(std::uint8_t helper_class) {
  static const char* const kNames[] = {"",        "Dummy",   "PointHelper", "Tape",     "GridHelp",
                                       "Protractor", "Compass", "CylGizmo",    "BoxGyzmo", "SphereGizmo"};
  return helper_class < std::size(kNames) ? kNames[helper_class] : "";
}

// Numbers and quoted names as JSON writes them, in both forms of the summary.
std::string number(float value) { return json_number(value); }

// Text taken from the scene has to pass through here before it becomes a field value, since the
// fields are later written raw.
std::string quoted(const std::string& text) { return json_string(text); }

std::string vector_text(const Vector3C& v) {
  return "[" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + "]";
}

// The scalar part w comes last.
std::string quat_text(const QuatC& q) {
  return "[" + number(q.x) + ", " + number(q.y) + ", " + number(q.z) + ", " + number(q.w) + "]";
}

// A JSON object or a block of "name: value" lines, built field by field.
class FieldsC {
 public:
  explicit FieldsC(bool json) : json_(json) {}
  // The value must already be in its final form, with strings quoted, because json() does not
  // escape it. Fields keep the order of the calls, and a repeated name is not merged.
  FieldsC& add(const std::string& name, const std::string& value) {
    fields_.emplace_back(name, value);
    return *this;
  }
  std::string json() const {
    std::string out;
    JsonWriterC writer(out);
    writer.begin_object(JsonLayout::one_line);
    for (const auto& [name, value] : fields_) {
      writer.key(name).raw(value);
    }
    writer.end_object();
    return out;
  }
  // A space parts name from value and two spaces part the fields: index 0 and faces 12 become
  // "index 0  faces 12".
  std::string text() const {
    std::string out;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      out += (i ? "  " : "") + fields_[i].first + " " + fields_[i].second;
    }
    return out;
  }
  std::string str() const { return json_ ? json() : text(); }

 private:
  bool json_;
  std::vector<std::pair<std::string, std::string>> fields_;
};

// A JSON list of items, one a line, at the writer's place.
void json_list(JsonWriterC& writer, const std::vector<std::string>& items) {
  // The caller writes the key first, so the array becomes that key's value. Items go in raw and
  // must each be a complete JSON value.
  writer.begin_array();
  for (const std::string& item : items) {
    writer.raw(item);
  }
  writer.end_array();
}

// Each item gets a line of its own, two spaces deeper than indent; an empty list gives an empty
// string, which leaves the caller's heading standing alone.
std::string list(const std::vector<std::string>& items, const std::string& indent) {
  std::string out;
  for (const std::string& item : items) {
    out += indent + "  " + item + "\n";
  }
  return out;
}

// The object's custom attributes read at time: {"name", "type", "value"} each, the value
// an int, a float, [r, g, b, a], or a file's index (null without one).
std::string attributes_text(bool json, SceneObjectC& object, std::int32_t time) {
  std::vector<std::string> items;
  for (std::int32_t i = 0; i < object.get_custom_attribute_count(); ++i) {
    ParameterBaseC* parameter = object.get_attrib(i);
    // Null for a type that is not in the table; it is then reported as "unknown".
    const ParamTypeInfo* type = find_param_type(parameter->get_type());
    std::int32_t whole = 0;
    float real = 0.0f;
    ColorC colour;
    FileHandleC* file = nullptr;
    std::string value = "null";
    // The type of the last argument picks the overload, and the first read that succeeds decides
    // the form of the value. If none succeeds, or the file read gives a null file, the value stays
    // "null", which is valid in JSON too.
    if (object.read_attribute(i, time, whole)) {
      value = std::to_string(whole);
    } else if (object.read_attribute(i, time, real)) {
      value = number(real);
    } else if (object.read_attribute(i, time, colour)) {
      value = "[" + number(colour.r) + ", " + number(colour.g) + ", " + number(colour.b) + ", " +
              number(colour.a) + "]";
    } else if (object.read_attribute(i, time, file) && file != nullptr) {
      value = std::to_string(file->get_file_index());
    }
    items.push_back(FieldsC(json)
                        .add("name", quoted(parameter->get_name()))
                        .add("type", quoted(type != nullptr ? type->name : "unknown"))
                        .add("value", value)
                        .str());
  }
  if (json) {
    std::string out;
    JsonWriterC writer(out);
    writer.begin_array(JsonLayout::one_line);
    for (const std::string& item : items) {
      writer.raw(item);
    }
    writer.end_array();
    return out;
  }
  // Semicolons part the attributes because spaces already part the fields inside each: [name "a"
  // type "unknown"  value null; name "b" ...].
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += (i ? "; " : "") + items[i];
  }
  return out + "]";
}

// What every part of the summary shares: the scene, the form, and the time asked for.
struct ReportC {
  // This reference and the next are borrowed for the length of one describe_scene call; a report
  // must not be kept beyond it.
  WzrImporterC& importer;
  const SceneObjectList& roots;
  bool json;
  std::optional<std::int32_t> at;
  // Attribute keys sit on document ticks: the scene tick is converted as their keys were.
  std::int32_t attribute_time = 0;
};

// Turns the scene tick asked for into the document ticks that attribute keys use. Without a time
// it gives 0, which has no effect, since attributes are written only when there is a time.
std::int32_t attribute_time_at(WzrImporterC& importer, std::optional<std::int32_t> at) {
  if (!at) {
    return 0;
  }
  std::int32_t speed = 0, ticks = 0, first = 0, last = 0;
  importer.get_time_parameters(speed, ticks, first, last);
  // Has to use the same scene timing and time base as the keys did when they were read; otherwise
  // the attributes would be sampled at a different moment from the transforms. The last frame
  // plays no part.
  return attribute_key_ticks(*at, SceneTimingC{speed, ticks, first},
                             importer.get_attribute_time_base());
}

std::vector<std::string> root_items(const ReportC& report) {
  std::vector<std::string> names;
  for (const auto& root : report.roots) {
    // Root names stand bare in the text form, unlike the node names further down, which are quoted
    // in both forms.
    names.push_back(report.json ? quoted(root->get_name()) : korv::printable_text(root->get_name()));
  }
  return names;
}

// One node's fields; with a time, the node is evaluated there first.
std::string node_fields(const ReportC& report, SceneObjectC* node) {
  FieldsC fields(report.json);
  // These fields are there for every node, with or without a time. The type is given as a literal
  // with its quotes included, and whatever is not a camera item is called "item".
  fields.add("name", quoted(node->get_name()))
      .add("id", std::to_string(node->get_item_id()))
      .add("type", node->get_type() == SCENE_TYPE_CAMERA_ITEM ? "\"camera\"" : "\"item\"")
      .add("kind", quoted(kind_name(node->get_item_kind())))
      .add("parent", quoted(node->get_parent_name()));
  if (node->get_type() == SCENE_TYPE_ITEM) {
    auto* item = static_cast<SceneItemC*>(node);
    // These are indices into the scene's lists and match the "index" fields of the mesh and
    // material parts.
    fields.add("mesh", std::to_string(item->get_mesh_index()))
        .add("material", std::to_string(item->get_material_index()))
        .add("helper_class", quoted(helper_name(item->get_helper_class())));
    if (report.at) {
      // Must come before the getters below, which return what the last evaluation left in the
      // item.
      item->evaluate(*report.at, 0);
      fields.add("position", vector_text(item->get_position()))
          .add("rotation", quat_text(item->get_rotation()))
          .add("scale", vector_text(item->get_scale()))
          .add("scale_axis", quat_text(item->get_scale_axis()));
      // Where the player draws the mesh: through every ancestor's transform.
      if (const SceneBoundsC drawn = node_world_bounds(report.importer.get_scene(), *item, *report.at);
          !drawn.empty) {
        // Left out when the bounds are empty, so a reader of the summary cannot count on finding
        // this field for every item.
        fields.add("world_bounds", "[" + vector_text(drawn.min) + ", " + vector_text(drawn.max) + "]");
      }
    }
  } else if (node->get_type() == SCENE_TYPE_CAMERA_ITEM) {
    fields.add("camera", std::to_string(static_cast<CameraItemC*>(node)->get_camera_index()));
  }
  if (report.at) {
    // Written for camera items as well as mesh items. The position takes the scene tick, the
    // attributes the converted document tick; swapping the two would read the wrong moment.
    fields.add("world_position", vector_text(node->get_world_position(report.roots, *report.at)))
        .add("attributes", attributes_text(report.json, *node, report.attribute_time));
  }
  return fields.str();
}

// Every node in the scene's order; node_count counts them.
std::vector<std::string> nodes(const ReportC& report, long& node_count) {
  std::vector<std::string> items;
  // Reset here, so the count does not depend on what the caller's variable held.
  node_count = 0;
  for_each_node(report.roots, [&](SceneObjectC* node) {
    ++node_count;
    items.push_back(node_fields(report, node));
  });
  return items;
}

// Every mesh; vertices and faces add up theirs.
std::vector<std::string> meshes(const ReportC& report, long& vertices, long& faces) {
  std::vector<std::string> items;
  vertices = 0;
  faces = 0;
  for (std::int32_t i = 0; i < report.importer.get_geometry_count(); ++i) {
    // Needs no null check, as get_geometry never returns null. The loop includes mesh 0, so the
    // printed indices agree with those of the nodes.
    const MeshC* mesh = report.importer.get_geometry(i);
    vertices += mesh->get_vertex_count();
    faces += mesh->get_face_count();
    items.push_back(FieldsC(report.json)
                        .add("index", std::to_string(i))
                        .add("vertices", std::to_string(mesh->get_vertex_count()))
                        .add("faces", std::to_string(mesh->get_face_count()))
                        .add("texture_vertices", std::to_string(mesh->get_texture_vertex_count()))
                        .add("colours", std::to_string(mesh->get_colour_count()))
                        .str());
  }
  return items;
}

std::vector<std::string> cameras(const ReportC& report) {
  std::vector<std::string> items;
  for (std::int32_t i = 0; i < report.importer.get_camera_count(); ++i) {
    CameraC* camera = report.importer.get_camera(i);
    if (report.at) {
      // Comes before all the getters, so that the field of view and the clip distances are also
      // those of the time asked for.
      camera->evaluate(*report.at, 0);
    }
    FieldsC fields(report.json);
    fields.add("name", quoted(camera->get_name()))
        .add("fov", number(camera->get_field_of_view()))
        .add("near", number(camera->get_near()))
        .add("far", number(camera->get_far()));
    // Without a time a camera shows only its name and lens values.
    if (report.at) {
      fields.add("position", vector_text(camera->get_position()))
          .add("target", vector_text(camera->get_target_position()))
          .add("roll", number(camera->get_roll()))
          .add("attributes", attributes_text(report.json, *camera, report.attribute_time));
    }
    items.push_back(fields.str());
  }
  return items;
}

std::vector<std::string> lights(const ReportC& report) {
  std::vector<std::string> items;
  for (std::int32_t i = 0; i < report.importer.get_light_count(); ++i) {
    LightC* light = report.importer.get_light(i);
    if (report.at) {
      // Unlike a camera's, a light's position is always written; without a time nothing is
      // evaluated, and the fields show the light's present state.
      light->evaluate(*report.at, 0);
    }
    const ColorC& c = light->get_diffuse();
    FieldsC fields(report.json);
    fields.add("name", quoted(light->get_name()))
        .add("position", vector_text(light->get_position()))
        .add("colour", "[" + number(c.r) + ", " + number(c.g) + ", " + number(c.b) + "]")
        .add("intensity", number(light->get_intensity()));
    if (report.at) {
      fields.add("attributes", attributes_text(report.json, *light, report.attribute_time));
    }
    items.push_back(fields.str());
  }
  return items;
}

std::vector<std::string> materials(const ReportC& report) {
  std::vector<std::string> items;
  for (std::int32_t i = 0; i < report.importer.get_material_count(); ++i) {
    const MaterialC* material = report.importer.get_material(i);
    // Materials are never evaluated here, so their fields are the same for any time. The path is
    // reported even when no texture is attached; texture_found then says false and points to the
    // missing image.
    items.push_back(FieldsC(report.json)
                        .add("index", std::to_string(i))
                        .add("texture", quoted(material->get_texture_path()))
                        .add("texture_found", material->get_texture() != nullptr ? "true" : "false")
                        .str());
  }
  return items;
}

std::string timing(const ReportC& report) {
  // These are the scene's own values as the importer gives them, not converted to document time.
  std::int32_t speed = 0, ticks = 0, first = 0, last = 0;
  report.importer.get_time_parameters(speed, ticks, first, last);
  return FieldsC(report.json)
      .add("frame_speed", std::to_string(speed))
      .add("ticks_per_frame", std::to_string(ticks))
      .add("first_frame", std::to_string(first))
      .add("last_frame", std::to_string(last))
      .str();
}

std::string totals(const ReportC& report, long node_count, long vertices, long faces) {
  WzrImporterC& importer = report.importer;
  // The first two counts differ in depth: a single root with two children gives root_items 1 and
  // nodes 3. Node, vertex and face counts are passed in because the walks that listed those parts
  // already added them up.
  return FieldsC(report.json)
      .add("root_items", std::to_string(report.roots.size()))
      .add("nodes", std::to_string(node_count))
      .add("meshes", std::to_string(importer.get_geometry_count()))
      .add("vertices", std::to_string(vertices))
      .add("faces", std::to_string(faces))
      .add("cameras", std::to_string(importer.get_camera_count()))
      .add("lights", std::to_string(importer.get_light_count()))
      .add("materials", std::to_string(importer.get_material_count()))
      .str();
}

std::vector<std::string> load_messages(const ReportC& report) {
  std::vector<std::string> items;
  for (const std::string& message : report.importer.get_load_messages()) {
    // The text form takes the message as it stands, since list puts it on a line of its own.
    items.push_back(report.json ? quoted(message) : message);
  }
  return items;
}

// The parts in the order both forms print them.
struct PartsC {
  // Each string is one finished item in the form chosen for the report.
  std::vector<std::string> root_items, nodes, meshes, cameras, lights, materials, messages;
  std::string timing, totals;
};

std::string json_summary(const ReportC& report, const PartsC& parts) {
  std::string out;
  JsonWriterC writer(out);
  writer.begin_object().key("file").string(report.importer.get_filename());
  // The key is missing, not null, when no time was asked for.
  if (report.at) {
    writer.key("at").integer(*report.at);
  }
  json_list(writer.key("root_items"), parts.root_items);
  json_list(writer.key("nodes"), parts.nodes);
  json_list(writer.key("meshes"), parts.meshes);
  json_list(writer.key("cameras"), parts.cameras);
  json_list(writer.key("lights"), parts.lights);
  json_list(writer.key("materials"), parts.materials);
  writer.key("timing").raw(parts.timing);
  writer.key("totals").raw(parts.totals);
  // Always written, as an empty array when the load had nothing to report; the text form drops the
  // section instead.
  json_list(writer.key("messages"), parts.messages);
  writer.end_object();
  return out + "\n";
}

std::string text_summary(const ReportC& report, const PartsC& parts) {
  std::ostringstream out;
  out << "file " << report.importer.get_filename() << "\n";
  if (report.at) {
    out << "at scene tick " << *report.at << "\n";
  }
  // An empty part keeps its heading here, so the sections always appear in the same order.
  out << "root items:\n" << list(parts.root_items, "") << "nodes:\n"
      << list(parts.nodes, "") << "meshes:\n" << list(parts.meshes, "")
      << "cameras:\n" << list(parts.cameras, "") << "lights:\n"
      << list(parts.lights, "") << "materials:\n" << list(parts.materials, "")
      << "timing: " << parts.timing << "\ntotals: " << parts.totals << "\n";
  // A file that loaded without messages ends its summary at the totals line.
  if (!parts.messages.empty()) {
    out << "problems:\n" << list(parts.messages, "");
  }
  return out.str();
}

}  // namespace

std::string describe_scene(WzrImporterC& importer, bool json, std::optional<std::int32_t> at) {
  // The time is converted once here, so all the parts read their attributes at the same document
  // tick.
  const ReportC report{importer, *importer.get_scenegraph(), json, at,
                       attribute_time_at(importer, at)};
  PartsC parts;
  long node_count = 0;
  long vertices = 0;
  long faces = 0;
  // In this order: the nodes are evaluated before the cameras, the cameras before the lights.
  parts.root_items = root_items(report);
  parts.nodes = nodes(report, node_count);
  parts.meshes = meshes(report, vertices, faces);
  parts.cameras = cameras(report);
  parts.lights = lights(report);
  parts.materials = materials(report);
  parts.timing = timing(report);
  // Has to follow nodes and meshes, which fill the three counters; any earlier and it would print
  // zeros.
  parts.totals = totals(report, node_count, vertices, faces);
  parts.messages = load_messages(report);
  // The items were already formatted for this choice while they were collected, so parts gathered
  // for one form cannot be given to the other writer.
  return json ? json_summary(report, parts) : text_summary(report, parts);
}
