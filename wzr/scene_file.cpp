/*
 * Parses the text of an ASCII scene export line by line into a WzrSceneC. load_file gets the
 * bytes, read_text settles the encoding and starts read_group, and each known block keyword passes
 * control to a reader that consumes lines up to the block's closing brace. Other blocks go through
 * skip_block, so that the shared cursor text_ ends up just past them. Materials, meshes and parent
 * nodes are referred to by index or name and must be read before what uses them. Problems are
 * gathered as messages, and a truncated file still yields what was read.
 */
#include "wzr/scene_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "animation/files/import_interface.h"
#include "animation/math/matrix3.h"
#include "animation/math/quat.h"
#include "platform/debug_log.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/text/line_scan.h"
#include "wzr/tracks/float_track.h"
#include "wzr/tracks/morph_track.h"
#include "wzr/tracks/point3_track.h"
#include "wzr/tracks/rotation_track.h"

namespace {

// Groups nested deeper than this are skipped whole (no real scene comes close).
constexpr int kMaxGroupNesting = 256;
// Messages beyond this many are only counted.
constexpr std::size_t kMaxMessages = 100;

bool contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

// Folds only A to Z, so the result does not depend on the locale and other bytes must match
// exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) {
      return false;
    }
  }
  return true;
}

std::int32_t scan_int(std::string_view line) {
  std::int32_t value = 0;
  LineScanC(line).skip_word().read_int(value);
  return value;
}

float scan_float(std::string_view line) {
  float value = 0.0f;
  LineScanC(line).skip_word().read_float(value);
  return value;
}

Vector3C scan_vector(std::string_view line) {
  Vector3C v;
  LineScanC(line).skip_word().read_float(v.x).read_float(v.y).read_float(v.z);
  return v;
}

// The numbers after the first occurrences of "A:", "B:", "C:" and "SG:" in a face line
// (each read as "%*s %d" from there), in one pass over the line's colons.
void scan_face_fields(std::string_view line, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                      std::int32_t& group) {
  // Holds the start of each label, or npos while it is unseen. Only the first occurrence counts,
  // because labels such as "AB:", "BC:" and "CA:" further along a line end in the same letters: in
  // "A: 3 B: 4 C: 5 CA: 1" the last colon follows an A, but found[0] is already set.
  std::size_t found[4] = {std::string_view::npos, std::string_view::npos, std::string_view::npos,
                          std::string_view::npos};
  int missing = 4;
  for (std::size_t colon = line.find(':'); colon != std::string_view::npos && missing > 0;
       colon = line.find(':', colon + 1)) {
    if (colon == 0) {
      continue;
    }
    int field = -1;
    std::size_t start = colon - 1;
    switch (line[colon - 1]) {
      case 'A': field = 0; break;
      case 'B': field = 1; break;
      case 'C': field = 2; break;
      case 'G':
        // A G counts only when an S stands before it; colon >= 2 keeps the look back inside the
        // line.
        if (colon >= 2 && line[colon - 2] == 'S') {
          field = 3;
          start = colon - 2;
        }
        break;
      default: break;
    }
    if (field >= 0 && found[field] == std::string_view::npos) {
      found[field] = start;
      --missing;
    }
  }
  std::int32_t* const values[4] = {&a, &b, &c, &group};
  // Fields whose label was not found keep the value the caller put in, which is how a smoothing
  // group carries over.
  for (int i = 0; i < 4; ++i) {
    if (found[i] != std::string_view::npos) {
      LineScanC(line.substr(found[i])).skip_word().read_int(*values[i]);
    }
  }
}

// A number of a morph key line, read like the C library's atoi and atof: what does
// not convert counts as 0.
template <typename T>
T word_number(std::string_view word) {
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over: "+0.5"
  // gives 0.5.
  if (first != last && *first == '+') {
    ++first;
  }
  T value{};
  // The error result can go unread because value is untouched on failure and so stays 0; trailing
  // characters are ignored, so "12abc" gives 12.
  std::from_chars(first, last, value);
  return value;
}

// Builds the matrix from its decomposed parts; the order of the product matters. The scaling
// stands between the inverse of the scale axis rotation and that rotation, so it stretches along
// the tilted axes without turning the node: with a scale of 1, 1, 1 the three cancel out. A flip
// of -1 mirrors all three axes, and 1 changes nothing.
Matrix3C node_matrix(const Vector3C& position, const QuatC& rotation, const Vector3C& scale,
                     const QuatC& scale_axis, float flip) {
  Matrix3C axis;
  axis.set_rot(scale_axis);
  Matrix3C scaling;
  scaling.set_scale(scale);
  Matrix3C rotating;
  rotating.set_rot(rotation);
  Matrix3C mirror;
  mirror.set_scale(Vector3C(flip, flip, flip));
  Matrix3C translation;
  translation.set_trans(position);
  return axis.inverse() * scaling * axis * rotating * mirror * translation;
}

// The decomposed transform of a "*NODE_TM" block.
struct NodeTransform {
  Vector3C position;
  Vector3C rotation_axis;
  float rotation_angle = 0.0f;
  // Exporters that write only the matrix rows leave the scale out: no scaling.
  Vector3C scale{1.0f, 1.0f, 1.0f};
  Vector3C scale_axis;
  float scale_axis_angle = 0.0f;
  float flip = 1.0f;
  bool target = false;

  // True when the line was one of the block's statements.
  bool read(std::string_view word, std::string_view line) {
    // An unmatched line returns false so that the calling loop can still skip nested blocks and
    // see the closing brace. Matched statements may come in any order, since the matrix is only
    // built afterwards by matrix().
    if (word == "*TM_POS") {
      position = scan_vector(line);
    } else if (word == "*TM_ROTAXIS") {
      rotation_axis = scan_vector(line);
    } else if (word == "*TM_ROTANGLE") {
      rotation_angle = scan_float(line);
    } else if (word == "*TM_SCALE") {
      scale = scan_vector(line);
    } else if (word == "*TM_SCALEAXIS") {
      scale_axis = scan_vector(line);
    } else if (word == "*TM_SCALEAXISANG") {
      scale_axis_angle = scan_float(line);
    } else if (word == "*TM_FLIP") {
      flip = scan_float(line);
    } else if (word == "*NODE_NAME") {
      target = contains(line, ".Target");
    } else {
      return false;
    }
    return true;
  }
  QuatC rotation() const { return QuatC::from_axis_angle(rotation_axis, rotation_angle); }
  QuatC axis() const { return QuatC::from_axis_angle(scale_axis, scale_axis_angle); }
  Matrix3C matrix() const { return node_matrix(position, rotation(), scale, axis(), flip); }
};

// UTF-16 text as UTF-8: keywords and numbers are the same bytes as in an 8-bit file,
// and names keep their characters. A lone surrogate becomes '?'; an odd last byte is
// dropped.
std::string narrow_utf16(std::string_view bytes, bool big_endian) {
  std::string text;
  text.reserve(bytes.size() / 2);
  auto unit_at = [&](std::size_t i) -> std::uint32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (first << 8) | second : (second << 8) | first;
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t code = unit_at(i);
    if (code >= 0xD800 && code <= 0xDFFF) {
      // A pair needs a high surrogate followed by a complete low one; i + 3 is the last byte of
      // that second unit, so this bound must be tested before unit_at(i + 2) reads it.
      const bool paired = code <= 0xDBFF && i + 3 < bytes.size() && unit_at(i + 2) >= 0xDC00 &&
                          unit_at(i + 2) <= 0xDFFF;
      if (!paired) {
        text.push_back('?');
        continue;
      }
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step of 2
      // passes over the second half.
      code = 0x10000 + ((code - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00);
      i += 2;
    }
    // The branches write one to four UTF-8 bytes by the size of the code: 0xE9 takes two, 0xC0 | 3
    // = 0xC3 and 0x80 | 0x29 = 0xA9.
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (code >> 18)));
      text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return text;
}

}  // namespace

// Splits at the first arrow: "Warp->Flag" gives ITEM_KIND_WARP and "Flag", while an unknown prefix
// as in "foo->Bar" gives the plain kind but is still cut off. Without an arrow the name is kept
// whole.
NodeNameParts split_node_name(std::string_view quoted_name) {
  const std::size_t arrow = quoted_name.find("->");
  if (arrow == std::string_view::npos) {
    return {ITEM_KIND_PLAIN, quoted_name};
  }
  static constexpr std::pair<std::string_view, std::uint8_t> kKinds[] = {
      {"billboard", ITEM_KIND_BILLBOARD}, {"stream", ITEM_KIND_STREAM},
      {"warp", ITEM_KIND_WARP},           {"pnoise", ITEM_KIND_PNOISE},
      {"crossarray", ITEM_KIND_CROSSARRAY}, {"texture", ITEM_KIND_TEXTURE}};
  const std::string_view prefix = quoted_name.substr(0, arrow);
  std::uint8_t kind = ITEM_KIND_PLAIN;
  for (const auto& [word, number] : kKinds) {
    if (equal_ignoring_case(prefix, word)) {
      kind = number;
      break;
    }
  }
  return {kind, quoted_name.substr(arrow + 2)};
}

// The number is the place in the table counted from 1, so "Dummy" is 1 and "Tape" is 3; reordering
// the table would change the numbers. The match is exact, including case, and other names give
// HELPER_NONE.
std::uint8_t helper_class_number(std::string_view class_name) {
  static constexpr std::string_view kClasses[] = {"Dummy",      "PointHelper", "Tape",
                                                  "GridHelp",   "Protractor",  "Compass",
                                                  "CylGizmo",   "BoxGyzmo",    "SphereGizmo"};
  for (std::size_t i = 0; i < std::size(kClasses); ++i) {
    if (class_name == kClasses[i]) {
      return static_cast<std::uint8_t>(i + 1);
    }
  }
  return HELPER_NONE;
}

// Turns "maps/fire!atx.tga" into "maps/fire.atx": where "!atx." occurs, everything from the first
// '!' of the path on is replaced. Other paths pass unchanged.
std::string texture_request_path(const std::string& bitmap_path) {
  if (bitmap_path.find("!atx.") == std::string::npos) {
    return bitmap_path;
  }
  return bitmap_path.substr(0, bitmap_path.find('!')) + ".atx";
}

SceneFileC::SceneFileC() : scene_(std::make_unique<WzrSceneC>()) {}

SceneFileC::~SceneFileC() = default;

std::unique_ptr<WzrSceneC> SceneFileC::take_scene() {
  // A fresh scene takes the place of the one handed out, so scene_ is not left null.
  auto scene = std::move(scene_);
  scene_ = std::make_unique<WzrSceneC>();
  return scene;
}

// Keeps the first kMaxMessages texts and merely counts the rest, which bounds the memory that a
// badly damaged file can use; read_text adds the count at the end.
void SceneFileC::add_message(std::string text) {
  if (messages_.size() < kMaxMessages) {
    messages_.push_back(std::move(text));
  } else {
    ++dropped_messages_;
  }
}

std::string_view SceneFileC::next_line() { return text_.next_line(); }

void SceneFileC::note_unclosed_block() {
  // When the text ends, several nested readers can notice it as the calls unwind; the flag makes
  // that a single message.
  if (!reported_unclosed_) {
    reported_unclosed_ = true;
    add_message("the file ends inside a block: the scene is incomplete");
  }
}

bool SceneFileC::load_file(const char* path, ImportInterfaceC* import_interface) {
  // Binary mode hands the bytes over untranslated, which UTF-16 text needs and which makes the
  // size from ftell match what fread delivers.
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    add_message(std::string("cannot open ") + path);
    return false;
  }
  // The whole file in one read into memory nobody has touched yet (a zero-filled
  // buffer would cost a second pass); what a size that cannot be told, or a file that
  // grew meanwhile, leaves over is read in pieces.
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    size = std::ftell(file);
    std::rewind(file);
  }
  std::unique_ptr<char[]> data;
  std::size_t length = 0;
  if (size > 0) {
    data.reset(new char[static_cast<std::size_t>(size)]);
    length = std::fread(data.get(), 1, static_cast<std::size_t>(size), file);
  }
  std::string rest;
  char buffer[1 << 16];
  while (!std::ferror(file)) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    if (got == 0) {
      break;
    }
    rest.append(buffer, got);
  }
  // The error state must be taken before fclose, after which the stream may not be touched.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    add_message(std::string("cannot read ") + path);
    return false;
  }
  if (!rest.empty()) {
    rest.insert(0, data.get(), length);
    return read_text(rest, import_interface);
  }
  return read_text(std::string_view(data.get(), length), import_interface);
}


// Settles the encoding, then parses from the top level. True means only that the text was parsed:
// truncated blocks and unresolved references show up as messages, not as a false result.
bool SceneFileC::read_text(std::string_view bytes, ImportInterfaceC* import_interface) {
  if (bytes.empty()) {
    add_message("the file is empty");
    return false;
  }
  const bool little_endian_mark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool big_endian_mark = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  // The converted text is kept in a member and read by a second call of this function, with the
  // mark already cut off; the empty test allows that conversion only once.
  if ((little_endian_mark || big_endian_mark) && narrowed_.empty()) {
    narrowed_ = narrow_utf16(bytes.substr(2), big_endian_mark);
    return read_text(narrowed_, import_interface);
  }
  // UTF-16 without a byte-order mark cannot be told from damaged text for sure.
  const bool utf16_text = bytes.size() >= 2 && ((bytes[0] == '*' && bytes[1] == '\0') ||
                                                (bytes[0] == '\0' && bytes[1] == '*'));
  if (little_endian_mark || big_endian_mark || utf16_text) {
    add_message("the file is UTF-16 text without a byte-order mark, or damaged; scene files "
                "are 8-bit text");
    return false;
  }
  import_interface_ = import_interface;
  text_ = SceneTextC(bytes);
  read_group("", 0);
  // The top-level read_group returns before the end only at a stray closing brace, so text left
  // over here has not been read.
  if (!text_.at_end()) {
    add_message("line " + std::to_string(text_.line_number()) +
                ": a \"}\" outside every block ends the scene; the rest of the file is ignored");
  }
  // Pushed directly, past the limit, because add_message would only count it. With 103 problems
  // the list ends up with 100 texts and "3 more problems".
  if (dropped_messages_ > 0) {
    messages_.push_back(std::to_string(dropped_messages_) + " more problems");
  }
  return true;
}

// Called after the line that opened the block has been consumed, hence the depth of 1. Each nested
// opening adds one and each closing brace takes one off, so inner braces do not end the skip.
void SceneFileC::skip_block() {
  int depth = 1;
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    if (opens_block(line)) {
      ++depth;
    } else if (first_word(line) == "}" && --depth == 0) {
      return;
    }
  }
  note_unclosed_block();
}

// Passes the next count lines to element without looking for a closing brace, then consumes one
// more line as the list's end. The count must therefore match the lines that follow, and a count
// of 0 or less takes only the closing line. False means that the text ran out, and callers return
// at once because there is nothing left to read.
template <typename Element>
bool SceneFileC::read_counted_list(std::int32_t count, Element&& element) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (text_.at_end()) {
      note_unclosed_block();
      return false;
    }
    element(next_line());
  }
  if (text_.at_end()) {
    note_unclosed_block();
    return false;
  }
  next_line();
  return true;
}

// Hands the node to its parent or to the root list, and registers it in tree_index_ so that later
// nodes can name it as their parent. A parent is found only if it was added earlier; an unknown
// name puts the node at the root.
void SceneFileC::add_to_tree(std::unique_ptr<SceneObjectC> node, SceneObjectC* group_head) {
  // The raw pointer stays valid after the moves below, since they pass on ownership and leave the
  // object where it is.
  SceneObjectC* const added = node.get();
  const std::string& parent_name = node->get_parent_name();
  SceneObjectC* parent = nullptr;
  if (!parent_name.empty()) {
    // A helper that heads its own group is never its own parent.
    if (group_head != nullptr && group_head != added && group_head->get_name() == parent_name) {
      // The group's head is preferred over the index, so that members find it even when another
      // node has the same name.
      parent = group_head;
    } else {
      parent = tree_index_.find_by_name(parent_name);
    }
  }
  // Limits the depth of the tree: a parent already at kMaxTreeDepth takes no more children. The
  // node itself is kept, only its link to the parent is dropped.
  if (parent != nullptr && tree_index_.depth(parent) >= kMaxTreeDepth) {
    add_message("line " + std::to_string(text_.line_number()) + ": \"" + node->get_name() +
                "\" would nest deeper than " + std::to_string(kMaxTreeDepth) +
                " levels and is put at the root");
    parent = nullptr;
  }
  if (parent != nullptr) {
    parent->add_child(std::move(node));
  } else {
    scene_->roots.push_back(std::move(node));
  }
  tree_index_.add(added, parent);
}

// Reads the statements of one group, or of the whole file when nesting is 0, and returns at the
// closing brace. Nested groups call it again and add their nodes to the same tree; a group has no
// object of its own apart from the helper that heads it.
void SceneFileC::read_group(std::string_view group_name, int nesting) {
  SceneObjectC* group_head = nullptr;
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*3DSMAX_ASCIIEXPORT") {
      version_ = scan_int(line);
    } else if (word == "*SCENE") {
      read_scene_block();
    } else if (word == "*MATERIAL_LIST") {
      read_material_list();
    } else if (word == "*CAMERAOBJECT") {
      read_camera(group_head);
    } else if (word == "*LIGHTOBJECT") {
      read_light();
    } else if (word == "*GEOMOBJECT") {
      if (std::unique_ptr<SceneItemC> item = read_node(false)) {
        add_to_tree(std::move(item), group_head);
      }
    } else if (word == "*GROUP") {
      // Each level is one recursive call, so the limit bounds the stack: at nesting 255 the sum is
      // 256 and the group is skipped.
      if (nesting + 1 >= kMaxGroupNesting) {
        add_message("line " + std::to_string(text_.line_number()) +
                    ": groups nested too deep are left out");
        skip_block();
      } else {
        const std::string name(quoted_text(line));
        read_group(name, nesting + 1);
      }
    } else if (word == "*HELPEROBJECT") {
      if (std::unique_ptr<SceneItemC> item = read_node(true)) {
        SceneItemC* const helper = item.get();
        // The helper that bears the group's own name becomes its head. last_full_name_ is compared
        // because the item's name has already lost a prefix such as "warp->". The head is set
        // before add_to_tree, which can then tell the head from the members.
        if (last_full_name_ == group_name) {
          group_head = helper;
        }
        add_to_tree(std::move(item), group_head);
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  // At the top level the end of the text is the normal end; inside a group it means that a brace
  // is missing.
  if (nesting > 0) {
    note_unclosed_block();
  }
}

void SceneFileC::read_scene_block() {
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*SCENE_FIRSTFRAME") {
      scene_->first_frame = scan_int(line);
    } else if (word == "*SCENE_LASTFRAME") {
      scene_->last_frame = scan_int(line);
    } else if (word == "*SCENE_FRAMESPEED") {
      scene_->frame_speed = scan_int(line);
    } else if (word == "*SCENE_TICKSPERFRAME") {
      scene_->ticks_per_frame = scan_int(line);
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

// Materials are stored in the order of the file, and a node's *MATERIAL_REF is an index into that
// order, so none may be left out or moved.
void SceneFileC::read_material_list() {
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*MATERIAL_COUNT") {
      const std::int32_t count = scan_int(line);
      // The materials follow the count directly, each beginning with its header line.
      for (std::int32_t i = 0; i < count && !text_.at_end(); ++i) {
        next_line();
        auto material = std::make_unique<MaterialC>();
        read_material(*material);
        scene_->materials.push_back(std::move(material));
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

// Reads one material up to its closing brace. The texture and the file colours are gathered in
// locals and set after the loop, so they are stored even when the text ends early.
void SceneFileC::read_material(MaterialC& material) {
  std::string texture_path;
  // Ambient, diffuse, specular: kept beside the material for viewers, never drawn.
  ColorC file_colours[3];
  bool has_file_colours = false;
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*MAP_DIFFUSE") {
      read_map(texture_path);
    } else if (word == "*MATERIAL_AMBIENT" || word == "*MATERIAL_DIFFUSE" ||
               word == "*MATERIAL_SPECULAR") {
      const Vector3C rgb = scan_vector(line);
      file_colours[word == "*MATERIAL_AMBIENT" ? 0 : word == "*MATERIAL_DIFFUSE" ? 1 : 2] =
          ColorC(rgb.x, rgb.y, rgb.z, 1.0f);
      has_file_colours = true;
    } else if (word == "*MATERIAL_SHINE") {
      material.set_shine(scan_float(line));
    } else if (word == "*MATERIAL_SHINESTRENGTH") {
      // The strength scales the specular colour already in the material, so 0.5 halves it;
      // clamping keeps values such as 1.4 from making it brighter than before.
      const float strength = std::clamp(scan_float(line), 0.0f, 1.0f);
      material.specular = material.specular * strength;
    } else if (word == "*CONTROL_MAT_AMBIENT") {
      material.set_ambient_track(read_point3_keys(true));
    } else if (word == "*CONTROL_MAT_DIFFUSE") {
      material.set_diffuse_track(read_point3_keys(true));
    } else if (word == "*CONTROL_MAT_SECULAR") {
      material.set_specular_track(read_point3_keys(true));
    } else if (word == "*CONTROL_MAT_OPACITY") {
      material.set_opacity_track(read_float_keys());
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  if (has_file_colours) {
    material.set_file_colours(file_colours[0], file_colours[1], file_colours[2]);
  }
  // The path is stored as the file gives it, while request_texture asks for the rewritten one.
  // Without a *MAP_DIFFUSE block the path is empty and is requested all the same.
  material.set_texture_path(texture_path);
  material.set_texture(request_texture(texture_path));
}

void SceneFileC::read_map(std::string& texture_path) {
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*BITMAP") {
      texture_path = quoted_text(line);
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

// Without an import interface, or when the request yields nothing, the result is null: the
// material is then kept without a texture handle and only a debug line tells of it.
FileHandleC* SceneFileC::request_texture(const std::string& path) {
  FileHandleC* handle = nullptr;
  if (import_interface_ != nullptr) {
    handle = import_interface_->request_file(texture_request_path(path).c_str(),
                                             SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER),
                                             ClassIdentifierC(0, 0));
  }
  if (handle == nullptr) {
    korv::debug_log("NO texture HANDLE!!!\n");
  }
  return handle;
}

// A camera yields two objects: a CameraC with the optics and tracks, kept in the scene's list, and
// a CameraItemC that stands for it in the node tree and points to it by index.
void SceneFileC::read_camera(SceneObjectC* group_head) {
  auto camera = std::make_unique<CameraC>();
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*NODE_NAME") {
      camera->set_name(quoted_text(line));
    } else if (word == "*NODE_PARENT") {
      camera->set_parent_name(quoted_text(line));
    } else if (word == "*NODE_TM") {
      read_camera_tm(*camera);
    } else if (word == "*CAMERA_SETTINGS") {
      read_camera_settings(*camera);
    } else if (word == "*TM_ANIMATION") {
      read_camera_animation(*camera);
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  auto item = std::make_unique<CameraItemC>();
  item->set_name(camera->get_name());
  item->set_parent_name(camera->get_parent_name());
  item->set_node_matrix(camera->get_node_matrix());
  item->set_camera_index(static_cast<std::int32_t>(scene_->cameras.size()));
  scene_->cameras.push_back(std::move(camera));
  add_to_tree(std::move(item), group_head);
}

// A transform block can belong to the camera or to its target. Which one it is comes from the
// *NODE_NAME line inside, so the values are gathered first and assigned only after the loop.
void SceneFileC::read_camera_tm(CameraC& camera) {
  NodeTransform transform;
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (transform.read(word, line)) {
      continue;
    }
    if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  if (transform.target) {
    camera.set_target_position(transform.position);
    camera.set_target_matrix(transform.matrix());
  } else {
    camera.set_position(transform.position);
    camera.set_node_matrix(transform.matrix());
  }
}

void SceneFileC::read_camera_settings(CameraC& camera) {
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*CAMERA_NEAR") {
      camera.set_near(scan_float(line));
    } else if (word == "*CAMERA_FAR") {
      camera.set_far(scan_float(line));
    } else if (word == "*CAMERA_FOV") {
      camera.set_field_of_view(scan_float(line));
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

void SceneFileC::read_camera_animation(CameraC& camera) {
  bool target = false;
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*NODE_NAME") {
      // Once seen, the target name holds for the rest of the block. The name line has to come
      // before the position keys, since it decides which track they go to.
      target = target || contains(line, ".Target");
    } else if (word == "*CONTROL_POS_TCB" || word == "*CONTROL_POS_LINEAR" ||
               word == "*CONTROL_POS_TRACK") {
      if (target) {
        camera.set_target_track(read_point3_keys(false));
      } else {
        camera.set_position_track(read_point3_keys(false));
      }
    } else if (word == "*CONTROL_FLOAT_TCB" || word == "*CONTROL_FLOAT_LINEAR" ||
               word == "*CONTROL_FLOAT_SAMPLE") {
      camera.set_roll_track(read_float_keys());
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

// Lights go into a list of their own and not into the node tree, so no parent name is read for
// them.
void SceneFileC::read_light() {
  auto light = std::make_unique<LightC>();
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*NODE_NAME") {
      light->set_name(quoted_text(line));
    } else if (word == "*NODE_TM") {
      read_light_tm(*light);
    } else if (word == "*LIGHT_SETTINGS") {
      read_light_settings(*light);
    } else if (word == "*TM_ANIMATION") {
      read_light_animation(*light);
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  scene_->lights.push_back(std::move(light));
}

void SceneFileC::read_light_tm(LightC& light) {
  Vector3C position;
  bool target = false;
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*TM_POS") {
      position = scan_vector(line);
    } else if (word == "*NODE_NAME") {
      target = contains(line, ".Target");
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  // A light keeps only its own position; a target's block is read to its end and then dropped.
  if (!target) {
    light.set_position(position);
  }
}

void SceneFileC::read_light_settings(LightC& light) {
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*LIGHT_COLOR") {
      const Vector3C colour = scan_vector(line);
      light.set_diffuse(ColorC(colour.x, colour.y, colour.z, 1.0f));
    } else if (word == "*LIGHT_INTENS") {
      light.set_intensity(scan_float(line));
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  // Done after the loop so that colour and intensity are both in place, whatever their order, when
  // the light is evaluated at time 0.
  light.bind_custom_attributes();
  light.evaluate(0, 0);
}

void SceneFileC::read_light_animation(LightC& light) {
  bool target = false;
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*NODE_NAME") {
      target = target || contains(line, ".Target");
    } else if (word == "*CONTROL_POS_TCB" || word == "*CONTROL_POS_LINEAR" ||
               word == "*CONTROL_POS_TRACK") {
      if (target) {
        // The line has opened a block, so the target's keys must be skipped here; otherwise their
        // closing brace would end this loop.
        skip_block();
      } else {
        light.set_position_track(read_point3_keys(false));
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

// Reads a geometry node, or a helper when helper is true; mesh, morph, material and wire colour
// statements take effect for geometry only. The result is null when no *NODE_NAME was met, and
// callers then add nothing. Since the name's prefix picks the class to create, the name must come
// before the other statements.
std::unique_ptr<SceneItemC> SceneFileC::read_node(bool helper) {
  std::unique_ptr<SceneItemC> item;
  last_full_name_.clear();
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*NODE_NAME" && item == nullptr) {
      const std::string_view full_name = quoted_text(line);
      last_full_name_ = full_name;
      const NodeNameParts parts = split_node_name(full_name);
      item = create_scene_item(parts.kind);
      item->set_name(parts.name);
      item->set_item_kind(parts.kind);
    } else if (item == nullptr || word == "*NODE_NAME") {
      // Statements before the node's name have no node to act on.
      if (opens_block(line)) {
        skip_block();
      } else if (word == "}") {
        closed = true;
      }
    } else if (word == "*NODE_PARENT") {
      item->set_parent_name(quoted_text(line));
    } else if (word == "*NODE_TM") {
      read_node_tm(*item);
    } else if (word == "*TM_ANIMATION") {
      read_node_animation(*item);
    } else if (helper && word == "*HELPER_CLASS") {
      const std::uint8_t number = helper_class_number(quoted_text(line));
      if (number != HELPER_NONE) {
        item->set_helper_class(number);
      }
    } else if (!helper && word == "*MESH") {
      read_mesh(*item);
    } else if (!helper && word == "*MESH_REF") {
      read_mesh_ref(*item);
    } else if (!helper && word == "*MORPH") {
      read_morph(*item);
    } else if (!helper && word == "*MATERIAL_REF") {
      const std::int32_t index = scan_int(line);
      // The materials must have been read by now; an index outside the list leaves the node's
      // material as it was.
      if (index >= 0 && static_cast<std::size_t>(index) < scene_->materials.size()) {
        item->set_material_index(index);
      }
    } else if (!helper && word == "*WIREFRAME_COLOR") {
      const Vector3C colour = scan_vector(line);
      item->set_wire_color(ColorC(colour.x, colour.y, colour.z, 1.0f));
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  if (item != nullptr) {
    // Binding waits until the whole block is read, and happens also for a node cut off by the end
    // of the text.
    item->bind_custom_attributes();
  }
  return item;
}

void SceneFileC::read_node_tm(SceneItemC& item) {
  NodeTransform transform;
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (transform.read(word, line)) {
      continue;
    }
    if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  item.set_position(transform.position);
  item.set_rotation(transform.rotation());
  item.set_scale(transform.scale);
  item.set_scale_axis(transform.axis());
  item.set_node_matrix(transform.matrix());
}

void SceneFileC::read_node_animation(SceneItemC& item) {
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*CONTROL_POS_TCB" || word == "*CONTROL_POS_LINEAR" ||
        word == "*CONTROL_POS_TRACK") {
      item.set_position_track(read_point3_keys(false));
    } else if (word == "*CONTROL_ROT_TCB" || word == "*CONTROL_ROT_LINEAR" ||
               word == "*CONTROL_ROT_TRACK") {
      item.set_rotation_track(read_rotation_keys());
    } else if (word == "*CONTROL_SCALE_TCB" || word == "*CONTROL_SCALE_LINEAR" ||
               word == "*CONTROL_SCALE_TRACK") {
      // One scale block gives two tracks: the factors, and the axes they act along.
      std::unique_ptr<Point3TrackC> scale;
      std::unique_ptr<RotationTrackC> scale_axis;
      read_scale_keys(scale, scale_axis);
      item.set_scale_track(std::move(scale));
      item.set_scale_axis_track(std::move(scale_axis));
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

// Adds a new mesh to the scene, gives the item its index and fills it. Each list is read by the
// count announced before it, so the count line has to precede its list. finish() is called at the
// closing brace, when the lists are in.
void SceneFileC::read_mesh(SceneItemC& item) {
  auto owned = std::make_unique<MeshC>();
  MeshC& mesh = *owned;
  // Index 0 is the empty mesh, so the first mesh read gets 1. The reference mesh stays valid after
  // the move below, because the vector holds pointers and the object itself does not move.
  item.set_mesh_index(static_cast<std::int32_t>(scene_->meshes.size()));
  scene_->meshes.push_back(std::move(owned));
  std::int32_t vertex_count = 0;
  std::int32_t face_count = 0;
  std::int32_t texture_vertex_count = 0;
  std::int32_t colour_count = 0;
  std::int32_t texture_face_count = 0;
  std::int32_t colour_face_count = 0;
  // Lives outside the face lambda because a face may take over its predecessor's group; the first
  // face starts from 0.
  std::uint32_t smoothing_group = 0;
  // Announced counts only size the lists' first allocation, never beyond what the
  // rest of the file could hold (every element needs a line).
  auto room_for = [this](std::int32_t count) {
    // With 1600 bytes left, an announced million gives room for 100 elements; a negative count
    // gives 0, which also keeps the cast to an unsigned type in range.
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(text_.remaining_bytes() / 16)));
  };
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*MESH_NUMVERTEX") {
      vertex_count = scan_int(line);
    } else if (word == "*MESH_NUMFACES") {
      face_count = scan_int(line);
    } else if (word == "*MESH_VERTEX_LIST") {
      mesh.reserve_vertices(room_for(vertex_count));
      if (!read_counted_list(vertex_count, [&](std::string_view element) {
            Vector3C v;
            // The element's own number is stepped over: vertices are stored in the order of their
            // lines.
            LineScanC(element).skip_word().skip_int().read_float(v.x).read_float(v.y).read_float(v.z);
            mesh.add_vertex(v);
          })) {
        return;
      }
    } else if (word == "*MESH_FACE_LIST") {
      mesh.reserve_faces(room_for(face_count));
      if (!read_counted_list(face_count, [&](std::string_view element) {
            std::int32_t a = 0;
            std::int32_t b = 0;
            std::int32_t c = 0;
            // A face line without "SG:" keeps the group of the face before it.
            std::int32_t group = static_cast<std::int32_t>(smoothing_group);
            scan_face_fields(element, a, b, c, group);
            smoothing_group = static_cast<std::uint32_t>(group);
            // Three indices in a row make one face, so face 2 has its corners at places 6 to 8 of
            // the index list.
            mesh.add_face_index(a);
            mesh.add_face_index(b);
            mesh.add_face_index(c);
            mesh.add_smoothing_group(smoothing_group);
          })) {
        return;
      }
    } else if (word == "*MESH_NUMTVERTEX") {
      texture_vertex_count = scan_int(line);
    } else if (word == "*MESH_TVERTLIST") {
      mesh.reserve_texture_vertices(room_for(texture_vertex_count));
      if (!read_counted_list(texture_vertex_count, [&](std::string_view element) {
            Vector2C uv;
            LineScanC(element).skip_word().skip_int().read_float(uv.x).read_float(uv.y);
            mesh.add_texture_vertex(uv);
          })) {
        return;
      }
    } else if (word == "*MESH_NUMCVERTEX") {
      colour_count = scan_int(line);
    } else if (word == "*MESH_CVERTLIST") {
      mesh.reserve_colours(room_for(colour_count));
      if (!read_counted_list(colour_count, [&](std::string_view element) {
            Vector3C rgb;
            LineScanC(element).skip_word().skip_int().read_float(rgb.x).read_float(rgb.y).read_float(rgb.z);
            mesh.add_colour(ColorC(rgb.x, rgb.y, rgb.z, 1.0f));
          })) {
        return;
      }
    } else if (word == "*MESH_NUMTVFACES") {
      texture_face_count = scan_int(line);
    } else if (word == "*MESH_TFACELIST") {
      mesh.reserve_texture_faces(room_for(texture_face_count));
      if (!read_counted_list(texture_face_count, [&](std::string_view element) {
            std::int32_t index[3] = {0, 0, 0};
            LineScanC(element).skip_word().skip_int().read_int(index[0]).read_int(index[1]).read_int(index[2]);
            for (std::int32_t i : index) {
              mesh.add_texture_face_index(i);
            }
          })) {
        return;
      }
    } else if (word == "*MESH_NUMCVFACES" || word == "*MESH_NUMCFACES") {
      // Some exporters write the colour face count as "*MESH_NUMCFACES".
      colour_face_count = scan_int(line);
    } else if (word == "*MESH_CFACELIST") {
      mesh.reserve_colour_faces(room_for(colour_face_count));
      if (!read_counted_list(colour_face_count, [&](std::string_view element) {
            std::int32_t index[3] = {0, 0, 0};
            LineScanC(element).skip_word().skip_int().read_int(index[0]).read_int(index[1]).read_int(index[2]);
            for (std::int32_t i : index) {
              mesh.add_colour_face_index(i);
            }
          })) {
        return;
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      mesh.finish();
      return;
    }
  }
  note_unclosed_block();
}

// Makes the item share the mesh of a node read earlier: only the index is copied, so both refer to
// one MeshC. A name that is unknown or belongs to something other than an item leaves the mesh
// index as it was.
void SceneFileC::read_mesh_ref(SceneItemC& item) {
  while (!text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*REF_TARGET") {
      const std::string_view target_name = quoted_text(line);
      const SceneObjectC* target = tree_index_.find_by_name(target_name);
      if (target != nullptr && target->get_type() == SCENE_TYPE_ITEM) {
        item.set_mesh_index(static_cast<const SceneItemC*>(target)->get_mesh_index());
      } else {
        korv::debug_log("beep: *MESH_REF target not found\n");
        add_message("line " + std::to_string(text_.line_number()) + ": *MESH_REF names \"" +
                    std::string(target_name) + "\", which is no earlier geometry node");
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      return;
    }
  }
  note_unclosed_block();
}

// Builds the morph track and the morph targets of an item. The item's mesh must be set before, as
// its vertex count says how many lines each target has.
void SceneFileC::read_morph(SceneItemC& item) {
  auto track = std::make_unique<MorphTrackC>();
  std::int32_t key_count = 0;
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*MORPH_NUMKEYS") {
      key_count = scan_int(line);
    } else if (word == "*MORPH_NUMVERTICES") {
      // Announced, but the target length is the mesh's vertex count.
    } else if (word == "*MORPH_CONTROLER") {
      if (!read_counted_list(key_count, [&](std::string_view element) {
            MorphKeyC& key = track->new_key();
            // Lists the key numbers in the order of their columns, so that word 4 goes to
            // fields[0], the tension, and word 10 to fields[6]. From word 11 on each number is a
            // weight, however many the line has.
            float* const fields[7] = {&key.tension,
                                      &key.unused_a,
                                      &key.unused_b,
                                      &key.in_weight_incoming,
                                      &key.in_weight_outgoing,
                                      &key.out_weight_incoming,
                                      &key.out_weight_outgoing};
            // Words: three skipped, the time, the seven key numbers, then the weights.
            std::size_t index = 0;
            std::size_t position = 0;
            while (position < element.size()) {
              while (position < element.size() && (element[position] == ' ' || element[position] == '\t')) {
                ++position;
              }
              const std::size_t start = position;
              while (position < element.size() && element[position] != ' ' && element[position] != '\t') {
                ++position;
              }
              if (position == start) {
                break;
              }
              const std::string_view token = element.substr(start, position - start);
              if (index == 3) {
                key.time = word_number<std::int32_t>(token);
              } else if (index >= 4 && index < 11) {
                *fields[index - 4] = word_number<float>(token);
              } else if (index >= 11) {
                key.weights.push_back(word_number<float>(token));
              }
              ++index;
            }
          })) {
        return;
      }
    } else if (word == "*MORPH_VERTEX_LIST") {
      // An index outside the list falls back to mesh 0, the empty one, whose target has no
      // vertices.
      const MeshC* mesh = item.get_mesh_index() >= 0 &&
                                  static_cast<std::size_t>(item.get_mesh_index()) < scene_->meshes.size()
                              ? scene_->meshes[static_cast<std::size_t>(item.get_mesh_index())].get()
                              : scene_->meshes.front().get();
      std::vector<Vector3C> target;
      target.reserve(static_cast<std::size_t>(mesh->get_vertex_count()));
      if (!read_counted_list(mesh->get_vertex_count(), [&](std::string_view element) {
            Vector3C v;
            LineScanC(element).skip_word().skip_int().read_float(v.x).read_float(v.y).read_float(v.z);
            target.push_back(v);
          })) {
        return;
      }
      item.get_morph_targets().push_back(std::move(target));
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  track->sort_keys();
  item.set_morph_track(std::move(track));
}

// Reads position keys, or material colour keys when material_colour is true, which only changes
// the keywords accepted. Sorting and preparing come last and in that order, when the keys are in,
// and happen also for a block cut off by the end of the text.
std::unique_ptr<Point3TrackC> SceneFileC::read_point3_keys(bool material_colour) {
  auto track = std::make_unique<Point3TrackC>();
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    const bool full_form =
        material_colour ? (word == "*CONTROL_TCB_POINT3_KEY" || word == "*CONTROL_POINT3_KEY" ||
                           word == "*CONTROL_POINT3_SAMPLE")
                        : (word == "*CONTROL_TCB_POS_KEY" || word == "*CONTROL_POS_KEY" ||
                           word == "*CONTROL_POS_SAMPLE");
    if (full_form || (material_colour && word == "KEY")) {
      Point3KeyC& key = track->new_key();
      LineScanC scan(line);
      scan.skip_word().read_int(key.time).read_float(key.value.x).read_float(key.value.y).read_float(
          key.value.z);
      if (full_form) {
        scan.read_float(key.tension)
            .read_float(key.continuity)
            .read_float(key.bias)
            .read_float(key.ease_in)
            .read_float(key.ease_out);
      }
      // A full line has nine numbers: the time, three values and five interpolation settings. A
      // single key with fewer, such as a sample with only four, makes the whole track linear.
      if (!full_form || scan.converted() < 9) {
        track->set_interpolation(TRACK_LINEAR);
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  track->sort_keys();
  track->prepare();
  return track;
}

// Works like read_point3_keys with one value per key, but takes the short "KEY" form without being
// asked, since the same reader serves material opacity and camera roll.
std::unique_ptr<FloatTrackC> SceneFileC::read_float_keys() {
  auto track = std::make_unique<FloatTrackC>();
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    const bool full_form = word == "*CONTROL_TCB_FLOAT_KEY" || word == "*CONTROL_FLOAT_KEY";
    if (full_form || word == "KEY") {
      FloatKeyC& key = track->new_key();
      LineScanC scan(line);
      scan.skip_word().read_int(key.time).read_float(key.value);
      if (full_form) {
        scan.read_float(key.tension)
            .read_float(key.continuity)
            .read_float(key.bias)
            .read_float(key.ease_in)
            .read_float(key.ease_out);
      }
      if (!full_form || scan.converted() < 7) {
        track->set_interpolation(TRACK_LINEAR);
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  track->sort_keys();
  track->prepare();
  return track;
}

std::unique_ptr<RotationTrackC> SceneFileC::read_rotation_keys() {
  auto track = std::make_unique<RotationTrackC>();
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*CONTROL_TCB_ROT_KEY" || word == "*CONTROL_ROT_KEY" ||
        word == "*CONTROL_ROT_SAMPLE") {
      RotationKeyC& key = track->new_key();
      LineScanC scan(line);
      scan.skip_word()
          .read_int(key.time)
          .read_float(key.axis.x)
          .read_float(key.axis.y)
          .read_float(key.axis.z)
          .read_float(key.angle)
          .read_float(key.tension)
          .read_float(key.continuity)
          .read_float(key.bias)
          .read_float(key.ease_in)
          .read_float(key.ease_out);
      // Ten numbers make a full key: the time, three for the axis, the angle and five settings.
      if (scan.converted() < 10) {
        track->set_interpolation(TRACK_LINEAR);
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  track->sort_keys();
  track->prepare(true);
  return track;
}

// Splits each key line into a key of the scale track and one of the scale axis track, so the two
// have the same number of keys, at the same times and with the same settings. Both arguments
// receive new tracks, which stay empty when the block has no keys.
void SceneFileC::read_scale_keys(std::unique_ptr<Point3TrackC>& scale,
                                 std::unique_ptr<RotationTrackC>& scale_axis) {
  scale = std::make_unique<Point3TrackC>();
  scale_axis = std::make_unique<RotationTrackC>();
  bool closed = false;
  while (!closed && !text_.at_end()) {
    const std::string_view line = next_line();
    const std::string_view word = first_word(line);
    if (word == "*CONTROL_TCB_SCALE_KEY" || word == "*CONTROL_SCALE_KEY" ||
        word == "*CONTROL_SCALE_SAMPLE") {
      std::int32_t time = 0;
      Vector3C factors;
      Vector3C axis;
      float angle = 0.0f;
      float tcb[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
      LineScanC scan(line);
      scan.skip_word()
          .read_int(time)
          .read_float(factors.x)
          .read_float(factors.y)
          .read_float(factors.z)
          .read_float(axis.x)
          .read_float(axis.y)
          .read_float(axis.z)
          .read_float(angle);
      for (float& value : tcb) {
        scan.read_float(value);
      }
      Point3KeyC& scale_key = scale->new_key();
      scale_key.time = time;
      scale_key.value = factors;
      RotationKeyC& axis_key = scale_axis->new_key();
      axis_key.time = time;
      axis_key.axis = axis;
      axis_key.angle = angle;
      scale_key.tension = axis_key.tension = tcb[0];
      scale_key.continuity = axis_key.continuity = tcb[1];
      scale_key.bias = axis_key.bias = tcb[2];
      scale_key.ease_in = axis_key.ease_in = tcb[3];
      scale_key.ease_out = axis_key.ease_out = tcb[4];
      // Thirteen numbers make a full key: the time, three factors, three for the axis, the angle
      // and five settings. Both tracks switch to linear together, so factors and axes are
      // interpolated in the same manner.
      if (scan.converted() < 13) {
        scale->set_interpolation(TRACK_LINEAR);
        scale_axis->set_interpolation(TRACK_LINEAR);
      }
    } else if (opens_block(line)) {
      skip_block();
    } else if (word == "}") {
      closed = true;
    }
  }
  if (!closed) {
    note_unclosed_block();
  }
  scale->sort_keys();
  scale->prepare();
  scale_axis->sort_keys();
  scale_axis->prepare(true);
}
