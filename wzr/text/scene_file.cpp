/*
 * Builds the contents of a WzrSceneC from the text of a scene file. load_file or read_text settles
 * the encoding, then read_group walks the top level and calls itself for nested groups. The read
 * methods share one cursor, reader_: each is called when its header line has matched and consumes
 * that block before control returns to the block around it. Finished objects go into scene_, where
 * later blocks refer to materials, meshes and cameras by index and to parents by name, so the
 * order of blocks in the file matters. Problems become messages of the reader, and take_scene
 * hands the result over.
 */
#include "wzr/text/scene_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "animation/files/import_interface.h"
#include "animation/math/matrix3.h"
#include "animation/math/quat.h"
#include "platform/debug_log.h"
#include "platform/file_bytes.h"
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

bool contains(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

// The line's second word as an integer. A missing or unreadable number gives 0, because the scan
// leaves its target alone when a field fails, so callers cannot tell "*MATERIAL_COUNT" from
// "*MATERIAL_COUNT 0".
std::int32_t scan_int(std::string_view line) {
  std::int32_t value = 0;
  LineScanC(line).skip_word().read_int(value);
  return value;
}

// Like scan_int, gives 0 when the second word does not convert.
float scan_float(std::string_view line) {
  float value = 0.0f;
  LineScanC(line).skip_word().read_float(value);
  return value;
}

// The three numbers after the keyword. The scan stops at the first that fails: "1 2 x" stores the
// first two and leaves v.z as the constructor of Vector3C made it.
Vector3C scan_vector(std::string_view line) {
  Vector3C v;
  LineScanC(line).skip_word().read_float(v.x).read_float(v.y).read_float(v.z);
  return v;
}

// The vector of a numbered list line ("*MESH_VERTEX 0 1.0 2.0 3.0").
Vector3C list_vector(std::string_view element) {
  // The element's number must convert but is then dropped, so it is the order of the lines, not
  // their numbers, that gives each element its place in a list.
  Vector3C v;
  LineScanC(element).skip_word().skip_int().read_float(v.x).read_float(v.y).read_float(v.z);
  return v;
}

// The numbers after the first occurrences of "A:", "B:", "C:" and "SG:" in a face line
// (each read as "%*s %d" from there), in one pass over the line's colons.
void scan_face_fields(std::string_view line, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                      std::int32_t& group) {
  // Where each label begins, with npos for one not met yet. Only the first hit counts: in "0: A: 5
  // B: 6 C: 7 AB: 1" the colon after 0 matches nothing, and "AB:" also ends in B but cannot
  // replace the corner found before it.
  std::size_t found[4] = {std::string_view::npos, std::string_view::npos, std::string_view::npos,
                          std::string_view::npos};
  // Lets the loop stop as soon as all four labels are found; a line without "SG:" is searched to
  // its end.
  int missing = 4;
  for (std::size_t colon = line.find(':'); colon != std::string_view::npos && missing > 0;
       colon = line.find(':', colon + 1)) {
    // A label needs a character before its colon, and at 0 the index colon - 1 would wrap around.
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
        // The length test keeps colon - 2 inside the line. A "G:" without the S before it leaves
        // field at -1 and is passed over.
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
  for (int i = 0; i < 4; ++i) {
    if (found[i] != std::string_view::npos) {
      // skip_word steps over the label up to the next white space, so "A: 5" stores 5. A label
      // that was not found, or has no number after it, leaves the caller's value as it was;
      // read_face_line relies on that for the smoothing group.
      LineScanC(line.substr(found[i])).skip_word().read_int(*values[i]);
    }
  }
}

// A number of a morph key line, read like the C library's atoi and atof: what does
// not convert counts as 0.
template <typename T>
T word_number(std::string_view word) {
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  const char* first = word.data();
  const char* last = word.data() + word.size();
  if (first != last && *first == '+') {
    ++first;
  }
  // from_chars leaves value untouched when nothing converts or the number is out of range, so the
  // zero set here is the result then. Text after the number is ignored: "12abc" read as an integer
  // gives 12.
  T value{};
  std::from_chars(first, last, value);
  return value;
}

}  // namespace

// Combines the parts of a node's transform into one matrix. The order of the factors matters,
// since matrix products do not commute: the scaling stands between the inverse of the scale axis
// rotation and that rotation itself, which makes it act along the turned axes. When that rotation
// is the identity the pair cancels and plain scaling is left. flip is applied equally to x, y and
// z, so 1 changes nothing and -1 mirrors all three.
Matrix3C scene_node_matrix(const Vector3C& position, const QuatC& rotation, const Vector3C& scale,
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

namespace {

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
  // The block describes a camera's or light's target, not the object itself.
  bool target = false;

  // The rotations and the matrix are computed from the fields at each call, so the lines of a
  // block may fill the fields in any order. Ask for them only once the whole block has been read.
  QuatC rotation() const { return QuatC::from_axis_angle(rotation_axis, rotation_angle); }
  QuatC axis() const { return QuatC::from_axis_angle(scale_axis, scale_axis_angle); }
  Matrix3C matrix() const { return scene_node_matrix(position, rotation(), scale, axis(), flip); }
};

// UTF-16 text as UTF-8: keywords and numbers are the same bytes as in an 8-bit file,
// and names keep their characters. A lone surrogate becomes '?'; an odd last byte is
// dropped.
std::string narrow_utf16(std::string_view bytes, bool big_endian) {
  std::string text;
  // One byte for each 16-bit unit, which is exact for plain ASCII text; other characters may make
  // the string grow beyond it.
  text.reserve(bytes.size() / 2);
  // Reads the two bytes at i and i + 1, so callers check that both exist. The casts to unsigned
  // char matter where char is signed: a byte of 0x80 or more would otherwise extend its sign into
  // the upper bits of the unit.
  auto unit_at = [&](std::size_t i) -> std::uint32_t {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (first << 8) | second : (second << 8) | first;
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t code = unit_at(i);
    if (code >= 0xD800 && code <= 0xDFFF) {
      // A pair is a unit from D800 to DBFF followed by one from DC00 to DFFF. The test of i + 3
      // comes before unit_at(i + 2), so a high surrogate at the end of the text counts as lone
      // instead of reading past the bytes.
      const bool paired = code <= 0xDBFF && i + 3 < bytes.size() && unit_at(i + 2) >= 0xDC00 &&
                          unit_at(i + 2) <= 0xDFFF;
      if (!paired) {
        text.push_back('?');
        // Only the lone unit is used up; the one after it is examined afresh, since it may be an
        // ordinary character or begin a proper pair.
        continue;
      }
      // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
      // which the last branch below writes as F0 9F 98 80. The extra step of i passes over the
      // second unit.
      code = 0x10000 + ((code - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00);
      i += 2;
    }
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      // Two bytes, with five and six bits of the code: 0xE9 becomes C3 A9.
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      // Three bytes, with four, six and six bits: 0x20AC becomes E2 82 AC. Surrogates never get
      // here, as they were paired or replaced above.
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

// The words that begin the key lines of one kind of key block. Full forms carry the
// TCB and ease numbers after the value; "KEY" lines, where a block accepts them, only
// the time and the value.
constexpr std::size_t kMaxKeyForms = 3;
struct KeyForms {
  // An empty word marks an unused place, as in kFloatKeys, and read_key_block leaves it out of the
  // statements.
  std::string_view full[kMaxKeyForms];
  bool short_form;
};
constexpr KeyForms kPositionKeys{{"*CONTROL_TCB_POS_KEY", "*CONTROL_POS_KEY", "*CONTROL_POS_SAMPLE"},
                                 false};
constexpr KeyForms kColourKeys{
    {"*CONTROL_TCB_POINT3_KEY", "*CONTROL_POINT3_KEY", "*CONTROL_POINT3_SAMPLE"}, true};
constexpr KeyForms kFloatKeys{{"*CONTROL_TCB_FLOAT_KEY", "*CONTROL_FLOAT_KEY", {}}, true};
constexpr KeyForms kRotationKeys{{"*CONTROL_TCB_ROT_KEY", "*CONTROL_ROT_KEY", "*CONTROL_ROT_SAMPLE"},
                                 false};
constexpr KeyForms kScaleKeys{
    {"*CONTROL_TCB_SCALE_KEY", "*CONTROL_SCALE_KEY", "*CONTROL_SCALE_SAMPLE"}, false};

// Tension, continuity, bias and the eases, in the order key lines give them.
template <typename Key>
void read_tcb(LineScanC& scan, Key& key) {
  // Adds up to five to scan.converted(), which callers compare with the number of fields a
  // complete key line has. If an earlier field of the line failed, these reads do nothing and the
  // key keeps the numbers it was made with.
  scan.read_float(key.tension)
      .read_float(key.continuity)
      .read_float(key.bias)
      .read_float(key.ease_in)
      .read_float(key.ease_out);
}

// Consumes one "*NODE_TM" block. A name line containing ".Target", such as "Camera01.Target", sets
// target, which callers may test only after the return because the name can stand anywhere in the
// block. Fields whose lines are absent keep the defaults of NodeTransform.
NodeTransform read_transform(BlockReaderC& reader) {
  NodeTransform tm;
  reader.read_block({
      {"*TM_POS", [&](std::string_view line) { tm.position = scan_vector(line); }},
      {"*TM_ROTAXIS", [&](std::string_view line) { tm.rotation_axis = scan_vector(line); }},
      {"*TM_ROTANGLE", [&](std::string_view line) { tm.rotation_angle = scan_float(line); }},
      {"*TM_SCALE", [&](std::string_view line) { tm.scale = scan_vector(line); }},
      {"*TM_SCALEAXIS", [&](std::string_view line) { tm.scale_axis = scan_vector(line); }},
      {"*TM_SCALEAXISANG", [&](std::string_view line) { tm.scale_axis_angle = scan_float(line); }},
      {"*TM_FLIP", [&](std::string_view line) { tm.flip = scan_float(line); }},
      {"*NODE_NAME", [&](std::string_view line) { tm.target = contains(line, ".Target"); }},
  });
  return tm;
}

// Reads a block of key lines, handing each to read_key with whether it is a full form.
template <typename ReadKey>
void read_key_block(BlockReaderC& reader, const KeyForms& forms, ReadKey&& read_key) {
  auto full = [&](std::string_view line) { read_key(line, true); };
  auto brief = [&](std::string_view line) { read_key(line, false); };
  // Room for every full form and the short one. Only the first count entries are filled, and the
  // span passed below ends there.
  BlockStatement statements[kMaxKeyForms + 1];
  std::size_t count = 0;
  for (const std::string_view word : forms.full) {
    if (!word.empty()) {
      statements[count++] = {word, full};
    }
  }
  if (forms.short_form) {
    statements[count++] = {"KEY", brief};
  }
  reader.read_block(std::span<const BlockStatement>(statements, count));
}

// Reads a block of keys of one value track: each key line gives the time, the value
// (read_value) and, in full form, the TCB numbers; a key short of any of its
// field_count numbers makes the whole track linear.
template <typename Track, typename ReadValue>
std::unique_ptr<Track> read_track(BlockReaderC& reader, const KeyForms& forms, int field_count,
                                  ReadValue&& read_value) {
  auto track = std::make_unique<Track>();
  read_key_block(reader, forms, [&](std::string_view line, bool full_form) {
    // The key is added before its line is read, so a line with unreadable numbers still leaves a
    // key in the track.
    auto& key = track->new_key();
    LineScanC scan(line);
    scan.skip_word().read_int(key.time);
    read_value(scan, key);
    if (full_form) {
      read_tcb(scan, key);
    }
    // converted() counts the time as well as the value. A position line "*CONTROL_POS_KEY 0 1 2 3"
    // converts 4 numbers of the 9 expected, so the track becomes linear; a single such line is
    // enough, and no later line turns it back.
    if (!full_form || scan.converted() < field_count) {
      track->set_interpolation(TRACK_LINEAR);
    }
  });
  // Lines may give their times in any order, so sorting waits until the whole block is in. Callers
  // run prepare on the track only after this.
  track->sort_keys();
  return track;
}

// Reads position or colour keys; material_colour picks the key words, and only the colour set also
// takes short "KEY" lines. The 9 fields of a full line are the time, three components and the five
// TCB and ease numbers.
std::unique_ptr<Point3TrackC> read_point3_keys(BlockReaderC& reader, bool material_colour) {
  auto track = read_track<Point3TrackC>(
      reader, material_colour ? kColourKeys : kPositionKeys, 9, [](LineScanC& scan, Point3KeyC& key) {
        scan.read_float(key.value.x).read_float(key.value.y).read_float(key.value.z);
      });
  track->prepare();
  return track;
}

// Reads keys of single numbers. A full line has 7 fields: the time, the value and the five TCB and
// ease numbers.
std::unique_ptr<FloatTrackC> read_float_keys(BlockReaderC& reader) {
  auto track = read_track<FloatTrackC>(reader, kFloatKeys, 7, [](LineScanC& scan, FloatKeyC& key) {
    scan.read_float(key.value);
  });
  track->prepare();
  return track;
}

// Reads rotation keys given as an axis and an angle. A full line has 10 fields: the time, three
// axis components, the angle and the five TCB and ease numbers.
std::unique_ptr<RotationTrackC> read_rotation_keys(BlockReaderC& reader) {
  auto track = read_track<RotationTrackC>(
      reader, kRotationKeys, 10, [](LineScanC& scan, RotationKeyC& key) {
        scan.read_float(key.axis.x).read_float(key.axis.y).read_float(key.axis.z).read_float(key.angle);
      });
  track->prepare(true);
  return track;
}

// A scale key line holds a key of each of two tracks: the factors, and the axis they
// apply along, with the same time and TCB numbers.
void read_scale_keys(BlockReaderC& reader, std::unique_ptr<Point3TrackC>& scale,
                     std::unique_ptr<RotationTrackC>& scale_axis) {
  scale = std::make_unique<Point3TrackC>();
  scale_axis = std::make_unique<RotationTrackC>();
  // The flag for the full form is ignored because kScaleKeys accepts no short lines.
  read_key_block(reader, kScaleKeys, [&](std::string_view line, bool) {
    // Every line adds one key to each track, even when its numbers fail, so both tracks hold the
    // same number of keys.
    Point3KeyC& scale_key = scale->new_key();
    RotationKeyC& axis_key = scale_axis->new_key();
    LineScanC scan(line);
    scan.skip_word()
        .read_int(scale_key.time)
        .read_float(scale_key.value.x)
        .read_float(scale_key.value.y)
        .read_float(scale_key.value.z)
        .read_float(axis_key.axis.x)
        .read_float(axis_key.axis.y)
        .read_float(axis_key.axis.z)
        .read_float(axis_key.angle);
    // The scan can pass over these numbers only once, so they are read into the scale key and
    // copied to the axis key below.
    read_tcb(scan, scale_key);
    axis_key.time = scale_key.time;
    axis_key.tension = scale_key.tension;
    axis_key.continuity = scale_key.continuity;
    axis_key.bias = scale_key.bias;
    axis_key.ease_in = scale_key.ease_in;
    axis_key.ease_out = scale_key.ease_out;
    // 13 is the time, three factors, three axis components, the angle and the five TCB and ease
    // numbers. Both tracks turn linear together, so the factors and their axis are interpolated in
    // the same way between two keys.
    if (scan.converted() < 13) {
      scale->set_interpolation(TRACK_LINEAR);
      scale_axis->set_interpolation(TRACK_LINEAR);
    }
  });
  scale->sort_keys();
  scale->prepare();
  scale_axis->sort_keys();
  scale_axis->prepare(true);
}

}  // namespace

// Separates a kind prefix from a node's name at the first "->". "warp->Wall" gives ITEM_KIND_WARP
// and "Wall", and the case of the prefix does not matter. An unknown prefix is cut off too, but
// the kind stays plain: "foo->Wall" gives ITEM_KIND_PLAIN and "Wall". Without an arrow the whole
// text is the name.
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

namespace {

// A class's number is its place in this list plus one: "Dummy" is 1 and "SphereGizmo" is 9.
// Reordering the names or inserting one before the end changes the numbers of others.
constexpr std::string_view kHelperClasses[] = {"Dummy",      "PointHelper", "Tape",
                                               "GridHelp",   "Protractor",  "Compass",
                                               "CylGizmo",   "BoxGyzmo",    "SphereGizmo"};

}  // namespace

// The reverse of helper_class_number. The range test comes before the subtraction, so 0 and
// numbers above 9 give an empty view instead of an index outside the list.
std::string_view helper_class_name(std::uint8_t number) {
  return number >= 1 && number <= std::size(kHelperClasses) ? kHelperClasses[number - 1]
                                                            : std::string_view();
}

// Names must match exactly, case included: "Tape" gives 3, "tape" gives HELPER_NONE.
std::uint8_t helper_class_number(std::string_view class_name) {
  const auto& kClasses = kHelperClasses;
  for (std::size_t i = 0; i < std::size(kClasses); ++i) {
    if (class_name == kClasses[i]) {
      return static_cast<std::uint8_t>(i + 1);
    }
  }
  return HELPER_NONE;
}

// Turns the path of one image of an animated texture into the path of the .atx file to request:
// "maps/fire!atx.01.tga" becomes "maps/fire.atx". Paths without "!atx." come back unchanged.
std::string texture_request_path(const std::string& bitmap_path) {
  if (bitmap_path.find("!atx.") == std::string::npos) {
    return bitmap_path;
  }
  return bitmap_path.substr(0, bitmap_path.find('!')) + ".atx";
}

SceneFileC::SceneFileC() : SceneFileC(make_wzr_module_state()) {}

// state must not be null, since reading attributes and nodes uses it without a test. The empty
// scene made here lets the read methods write to scene_ from the start.
SceneFileC::SceneFileC(WzrModuleStatePtr state)
    : state_(std::move(state)), scene_(std::make_unique<WzrSceneC>()) {}

SceneFileC::~SceneFileC() = default;

// Passes ownership of the scene to the caller and puts an empty one in its place, so scene_ is
// never left null.
std::unique_ptr<WzrSceneC> SceneFileC::take_scene() {
  auto scene = std::move(scene_);
  scene_ = std::make_unique<WzrSceneC>();
  return scene;
}

bool SceneFileC::load_file(const char* path, ImportInterfaceC* import_interface) {
  // Owns the bytes that read_text gets only as a view, so it has to live until the reading is
  // done.
  korv::FileBytesC file;
  if (!file.read(path, kSceneFileLimit)) {
    reader_.add_message(file.error());
    return false;
  }
  return read_text(file.bytes(), import_interface);
}


// False means that nothing was read into the scene: the bytes were empty or in a form that is
// refused. Trouble inside the text, such as unclosed groups or unknown types, only adds messages,
// and the result is still true.
bool SceneFileC::read_text(std::string_view bytes, ImportInterfaceC* import_interface) {
  if (bytes.empty()) {
    reader_.add_message("the file is empty");
    return false;
  }
  // Comparing with char literals gives the right answer whether char is signed or not.
  const bool little_endian_mark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool big_endian_mark = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if ((little_endian_mark || big_endian_mark) && narrowed_.empty()) {
    // The converted text is kept in a member because the reader works on a view of it. substr(2)
    // drops the byte-order mark, and the call below cannot come back here, since UTF-8 never
    // begins with FF or FE. A file holding nothing but the mark becomes empty text and is reported
    // as such.
    narrowed_ = narrow_utf16(bytes.substr(2), big_endian_mark);
    return read_text(narrowed_, import_interface);
  }
  // UTF-16 without a byte-order mark cannot be told from damaged text for sure.
  const bool utf16_text = bytes.size() >= 2 && ((bytes[0] == '*' && bytes[1] == '\0') ||
                                                (bytes[0] == '\0' && bytes[1] == '*'));
  if (little_endian_mark || big_endian_mark || utf16_text) {
    reader_.add_message("the file is UTF-16 text without a byte-order mark, or damaged; scene files "
                        "are 8-bit text");
    return false;
  }
  import_interface_ = import_interface;
  reader_.set_text(bytes);
  // The top level is read like a group without a name at nesting 0. It stops at the end of the
  // text or at a "}" that closes nothing, and the test below tells the two apart.
  read_group("", 0);
  if (!reader_.at_end()) {
    reader_.add_line_message(
        "a \"}\" outside every block ends the scene; the rest of the file is ignored");
  }
  reader_.finish_messages();
  return true;
}

// Places a finished node under its parent and takes ownership of it. The head of the current group
// is tried first, so another node of the same name elsewhere cannot take its place; otherwise the
// index is searched. It knows only nodes placed earlier, so a parent that comes later in the file
// is not found and the node gets none.
void SceneFileC::add_to_tree(std::unique_ptr<SceneObjectC> node, SceneObjectC* group_head) {
  // Refers to the object and not to the pointer, so it can still be used for the message after
  // node has been moved into the tree.
  const SceneObjectC& added = *node;
  const std::string& parent_name = added.get_parent_name();
  SceneObjectC* parent = nullptr;
  if (!parent_name.empty()) {
    // A helper that heads its own group is never its own parent.
    if (group_head != nullptr && group_head != &added && group_head->get_name() == parent_name) {
      parent = group_head;
    } else {
      parent = tree_index_.find_by_name(parent_name);
    }
  }
  if (!tree_index_.place(scene_->roots, std::move(node), parent)) {
    reader_.add_line_message("\"" + added.get_name() + "\" would nest deeper than " +
                             std::to_string(kMaxTreeDepth) + " levels and is put at the root");
  }
}

// Reads statements until the group's end. The handlers share group_head, which stays null until a
// helper with the group's own name is read; nodes before that helper can find their parent only
// through the index.
void SceneFileC::read_group(std::string_view group_name, int nesting) {
  // Taken before the statements move the cursor, so that the message about an unclosed group can
  // point to where it began.
  const std::size_t opened_at = reader_.line_number();
  SceneObjectC* group_head = nullptr;
  auto geometry = [&](std::string_view) {
    // A block that never gave a name yields null and adds nothing to the tree.
    if (std::unique_ptr<SceneItemC> item = read_node(false)) {
      add_to_tree(std::move(item), group_head);
    }
  };
  auto group = [&](std::string_view line) {
    // The top level is 0, so groups are read down to nesting 255 and one that would be 256 is
    // skipped. This bounds the recursion, whose depth the file would otherwise decide. skip_block
    // still consumes the group, so its contents are not taken for statements of this level.
    if (nesting + 1 >= kMaxGroupNesting) {
      reader_.add_line_message("groups nested too deep are left out");
      reader_.skip_block();
    } else {
      // This level owns the copy, and it lives as long as the inner read_group compares helpers
      // with it.
      const std::string name(quoted_text(line));
      read_group(name, nesting + 1);
    }
  };
  auto helper = [&](std::string_view) {
    if (std::unique_ptr<SceneItemC> item = read_node(true)) {
      // The comparison uses the name as the file has it, with any "->" prefix, which the item's
      // own name no longer carries. The head is set before add_to_tree takes the item; the raw
      // pointer stays good because only ownership moves, not the object.
      if (last_full_name_ == group_name) {
        group_head = item.get();
      }
      add_to_tree(std::move(item), group_head);
    }
  };
  const bool closed = reader_.read_statements({
      {"*3DSMAX_ASCIIEXPORT", [&](std::string_view line) { version_ = scan_int(line); }},
      {"*SCENE", [&](std::string_view) { read_scene_block(); }},
      {"*MATERIAL_LIST", [&](std::string_view) { read_material_list(); }},
      {"*CAMERAOBJECT", [&](std::string_view) { read_camera(group_head); }},
      {"*LIGHTOBJECT", [&](std::string_view) { read_light(); }},
      {"*GEOMOBJECT", geometry},
      {"*GROUP", group},
      {"*HELPEROBJECT", helper},
  });
  // At nesting 0 the end of the text is the normal end; inside a group it means that the closing
  // "}" never came.
  if (!closed && nesting > 0) {
    reader_.note_unclosed_block(opened_at);
  }
}

void SceneFileC::read_scene_block() {
  WzrSceneC& scene = *scene_;
  reader_.read_block({
      {"*SCENE_FIRSTFRAME", [&](std::string_view line) { scene.first_frame = scan_int(line); }},
      {"*SCENE_LASTFRAME", [&](std::string_view line) { scene.last_frame = scan_int(line); }},
      {"*SCENE_FRAMESPEED", [&](std::string_view line) { scene.frame_speed = scan_int(line); }},
      {"*SCENE_TICKSPERFRAME",
       [&](std::string_view line) { scene.ticks_per_frame = scan_int(line); }},
  });
}

void SceneFileC::read_material_list() {
  reader_.read_block({
      {"*MATERIAL_COUNT",
       [&](std::string_view line) {
         // The count comes from the file, so the loop also ends with the text, and a zero or
         // negative count reads nothing.
         const std::int32_t count = scan_int(line);
         // The materials follow the count directly, each beginning with its header line.
         for (std::int32_t i = 0; i < count && !reader_.at_end(); ++i) {
           // Moves onto the material's header line, which leaves the reader where it would be had
           // a statement matched that line, as read_material expects.
           reader_.next_line();
           auto material = std::make_unique<MaterialC>();
           read_material(*material);
           // Materials are kept in file order, and a node's "*MATERIAL_REF" number is an index
           // into this list.
           scene_->materials.push_back(std::move(material));
         }
       }},
  });
}

void SceneFileC::read_material(MaterialC& material) {
  std::string texture_path;
  // Ambient, diffuse, specular: kept beside the material for viewers, never drawn.
  ColorC file_colours[3];
  bool has_file_colours = false;
  // Makes the handler for one colour line. slot is captured by value because it ends with this
  // call, while the handler runs later; the colours and the flag are locals of read_material and
  // outlive the block.
  auto file_colour = [&](int slot) {
    return [&, slot](std::string_view line) {
      const Vector3C rgb = scan_vector(line);
      file_colours[slot] = ColorC(rgb.x, rgb.y, rgb.z, 1.0f);
      has_file_colours = true;
    };
  };
  reader_.read_block({
      {"*MAP_DIFFUSE", [&](std::string_view) { read_map(texture_path); }},
      {"*MATERIAL_AMBIENT", file_colour(0)},
      {"*MATERIAL_DIFFUSE", file_colour(1)},
      {"*MATERIAL_SPECULAR", file_colour(2)},
      {"*MATERIAL_SHINE", [&](std::string_view line) { material.set_shine(scan_float(line)); }},
      {"*MATERIAL_SHINESTRENGTH",
       [&](std::string_view line) {
         // Scales the specular colour the material already has; the "*MATERIAL_SPECULAR" line goes
         // only into file_colours and plays no part here. A strength of 1.5 counts as 1, a
         // negative one as 0.
         const float strength = std::clamp(scan_float(line), 0.0f, 1.0f);
         material.specular = material.specular * strength;
       }},
      {"*CONTROL_MAT_AMBIENT",
       [&](std::string_view) { material.set_ambient_track(read_point3_keys(reader_, true)); }},
      {"*CONTROL_MAT_DIFFUSE",
       [&](std::string_view) { material.set_diffuse_track(read_point3_keys(reader_, true)); }},
      {"*CONTROL_MAT_SECULAR",
       [&](std::string_view) { material.set_specular_track(read_point3_keys(reader_, true)); }},
      {"*CONTROL_MAT_OPACITY",
       [&](std::string_view) { material.set_opacity_track(read_float_keys(reader_)); }},
  });
  // One colour line is enough to pass on all three; a slot without a line keeps the default
  // colour.
  if (has_file_colours) {
    material.set_file_colours(file_colours[0], file_colours[1], file_colours[2]);
  }
  material.set_texture_path(texture_path);
  // Requested after the block, so there is one request, for the last map path read. A material
  // without a map makes it with an empty path.
  material.set_texture(request_texture(texture_path, "NO texture HANDLE!!!\n"));
}

// Reads a map block for its bitmap path. Without a "*BITMAP" line texture_path stays as it was,
// and of several lines the last one counts.
void SceneFileC::read_map(std::string& texture_path) {
  reader_.read_block({
      {"*BITMAP", [&](std::string_view line) { texture_path = quoted_text(line); }},
  });
}

// Null is an ordinary result, given when there is no import interface or the request yields no
// handle. It is only noted in the debug log, and callers store the null handle and read on.
FileHandleC* SceneFileC::request_texture(const std::string& path, const char* debug_text) {
  FileHandleC* handle = nullptr;
  if (import_interface_ != nullptr) {
    handle = import_interface_->request_file(texture_request_path(path).c_str(),
                                             SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER),
                                             ClassIdentifierC(0, 0));
  }
  if (handle == nullptr) {
    korv::debug_log(debug_text);
  }
  return handle;
}

namespace {

// Colour keys of a custom attribute ("*CONTROL_COLOR_KEY time r g b"), always linear.
std::unique_ptr<Point3TrackC> read_color_keys(BlockReaderC& reader) {
  auto track = std::make_unique<Point3TrackC>();
  track->set_interpolation(TRACK_LINEAR);
  reader.read_block({
      {"*CONTROL_COLOR_KEY",
       [&](std::string_view line) {
         Point3KeyC& key = track->new_key();
         LineScanC(line).skip_word().read_int(key.time).read_float(key.value.x).read_float(
             key.value.y).read_float(key.value.z);
       }},
  });
  track->sort_keys();
  track->prepare();
  return track;
}

}  // namespace

void SceneFileC::read_custom_attributes(SceneObjectC& object) {
  state_->attributes.warn_before_block();
  reader_.read_block({
      {"*CA_NAME",
       [&](std::string_view line) {
         // A new draft for each attribute, so nothing carries over from the one before. The
         // "*CA_NAME" line supplies the name and is also the header of the block that
         // read_attribute consumes next.
         AttributeDraftC draft;
         draft.name = quoted_text(line);
         // An attribute whose block does not close is dropped rather than built from half of its
         // lines.
         if (!read_attribute(draft)) {
           return;
         }
         // Uses the timing read so far, so a "*SCENE" block has to come before the attributes it
         // is meant to affect.
         const SceneTimingC timing{scene_->frame_speed, scene_->ticks_per_frame, scene_->first_frame};
         std::string problem;
         ParameterBaseC* parameter =
             build_attribute(draft, timing, state_->attributes.get_time_base(), problem);
         // A problem is reported but does not keep the attribute out: the parameter that was
         // returned is added either way.
         if (!problem.empty()) {
           reader_.add_line_message(problem);
         }
         object.add_custom_attribute(parameter);
       }},
  });
}

// Collects one attribute's lines in draft without building anything, so type, value and keys may
// come in any order. Returns whether the block was closed.
bool SceneFileC::read_attribute(AttributeDraftC& draft) {
  // Makes the handler for one kind of float keys. A draft holds either a float or a colour track:
  // each handler clears the other, so the last key block of the attribute decides.
  auto float_keys = [&](AttributeKeysC kind) {
    return [&, kind](std::string_view) {
      draft.keys = kind;
      draft.float_track = read_float_keys(reader_);
      draft.color_track.reset();
    };
  };
  const auto tcb = float_keys(AttributeKeysC::float_tcb);
  const auto linear = float_keys(AttributeKeysC::float_linear);
  const auto sample = float_keys(AttributeKeysC::float_sample);
  return reader_.read_block({
      {"*CA_TYPE",
       [&](std::string_view line) {
         const std::string_view text = quoted_text(line);
         if (!attribute_type_from_text(text, draft.type)) {
           reader_.add_line_message("custom attribute \"" + draft.name + "\" has the unknown type \"" +
                                    std::string(text) + "\"; its type stays as it was");
         }
       }},
      {"*NODE_NAME", [](std::string_view) {}},
      {"*MAP_DIFFUSE",
       [&](std::string_view) {
         std::string path;
         read_map(path);
         draft.file = request_texture(path, "NO file HANDLE!!!\n");
       }},
      {"*CA_VALUE", [&](std::string_view line) { draft.value = scan_float(line); }},
      {"*CA_COLOR_VALUE",
       [&](std::string_view line) {
         const Vector3C rgb = scan_vector(line);
         draft.color = ColorC(rgb.x, rgb.y, rgb.z, 1.0f);
       }},
      {"*CA_VALUE_NAMES",
       [&](std::string_view line) {
         for (std::string& name : attribute_value_names(line)) {
           // Names are appended, so several "*CA_VALUE_NAMES" lines add up to one list.
           draft.value_names.push_back(std::move(name));
         }
       }},
      {"*CONTROL_COLOR_LINEAR",
       [&](std::string_view) {
         draft.keys = AttributeKeysC::color_linear;
         draft.color_track = read_color_keys(reader_);
         draft.float_track.reset();
       }},
      {"*CONTROL_FLOAT_TCB", tcb},
      {"*CONTROL_FLOAT_LINEAR", linear},
      {"*CONTROL_FLOAT_SAMPLE", sample},
  });
}

// Reads a camera into two objects: a CameraC with the optics and tracks in scene_->cameras, and a
// CameraItemC in the tree that refers to it by index. The item is made after the block because
// name, parent and matrix are known only then.
void SceneFileC::read_camera(SceneObjectC* group_head) {
  auto camera = std::make_unique<CameraC>();
  auto transform = [&](std::string_view) {
    const NodeTransform tm = read_transform(reader_);
    // A camera with a target has two "*NODE_TM" blocks, and the name inside each tells which of
    // the two it places.
    if (tm.target) {
      camera->set_target_position(tm.position);
      camera->set_target_matrix(tm.matrix());
    } else {
      camera->set_position(tm.position);
      camera->set_node_matrix(tm.matrix());
    }
  };
  reader_.read_block({
      {"*NODE_NAME", [&](std::string_view line) { camera->set_name(quoted_text(line)); }},
      {"*NODE_PARENT", [&](std::string_view line) { camera->set_parent_name(quoted_text(line)); }},
      {"*NODE_TM", transform},
      {"*CAMERA_SETTINGS", [&](std::string_view) { read_camera_settings(*camera); }},
      {"*CUSTOM_ATTRIBUTES", [&](std::string_view) { read_custom_attributes(*camera); }},
      {"*TM_ANIMATION", [&](std::string_view) { read_camera_animation(*camera); }},
  });
  auto item = std::make_unique<CameraItemC>();
  item->set_name(camera->get_name());
  item->set_parent_name(camera->get_parent_name());
  item->set_node_matrix(camera->get_node_matrix());
  // The size before push_back is the index the camera is about to get: after two cameras the third
  // gets 2.
  item->set_camera_index(static_cast<std::int32_t>(scene_->cameras.size()));
  scene_->cameras.push_back(std::move(camera));
  add_to_tree(std::move(item), group_head);
}

void SceneFileC::read_camera_settings(CameraC& camera) {
  reader_.read_block({
      {"*CAMERA_NEAR", [&](std::string_view line) { camera.set_near(scan_float(line)); }},
      {"*CAMERA_FAR", [&](std::string_view line) { camera.set_far(scan_float(line)); }},
      {"*CAMERA_FOV", [&](std::string_view line) { camera.set_field_of_view(scan_float(line)); }},
  });
}

void SceneFileC::read_camera_animation(CameraC& camera) {
  bool target = false;
  // Once a ".Target" name has been seen, later names do not clear the flag. The tracks below go by
  // it as they are read, so the name has to come before them.
  auto name = [&](std::string_view line) { target = target || contains(line, ".Target"); };
  auto position = [&](std::string_view) {
    if (target) {
      camera.set_target_track(read_point3_keys(reader_, false));
    } else {
      camera.set_position_track(read_point3_keys(reader_, false));
    }
  };
  auto roll = [&](std::string_view) { camera.set_roll_track(read_float_keys(reader_)); };
  auto rotation = [&](std::string_view) {
    if (target) {
      // A target's rotation is not kept, but its block must still be consumed so that its key
      // lines are not read as statements of this one.
      reader_.skip_block();
    } else {
      camera.set_rotation_track(read_rotation_keys(reader_));
    }
  };
  reader_.read_block({
      {"*NODE_NAME", name},
      {"*CONTROL_POS_TCB", position},
      {"*CONTROL_POS_LINEAR", position},
      {"*CONTROL_POS_TRACK", position},
      {"*CONTROL_FLOAT_TCB", roll},
      {"*CONTROL_FLOAT_LINEAR", roll},
      {"*CONTROL_FLOAT_SAMPLE", roll},
      {"*CONTROL_ROT_TCB", rotation},
      {"*CONTROL_ROT_LINEAR", rotation},
      {"*CONTROL_ROT_TRACK", rotation},
  });
}

// Reads a light into scene_->lights. Lights get no item in the tree, so their parent is not read,
// and of the transform only the light's own position is kept, not the target's.
void SceneFileC::read_light() {
  auto light = std::make_unique<LightC>();
  auto transform = [&](std::string_view) {
    const NodeTransform tm = read_transform(reader_);
    if (!tm.target) {
      light->set_position(tm.position);
    }
  };
  reader_.read_block({
      {"*NODE_NAME", [&](std::string_view line) { light->set_name(quoted_text(line)); }},
      {"*NODE_TM", transform},
      {"*LIGHT_SETTINGS", [&](std::string_view) { read_light_settings(*light); }},
      {"*TM_ANIMATION", [&](std::string_view) { read_light_animation(*light); }},
  });
  scene_->lights.push_back(std::move(light));
}

void SceneFileC::read_light_settings(LightC& light) {
  reader_.read_block({
      {"*LIGHT_COLOR",
       [&](std::string_view line) {
         const Vector3C colour = scan_vector(line);
         light.set_diffuse(ColorC(colour.x, colour.y, colour.z, 1.0f));
       }},
      {"*LIGHT_INTENS", [&](std::string_view line) { light.set_intensity(scan_float(line)); }},
      {"*CUSTOM_ATTRIBUTES", [&](std::string_view) { read_custom_attributes(light); }},
  });
  // Both calls wait for the end of the block, since custom attributes may follow the colour and
  // intensity lines. Binding comes before the first evaluation.
  light.bind_custom_attributes();
  light.evaluate(0, 0);
}

void SceneFileC::read_light_animation(LightC& light) {
  bool target = false;
  auto name = [&](std::string_view line) { target = target || contains(line, ".Target"); };
  auto position = [&](std::string_view) {
    // The target's position keys are passed over; storing them would replace the light's own
    // track.
    if (target) {
      reader_.skip_block();
    } else {
      light.set_position_track(read_point3_keys(reader_, false));
    }
  };
  reader_.read_block({
      {"*NODE_NAME", name},
      {"*CONTROL_POS_TCB", position},
      {"*CONTROL_POS_LINEAR", position},
      {"*CONTROL_POS_TRACK", position},
  });
}

// Reads a geometry node, or a helper when helper is true, and returns null if the block has no
// name. The handlers return whether they took the line. They capture item by reference, because it
// is still null when they are made and is filled by the name line.
std::unique_ptr<SceneItemC> SceneFileC::read_node(bool helper) {
  std::unique_ptr<SceneItemC> item;
  last_full_name_.clear();
  // Statements before the node's name have no node to act on, and a second name is
  // no statement: those lines go on as lines no keyword matched.
  auto name = [&](std::string_view line) {
    if (item != nullptr) {
      return false;
    }
    const std::string_view full_name = quoted_text(line);
    last_full_name_ = full_name;
    const NodeNameParts parts = split_node_name(full_name);
    // The prefix of the name decides what kind of item is made, which is why no other statement
    // can be stored before the name.
    item = create_scene_item(parts.kind, state_->random);
    item->set_name(parts.name);
    item->set_item_kind(parts.kind);
    return true;
  };
  // A statement of every node, or only of helpers or of geometry.
  enum class Of { kAll, kHelper, kGeometry };
  // Wraps a statement body with the tests for an existing item and the right sort of node, so the
  // bodies below can use item without checking it. who and read are captured by value because they
  // end with this call.
  auto of = [&](Of who, auto read) {
    return [&, who, read](std::string_view line) {
      if (item == nullptr || (who == Of::kHelper && !helper) || (who == Of::kGeometry && helper)) {
        return false;
      }
      read(line);
      return true;
    };
  };
  const auto parent = of(Of::kAll, [&](std::string_view line) {
    item->set_parent_name(quoted_text(line));
  });
  const auto transform = of(Of::kAll, [&](std::string_view) {
    const NodeTransform tm = read_transform(reader_);
    item->set_position(tm.position);
    item->set_rotation(tm.rotation());
    item->set_scale(tm.scale);
    item->set_scale_axis(tm.axis());
    item->set_node_matrix(tm.matrix());
  });
  const auto animation = of(Of::kAll, [&](std::string_view) { read_node_animation(*item); });
  const auto attributes = of(Of::kAll, [&](std::string_view) { read_custom_attributes(*item); });
  const auto helper_class = of(Of::kHelper, [&](std::string_view line) {
    const std::uint8_t number = helper_class_number(quoted_text(line));
    if (number != HELPER_NONE) {
      item->set_helper_class(number);
    }
  });
  const auto mesh = of(Of::kGeometry, [&](std::string_view) { read_mesh(*item); });
  const auto mesh_ref = of(Of::kGeometry, [&](std::string_view) { read_mesh_ref(*item); });
  const auto morph = of(Of::kGeometry, [&](std::string_view) { read_morph(*item); });
  const auto material = of(Of::kGeometry, [&](std::string_view line) {
    const std::int32_t index = scan_int(line);
    // Checked against the materials read so far, so the material list has to come before the
    // nodes. With three materials 0 to 2 are accepted, and any other index leaves the item's
    // setting alone.
    if (index >= 0 && static_cast<std::size_t>(index) < scene_->materials.size()) {
      item->set_material_index(index);
    }
  });
  const auto wire_colour = of(Of::kGeometry, [&](std::string_view line) {
    const Vector3C colour = scan_vector(line);
    item->set_wire_color(ColorC(colour.x, colour.y, colour.z, 1.0f));
  });
  reader_.read_block({
      {"*NODE_NAME", name},
      {"*NODE_PARENT", parent},
      {"*NODE_TM", transform},
      {"*TM_ANIMATION", animation},
      {"*HELPER_CLASS", helper_class},
      {"*MESH", mesh},
      {"*MESH_REF", mesh_ref},
      {"*MORPH", morph},
      {"*MATERIAL_REF", material},
      {"*WIREFRAME_COLOR", wire_colour},
      {"*CUSTOM_ATTRIBUTES", attributes},
  });
  if (item != nullptr) {
    item->bind_custom_attributes();
  }
  return item;
}

// The words for one kind of track share a handler: what makes a track linear is the form of its
// key lines, not the name of its block.
void SceneFileC::read_node_animation(SceneItemC& item) {
  auto position = [&](std::string_view) { item.set_position_track(read_point3_keys(reader_, false)); };
  auto rotation = [&](std::string_view) { item.set_rotation_track(read_rotation_keys(reader_)); };
  auto scale = [&](std::string_view) {
    std::unique_ptr<Point3TrackC> factors;
    std::unique_ptr<RotationTrackC> axis;
    read_scale_keys(reader_, factors, axis);
    item.set_scale_track(std::move(factors));
    item.set_scale_axis_track(std::move(axis));
  };
  reader_.read_block({
      {"*CONTROL_POS_TCB", position},
      {"*CONTROL_POS_LINEAR", position},
      {"*CONTROL_POS_TRACK", position},
      {"*CONTROL_ROT_TCB", rotation},
      {"*CONTROL_ROT_LINEAR", rotation},
      {"*CONTROL_ROT_TRACK", rotation},
      {"*CONTROL_SCALE_TCB", scale},
      {"*CONTROL_SCALE_LINEAR", scale},
      {"*CONTROL_SCALE_TRACK", scale},
  });
}

namespace {

// The element lines of a mesh's lists, one reader per list.

// "*MESH_FACE i: A: a B: b C: c ... SG: g": a line without "SG:" keeps
// the group of the face before it, which smoothing_group carries from line to line.
void read_face_line(MeshC& mesh, std::string_view element, std::uint32_t& smoothing_group) {
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  // Starting from the group of the face before means that a line without "SG:" hands it on
  // unchanged: faces with "SG: 4", nothing and "SG: 1" get 4, 4 and 1.
  std::int32_t group = static_cast<std::int32_t>(smoothing_group);
  scan_face_fields(element, a, b, c, group);
  smoothing_group = static_cast<std::uint32_t>(group);
  mesh.add_face_index(a);
  mesh.add_face_index(b);
  mesh.add_face_index(c);
  // One group for every three indices keeps the two lists in step, even when a corner was missing
  // and counts as 0.
  mesh.add_smoothing_group(smoothing_group);
}

// "*MESH_TVERT i u v" (a third number is ignored).
Vector2C texture_vertex_of(std::string_view element) {
  Vector2C uv;
  LineScanC(element).skip_word().skip_int().read_float(uv.x).read_float(uv.y);
  return uv;
}

// "*MESH_VERTCOL i r g b".
ColorC colour_of(std::string_view element) {
  const Vector3C rgb = list_vector(element);
  return ColorC(rgb.x, rgb.y, rgb.z, 1.0f);
}

// A triple of indices ("*MESH_TFACE 0 1 2 3"), each handed to add.
template <typename Add>
void read_index_triple(std::string_view element, Add&& add) {
  // Indices that do not convert stay 0 and are still added, so every line gives exactly three and
  // later faces keep their places.
  std::int32_t index[3] = {0, 0, 0};
  LineScanC(element).skip_word().skip_int().read_int(index[0]).read_int(index[1]).read_int(
      index[2]);
  for (std::int32_t i : index) {
    add(i);
  }
}

}  // namespace

void SceneFileC::read_mesh(SceneItemC& item) {
  auto owned = std::make_unique<MeshC>();
  // Stays valid after the move below, since the list takes over the pointer and the mesh itself
  // does not move.
  MeshC& mesh = *owned;
  // The size before push_back is the new mesh's index. The mesh joins the scene before its lines
  // are read, so the index is good even if the block is cut short.
  item.set_mesh_index(static_cast<std::int32_t>(scene_->meshes.size()));
  scene_->meshes.push_back(std::move(owned));
  std::int32_t vertex_count = 0;
  std::int32_t face_count = 0;
  std::int32_t texture_vertex_count = 0;
  std::int32_t colour_count = 0;
  std::int32_t texture_face_count = 0;
  std::int32_t colour_face_count = 0;
  std::uint32_t smoothing_group = 0;
  // Announced counts only size the lists' first allocation, never beyond what the
  // rest of the file could hold (every element needs a line).
  auto room_for = [this](std::int32_t count) {
    // At least 16 bytes are reckoned for each element: with 1600 bytes left, an announced million
    // reserves room for 100, and a negative count for none. The lists can still grow as lines are
    // read.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(
        count, 0, static_cast<std::int64_t>(reader_.remaining_bytes() / 16)));
  };
  auto count_of = [](std::int32_t& count) {
    return [&count](std::string_view line) { count = scan_int(line); };
  };
  // A list of count lines, each handed to element; the text ends inside a list that
  // falls short.
  auto list = [&](std::int32_t& count, auto reserve, auto element) {
    // count is captured by reference because it is still 0 when the handler is made; its value is
    // taken when the list's header is met. The count line must therefore come before its list.
    // reserve and element are copied, as they end with this call.
    return [&, reserve, element](std::string_view) {
      reserve(room_for(count));
      reader_.read_counted_list(count, element);
    };
  };
  const auto vertices =
      list(vertex_count, [&](std::size_t n) { mesh.reserve_vertices(n); },
           [&](std::string_view element) { mesh.add_vertex(list_vector(element)); });
  const auto faces = list(
      face_count, [&](std::size_t n) { mesh.reserve_faces(n); },
      [&](std::string_view element) { read_face_line(mesh, element, smoothing_group); });
  const auto texture_vertices = list(
      texture_vertex_count, [&](std::size_t n) { mesh.reserve_texture_vertices(n); },
      [&](std::string_view element) { mesh.add_texture_vertex(texture_vertex_of(element)); });
  const auto colours =
      list(colour_count, [&](std::size_t n) { mesh.reserve_colours(n); },
           [&](std::string_view element) { mesh.add_colour(colour_of(element)); });
  const auto texture_faces = list(
      texture_face_count, [&](std::size_t n) { mesh.reserve_texture_faces(n); },
      [&](std::string_view element) {
        read_index_triple(element, [&](std::int32_t i) { mesh.add_texture_face_index(i); });
      });
  const auto colour_faces = list(
      colour_face_count, [&](std::size_t n) { mesh.reserve_colour_faces(n); },
      [&](std::string_view element) {
        read_index_triple(element, [&](std::int32_t i) { mesh.add_colour_face_index(i); });
      });
  const bool closed = reader_.read_block({
      {"*MESH_NUMVERTEX", count_of(vertex_count)},
      {"*MESH_NUMFACES", count_of(face_count)},
      {"*MESH_VERTEX_LIST", vertices},
      {"*MESH_FACE_LIST", faces},
      {"*MESH_NUMTVERTEX", count_of(texture_vertex_count)},
      {"*MESH_TVERTLIST", texture_vertices},
      {"*MESH_NUMCVERTEX", count_of(colour_count)},
      {"*MESH_CVERTLIST", colours},
      {"*MESH_NUMTVFACES", count_of(texture_face_count)},
      {"*MESH_TFACELIST", texture_faces},
      {"*MESH_NUMCVFACES", count_of(colour_face_count)},
      // Some exporters write the colour face count as "*MESH_NUMCFACES".
      {"*MESH_NUMCFACES", count_of(colour_face_count)},
      {"*MESH_CFACELIST", colour_faces},
  });
  // A mesh whose block does not close stays in the scene without being finished.
  if (closed) {
    mesh.finish();
  }
}

void SceneFileC::read_mesh_ref(SceneItemC& item) {
  reader_.read_block({
      {"*REF_TARGET",
       [&](std::string_view line) {
         const std::string_view target_name = quoted_text(line);
         // Only nodes already placed in the tree are found, so a reference can point backwards in
         // the file but not forwards.
         const SceneObjectC* target = tree_index_.find_by_name(target_name);
         // The index may hold other kinds of objects, and the cast below is valid only after this
         // test of the type. The two items then share one mesh through the same index; no mesh is
         // copied.
         if (target != nullptr && target->get_type() == SCENE_TYPE_ITEM) {
           item.set_mesh_index(static_cast<const SceneItemC*>(target)->get_mesh_index());
         } else {
           korv::debug_log("beep: *MESH_REF target not found\n");
           reader_.add_line_message("*MESH_REF names \"" + std::string(target_name) +
                                    "\", which is no earlier geometry node");
         }
       }},
  });
}

void SceneFileC::read_morph(SceneItemC& item) {
  auto track = std::make_unique<MorphTrackC>();
  std::int32_t key_count = 0;
  // A list cut short by the end of the text leaves the node without a morph track.
  bool lists_complete = true;
  auto morph_key = [&](std::string_view element) {
    MorphKeyC& key = track->new_key();
    // In the order of the words on the line: word 4, counted from 0, is the tension and word 10
    // the last weight factor.
    float* const fields[7] = {&key.tension,
                              &key.unused_a,
                              &key.unused_b,
                              &key.in_weight_incoming,
                              &key.in_weight_outgoing,
                              &key.out_weight_incoming,
                              &key.out_weight_outgoing};
    // Words: three skipped, the time, the seven key numbers, then the weights.
    std::size_t index = 0;
    // Splits the line at blanks and tabs. Words are counted from 0: 0 to 2 are skipped, 3 is the
    // time, 4 to 10 fill fields, and the rest are weights, so a line of 14 words gives three
    // weights.
    std::size_t position = 0;
    while (position < element.size()) {
      while (position < element.size() && (element[position] == ' ' || element[position] == '\t')) {
        ++position;
      }
      const std::size_t start = position;
      while (position < element.size() && element[position] != ' ' && element[position] != '\t') {
        ++position;
      }
      // Only blanks were left at the end of the line; without this an empty word would be stored
      // as a weight of 0.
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
  };
  auto vertex_list = [&](std::string_view) {
    const MeshC* mesh = item.get_mesh_index() >= 0 &&
                                static_cast<std::size_t>(item.get_mesh_index()) < scene_->meshes.size()
                            ? scene_->meshes[static_cast<std::size_t>(item.get_mesh_index())].get()
                            : scene_->meshes.front().get();
    std::vector<Vector3C> target;
    target.reserve(static_cast<std::size_t>(mesh->get_vertex_count()));
    // The mesh decides how many lines are read, so "*MESH" or "*MESH_REF" has to come before
    // "*MORPH" in the node. A target is stored only when all its lines were there, which keeps its
    // length equal to the vertex count.
    if (!reader_.read_counted_list(mesh->get_vertex_count(), [&](std::string_view element) {
          target.push_back(list_vector(element));
        })) {
      lists_complete = false;
      return;
    }
    item.get_morph_targets().push_back(std::move(target));
  };
  reader_.read_block({
      {"*MORPH_NUMKEYS", [&](std::string_view line) { key_count = scan_int(line); }},
      // Announced, but the target length is the mesh's vertex count.
      {"*MORPH_NUMVERTICES", [](std::string_view) {}},
      {"*MORPH_CONTROLER",
       [&](std::string_view) {
         // Uses the count read so far, so "*MORPH_NUMKEYS" has to come first; without it the count
         // is 0.
         if (!reader_.read_counted_list(key_count, morph_key)) {
           lists_complete = false;
         }
       }},
      {"*MORPH_VERTEX_LIST", vertex_list},
  });
  if (!lists_complete) {
    return;
  }
  // Keys are sorted by the track once all are in, before the item takes ownership of it.
  track->sort_keys();
  item.set_morph_track(std::move(track));
}
