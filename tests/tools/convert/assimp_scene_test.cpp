// Reading scene files of outside formats into the scene model: real files of Debian's
// assimp test models (skipped when the package is absent) and small glTF files made
// here whose keys interpolate in each of glTF's three ways.
#include "tools/convert/assimp_scene.h"

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "animation/math/matrix3.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"

namespace {

namespace fs = std::filesystem;

// Debian's assimp-testmodels package installs its files here. Every path in the model tests is
// relative to this folder, so on a system that keeps the package elsewhere those tests skip
// instead of failing.
const fs::path kModels = "/usr/share/assimp/models";

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would go on to open files that are not
// there. It has to be the first statement of a test that uses kModels.
#define SKIP_WITHOUT_MODELS()                                                 \
  if (!fs::is_directory(kModels)) {                                           \
    GTEST_SKIP() << "assimp-testmodels is not installed (" << kModels << ")"; \
  }

// Gives a test an empty folder of its own, under TEST_TMPDIR when the test runner sets it and
// under /tmp otherwise. The name must differ from test to test, since the folder is wiped here and
// two tests sharing a name could delete each other's files when run side by side.
fs::path temp_folder(const std::string& name) {
  const char* base = std::getenv("TEST_TMPDIR");
  fs::path folder = fs::path(base != nullptr ? base : "/tmp") / ("assimp_scene_" + name);
  // What an earlier run left is removed first, so a stale file cannot stand in for one this run
  // failed to write.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// All that one reading gives, kept together so a test can look at the scene, the warnings and
// pictures in result, and the error text. The scene is owned here: the node, mesh and light
// pointers the tests take from it are good only while this object lives.
struct ReadC {
  std::unique_ptr<WzrSceneC> scene;
  OutsideReadResultC result;
  std::string error;
};

// Reads one file with the tests' common options. An animation left empty means the file's first
// one, as the choosing test below checks. Failure shows as a null scene with the reason in error,
// so callers assert on the scene before touching anything in it.
ReadC read(const fs::path& path, const std::string& animation = "") {
  ReadC r;
  OutsideReadOptionsC options;
  options.animation = animation;
  r.scene = read_assimp_scene(path.string(), options, r.result, r.error);
  return r;
}

// Null both when no node has the name and when the node found is of another kind, such as a camera
// item. The type is checked before the cast, because static_cast itself would accept the wrong
// kind unnoticed.
SceneItemC* find_item(const WzrSceneC& scene, const std::string& name) {
  SceneObjectC* node = find_node_by_name(scene.roots, name);
  return node != nullptr && node->get_type() == SCENE_TYPE_ITEM ? static_cast<SceneItemC*>(node)
                                                                : nullptr;
}

// Looks for a part of a warning and not its whole text, so the wording around that part may change
// without breaking the tests.
bool has_warning(const OutsideReadResultC& result, const std::string& part) {
  for (const std::string& w : result.warnings) {
    if (w.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Drawing transforms composed as the player composes them (row vectors, the node's own
// transform first), with every node evaluated at tick.
struct BoundsC {
  // The box starts inside out, min huge and max hugely negative, so the first point added sets
  // both corners. A box with points still 0 holds no geometry and its corners mean nothing.
  Vector3C min{1e30f, 1e30f, 1e30f};
  Vector3C max{-1e30f, -1e30f, -1e30f};
  int points = 0;
};

// Walks the tree depth first, handing each item's world matrix down as its children's parent, and
// widens bounds by every vertex on the way. It changes the scene: each item visited is left
// evaluated at tick.
void add_bounds(const WzrSceneC& scene, const SceneObjectList& nodes, const Matrix3C& parent,
                std::int32_t tick, BoundsC& bounds) {
  for (const auto& node : nodes) {
    if (node->get_type() != SCENE_TYPE_ITEM) {
      // A node of another kind is passed over together with everything below it, so items hanging
      // under one add nothing to the box.
      continue;
    }
    auto* item = static_cast<SceneItemC*>(node.get());
    // The getters below return what the last evaluate worked out, so this call has to come before
    // them.
    item->evaluate(tick, 0);
    Matrix3C s;
    s.set_scale(item->get_scale());
    Matrix3C r;
    r.set_rot(item->get_rotation());
    Matrix3C t;
    t.set_trans(item->get_position());
    // With row vectors the leftmost matrix acts first: scale, then turn, then move, then the
    // parent's whole transform. Another order would, for example, scale or turn the node's own
    // position.
    const Matrix3C world = s * r * t * parent;
    // The mesh index counts into the scene's own list; at() throws on an index outside it, so a
    // wrong index fails the test where plain indexing would read stray memory.
    const MeshC& mesh = *scene.meshes.at(static_cast<std::size_t>(item->get_mesh_index()));
    for (std::int32_t v = 0; v < mesh.get_vertex_count(); ++v) {
      const Vector3C p = mesh.get_vertex(v) * world;
      bounds.min = {std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y),
                    std::min(bounds.min.z, p.z)};
      bounds.max = {std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y),
                    std::max(bounds.max.z, p.z)};
      ++bounds.points;
    }
    // The children get world, not parent, so each level adds its own transform to all those above
    // it.
    add_bounds(scene, item->get_children(), world, tick, bounds);
  }
}

// Starts the walk at the roots with an identity parent, which makes the roots' own transforms
// place the whole scene. The default tick 0 gives an animated scene as it stands at its first
// moment.
BoundsC world_bounds(const WzrSceneC& scene, std::int32_t tick = 0) {
  BoundsC bounds;
  Matrix3C identity;
  identity.set_identity();
  add_bounds(scene, scene.roots, identity, tick, bounds);
  return bounds;
}

// Compares coordinate by coordinate, so a failure names the axis that is off. It uses EXPECT and
// not ASSERT: a miss is recorded and the loops that call it go on to their next key, frame or
// vertex.
void expect_near(const Vector3C& actual, const Vector3C& expected, float tolerance,
                 const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The rotation a scene-model quaternion gives a row vector.
Vector3C turn(const QuatC& q, const Vector3C& v) {
  Matrix3C m;
  m.set_rot(q);
  return v * m;
}

// ---- small glTF files made here ----

std::string base64(const std::string& bytes) {
  // The alphabet in the order of the values 0 to 63, so a six-bit group is itself the index of its
  // digit.
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes are packed into 24 bits and cut into four groups of six: "Man" becomes "TWFu".
    // The casts to unsigned char matter, since a byte above 127 in a signed char would be widened
    // with ones and spoil the bits above it.
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out +=
        {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
  }
  // One byte left over gives two digits and two '=' signs: "M" is 77, whose groups are 19 and 16,
  // so "TQ==". Two left over give three digits and one '='. When the length is a multiple of three
  // neither branch runs, and empty input gives empty text.
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kDigits[(n >> 18) & 63], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
  }
  return out;
}

// Keys at 0, 0.5 and 1 second: the parent moves, the child turns about the file's Y
// axis, each with the sampler interpolation given ("LINEAR", "STEP", "CUBICSPLINE").
// The triangle is two units tall along the file's Y (up) axis.
struct AnimatedFileC {
  // The times fall on whole frames and ticks at 30 frames and 4800 ticks a second: ticks 0, 2400
  // and 4800, frames 0, 15 and 30. The tests write those ticks out, so a change here must be
  // carried into them.
  std::vector<float> times{0.0f, 0.5f, 1.0f};
  // The first position repeats the translation that make_gltf writes on the Parent node, so the
  // parent stands at (1, 2, 3) at time 0 whether or not an animation moves it.
  std::vector<Vector3C> positions{{1.0f, 2.0f, 3.0f}, {3.0f, 2.0f, 3.0f}, {3.0f, 6.0f, 3.0f}};
  std::vector<float> angles{0.0f, 1.0f, 2.5f};  // radians about Y
  // Cubic splines: every key's in and out tangents (per second).
  std::vector<Vector3C> in_tangents{{0, 0, 0}, {4, 0, 0}, {0, 8, 0}};
  // The tangents bend the path away from the straight line: the first key leaves at 6 units a
  // second along X, while going straight from 1 to 3 in half a second would be 4. The in tangent
  // of the first key and the out tangent of the last have no segment to act on.
  std::vector<Vector3C> out_tangents{{6, 0, 0}, {-2, 4, 0}, {0, 0, 0}};
};

// Builds a whole glTF file as text: the binary data is put together first, its section offsets are
// noted on the way, and the JSON then describes those sections and carries the bytes as a base64
// data URI. The order of the sections must match the order of the buffer views: triangle, times,
// moves, turns.
std::string make_gltf(const AnimatedFileC& file, const std::string& interpolation) {
  const bool cubic = interpolation == "CUBICSPLINE";
  std::string bytes;
  // Appends the four bytes of a float as they lie in memory. glTF buffers are little-endian, so
  // this expects a little-endian machine.
  auto put = [&](float f) { bytes.append(reinterpret_cast<const char*>(&f), 4); };
  for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f}) {
    put(f);
  }
  // Each section's start is the number of bytes written before it. For linear or step keys the
  // triangle takes 36 bytes, the times start at 36, the moves at 48 and the turns at 84, and the
  // buffer ends at 132; with cubic splines the turns start at 156 and the end is 300.
  const std::size_t times_at = bytes.size();
  for (float t : file.times) {
    put(t);
  }
  const std::size_t moves_at = bytes.size();
  for (std::size_t k = 0; k < 3; ++k) {
    // glTF's cubic splines store three values for each key in a fixed order: in tangent, value,
    // out tangent. The other two ways store the value alone.
    if (cubic) {
      put(file.in_tangents[k].x), put(file.in_tangents[k].y), put(file.in_tangents[k].z);
    }
    put(file.positions[k].x), put(file.positions[k].y), put(file.positions[k].z);
    if (cubic) {
      put(file.out_tangents[k].x), put(file.out_tangents[k].y), put(file.out_tangents[k].z);
    }
  }
  const std::size_t turns_at = bytes.size();
  for (std::size_t k = 0; k < 3; ++k) {
    if (cubic) {
      // The turns get zero tangents, four floats on each side of the quaternion, so the accessor
      // still holds the three values a key that cubic splines demand.
      put(0), put(0), put(0), put(0);
    }
    // A turn by an angle about Y as a quaternion, written x, y, z, w as glTF orders it, with half
    // the angle in the sine and cosine: 1 radian gives (0, 0.479, 0, 0.878).
    put(0.0f), put(std::sin(file.angles[k] / 2)), put(0.0f), put(std::cos(file.angles[k] / 2));
    if (cubic) {
      put(0), put(0), put(0), put(0);
    }
  }
  const std::size_t end = bytes.size();
  // The accessor counts are in elements and not keys: three keys make 3 elements, or 9 with cubic
  // splines, where each tangent counts as an element too.
  const int per_key = cubic ? 3 : 1;
  auto view = [](std::size_t offset, std::size_t length) {
    return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
           ",\"byteLength\":" + std::to_string(length) + "}";
  };
  // Two animations share the same data. "Move" moves the parent and turns the child; "Still" puts
  // the very same position keys on the child and leaves the parent alone, which lets a test tell
  // from the tracks which one was read. The raw strings break off inside a quoted JSON value
  // wherever the interpolation goes in, so the quote marks on both sides of each join belong
  // together.
  std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Parent","translation":[1,2,3],"children":[1]},
         {"name":"Child","mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
"animations":[{"name":"Move","samplers":[
   {"input":1,"output":2,"interpolation":")" +
                     interpolation + R"("},
   {"input":1,"output":3,"interpolation":")" +
                     interpolation + R"("}],
 "channels":[{"sampler":0,"target":{"node":0,"path":"translation"}},
             {"sampler":1,"target":{"node":1,"path":"rotation"}}]},
 {"name":"Still","samplers":[{"input":1,"output":2,"interpolation":")" +
                     interpolation + R"("}],
  "channels":[{"sampler":0,"target":{"node":1,"path":"translation"}}]}],
"accessors":[
 {"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,2,0]},
 {"bufferView":1,"componentType":5126,"count":3,"type":"SCALAR","min":[0],"max":[1]},
 {"bufferView":2,"componentType":5126,"count":)" +
                     std::to_string(3 * per_key) + R"(,"type":"VEC3"},
 {"bufferView":3,"componentType":5126,"count":)" +
                     std::to_string(3 * per_key) + R"(,"type":"VEC4"}],
"bufferViews":[)" + view(0, times_at) +
                     "," + view(times_at, moves_at - times_at) + "," +
                     view(moves_at, turns_at - moves_at) + "," + view(turns_at, end - turns_at) +
                     R"(],
"buffers":[{"byteLength":)" +
                     std::to_string(end) + R"(,"uri":"data:application/octet-stream;base64,)" +
                     base64(bytes) + R"("}]})";
  // Some tests edit this text by searching for exact pieces of it, such as the opening of the node
  // list, the child's entry and the start of the data URI. Changing those pieces, even their
  // spacing, means changing the searches too.
  return json;
}

fs::path write_file(const fs::path& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path is handed back to be read. Binary mode keeps line ends and zero bytes as they are.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// ---- tests on the made files ----

// The file's Y-up position (x, y, z) in the scene model's Z-up frame.
Vector3C z_up(const Vector3C& v) { return {v.x, -v.z, v.y}; }

TEST(AssimpSceneMadeFiles, NodeTreeUpAxisAndTiming) {
  // Reads the plain linear file and checks what does not depend on interpolation: the links
  // between nodes, the timing of the scene, the change of the up axis, and the mesh itself.
  const fs::path folder = temp_folder("tree");
  const ReadC r = read(write_file(folder / "tree.gltf", make_gltf(AnimatedFileC{}, "LINEAR")));
  ASSERT_NE(r.scene, nullptr) << r.error;
  SceneItemC* parent = find_item(*r.scene, "Parent");
  SceneItemC* child = find_item(*r.scene, "Child");
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->get_parent_name(), "Parent");
  ASSERT_EQ(parent->get_child_count(), 1);
  EXPECT_EQ(parent->get_child(0), child);
  EXPECT_EQ(r.scene->frame_speed, kOutsideFrameSpeed);
  EXPECT_EQ(r.scene->ticks_per_frame, kOutsideTicksPerFrame);
  EXPECT_EQ(r.scene->last_frame, 30);  // one second
  // The triangle stood two units tall along the file's Y; it stands along Z here.
  const BoundsC bounds = world_bounds(*r.scene);
  // The parent has no mesh of its own, so the three points all come from the child's triangle,
  // each counted once.
  ASSERT_EQ(bounds.points, 3);
  EXPECT_NEAR(bounds.max.z - bounds.min.z, 2.0f, 1e-5f);
  EXPECT_NEAR(bounds.max.y - bounds.min.y, 0.0f, 1e-5f);
  // At time 0 the triangle's corners are (1, 2, 3), (2, 2, 3) and (1, 4, 3) in the file, which
  // become (1, -3, 2), (2, -3, 2) and (1, -3, 4) here. The smallest of each coordinate is (1, -3,
  // 2), the parent's own place.
  expect_near(bounds.min, z_up({1.0f, 2.0f, 3.0f}), 1e-5f, "the parent's place at time 0");
  const MeshC& mesh = *r.scene->meshes.at(static_cast<std::size_t>(child->get_mesh_index()));
  EXPECT_EQ(mesh.get_face_count(), 1);
  // The file gives positions only, so these three normals, one for each corner of the one face,
  // were made while reading.
  EXPECT_EQ(mesh.get_corner_normal_count(), 3);
}

TEST(AssimpSceneMadeFiles, LinearKeysAreExactAtKeysAndLinearBetween) {
  const AnimatedFileC file;
  const fs::path folder = temp_folder("linear");
  const ReadC r = read(write_file(folder / "linear.gltf", make_gltf(file, "LINEAR")));
  ASSERT_NE(r.scene, nullptr) << r.error;
  SceneItemC* parent = find_item(*r.scene, "Parent");
  SceneItemC* child = find_item(*r.scene, "Child");
  // The tracks are asserted before anything is evaluated: without them the nodes would merely hold
  // still, and the key at time 0 would match all the same.
  ASSERT_NE(parent->get_position_track(), nullptr);
  ASSERT_NE(child->get_rotation_track(), nullptr);
  const std::int32_t ticks[3] = {0, 2400, 4800};
  for (int k = 0; k < 3; ++k) {
    parent->evaluate(ticks[k], 0);
    child->evaluate(ticks[k], 0);
    // The parent is a root, so its position is compared after z_up. The child's turn below is
    // compared in the file's own axes without it, since a node under the root keeps its local
    // transform as the file has it.
    expect_near(parent->get_position(), z_up(file.positions[k]), 1e-5f, "key " + std::to_string(k));
    // A right-handed turn about the file's Y is one about -Y here... checked on a point:
    // the file's X axis turned by angle about Y goes to (cos, 0, -sin).
    const float a = file.angles[k];
    expect_near(turn(child->get_rotation(), {1.0f, 0.0f, 0.0f}), {std::cos(a), 0.0f, -std::sin(a)},
                1e-5f, "turn at key " + std::to_string(k));
  }
  // Tick 1200 is a quarter of a second, midway between the first two keys: X goes from 1 to 3 and
  // is 2 there, while Y and Z are the same in both.
  parent->evaluate(1200, 0);
  expect_near(parent->get_position(), z_up({2.0f, 2.0f, 3.0f}), 1e-5f, "half way");
  child->evaluate(3600, 0);
  // Both keys turn about the same axis and lie 1.5 radians apart, less than half a turn, so the
  // spherical blend at the middle is simply the turn by the mean angle, 1.75.
  const float a = (file.angles[1] + file.angles[2]) / 2;
  expect_near(turn(child->get_rotation(), {1.0f, 0.0f, 0.0f}), {std::cos(a), 0.0f, -std::sin(a)},
              1e-4f, "half way through the turn");
}

TEST(AssimpSceneMadeFiles, StepKeysHoldUntilTheNextKey) {
  const AnimatedFileC file;
  const fs::path folder = temp_folder("step");
  const ReadC r = read(write_file(folder / "step.gltf", make_gltf(file, "STEP")));
  ASSERT_NE(r.scene, nullptr) << r.error;
  SceneItemC* parent = find_item(*r.scene, "Parent");
  SceneItemC* child = find_item(*r.scene, "Child");
  // The ticks stand on both sides of each change: 2399 still shows key 0 and 2400 shows key 1.
  // Tick 1200 would show a half-way value if the keys were blended, and 9000, well past the last
  // key, must go on showing it.
  for (const auto& [tick, key] : std::vector<std::pair<std::int32_t, int>>{{0, 0},
                                                                           {1, 0},
                                                                           {1200, 0},
                                                                           {2399, 0},
                                                                           {2400, 1},
                                                                           {4000, 1},
                                                                           {4799, 1},
                                                                           {4800, 2},
                                                                           {9000, 2}}) {
    parent->evaluate(tick, 0);
    child->evaluate(tick, 0);
    expect_near(parent->get_position(), z_up(file.positions[key]), 1e-5f,
                "tick " + std::to_string(tick));
    const float a = file.angles[key];
    expect_near(turn(child->get_rotation(), {1.0f, 0.0f, 0.0f}), {std::cos(a), 0.0f, -std::sin(a)},
                1e-5f, "turn at tick " + std::to_string(tick));
  }
}

TEST(AssimpSceneMadeFiles, CubicSplinesAreExactAtKeysAndFollowTheCurveAtFrames) {
  const AnimatedFileC file;
  const fs::path folder = temp_folder("cubic");
  const ReadC r = read(write_file(folder / "cubic.gltf", make_gltf(file, "CUBICSPLINE")));
  ASSERT_NE(r.scene, nullptr) << r.error;
  SceneItemC* parent = find_item(*r.scene, "Parent");
  const std::int32_t ticks[3] = {0, 2400, 4800};
  for (int k = 0; k < 3; ++k) {
    // The key times are checked to a tighter tolerance than the frames between them, as the keys'
    // values must come through unchanged.
    parent->evaluate(ticks[k], 0);
    expect_near(parent->get_position(), z_up(file.positions[k]), 1e-5f, "key " + std::to_string(k));
  }
  // Every frame between keys lies on glTF's Hermite curve (tangents scaled by the
  // segment's length in seconds).
  for (int frame = 1; frame < 30; ++frame) {
    const double seconds = frame / 30.0;
    // Picks the segment. Frame 15 is exactly 0.5 seconds and belongs to the second one with s = 0,
    // where the curve gives key 1 itself, so both segments agree there.
    const int k = seconds < 0.5 ? 0 : 1;
    const double span = 0.5;
    const double s = (seconds - file.times[k]) / span;
    // The weights of the start value, start tangent, end value and end tangent. For frame 3, s is
    // 0.2 and they are 0.896, 0.128, 0.104 and -0.032; X is then 0.896 * 1 + 0.128 * 0.5 * 6 +
    // 0.104 * 3 - 0.032 * 0.5 * 4 = 1.528.
    const double h1 = 2 * s * s * s - 3 * s * s + 1, h2 = s * s * s - 2 * s * s + s;
    const double h3 = -2 * s * s * s + 3 * s * s, h4 = s * s * s - s * s;
    auto curve = [&](float p0, float b0, float a1, float p1) {
      // A segment uses the out tangent of the key it leaves and the in tangent of the key it
      // reaches; the arguments come in that order, which differs from the order of the weights.
      return static_cast<float>(h1 * p0 + h2 * span * b0 + h3 * p1 + h4 * span * a1);
    };
    const Vector3C expected{curve(file.positions[k].x, file.out_tangents[k].x,
                                  file.in_tangents[k + 1].x, file.positions[k + 1].x),
                            curve(file.positions[k].y, file.out_tangents[k].y,
                                  file.in_tangents[k + 1].y, file.positions[k + 1].y),
                            curve(file.positions[k].z, file.out_tangents[k].z,
                                  file.in_tangents[k + 1].z, file.positions[k + 1].z)};
    parent->evaluate(frame * kOutsideTicksPerFrame, 0);
    expect_near(parent->get_position(), z_up(expected), 1e-4f, "frame " + std::to_string(frame));
  }
}

TEST(AssimpSceneMadeFiles, TheProjectChoosesTheAnimation) {
  const fs::path path =
      write_file(temp_folder("choose") / "choose.gltf", make_gltf(AnimatedFileC{}, "LINEAR"));
  // An animation can be named or given by its number counted from zero: "Still" is the second in
  // the file, so "1" means the same one. It is recognised by the child having a position track and
  // the parent none.
  for (const std::string& name : {std::string("Still"), std::string("1")}) {
    const ReadC r = read(path, name);
    ASSERT_NE(r.scene, nullptr) << r.error;
    EXPECT_EQ(find_item(*r.scene, "Parent")->get_position_track(), nullptr) << name;
    EXPECT_NE(find_item(*r.scene, "Child")->get_position_track(), nullptr) << name;
  }
  const ReadC first = read(path);
  ASSERT_NE(first.scene, nullptr);
  EXPECT_NE(find_item(*first.scene, "Parent")->get_position_track(), nullptr);
  // A name the file lacks fails the reading instead of falling back to the first animation. The
  // error quotes the name asked for and also the names the file does have.
  const ReadC missing = read(path, "Dance");
  EXPECT_EQ(missing.scene, nullptr);
  EXPECT_NE(missing.error.find("\"Dance\""), std::string::npos) << missing.error;
  EXPECT_NE(missing.error.find("\"Move\""), std::string::npos) << missing.error;
}

TEST(AssimpSceneMadeFiles, BuffersOutsideTheFolderAreNotRead) {
  const fs::path folder = temp_folder("outside");
  std::string json = make_gltf(AnimatedFileC{}, "LINEAR");
  const std::size_t uri = json.find("data:application");
  // Swaps the data URI, up to its closing quote, for a path that leads out of the file's folder.
  // If make_gltf no longer wrote a data URI, find would give npos and replace would throw.
  json.replace(uri, json.find('"', uri) - uri, "../secret.bin");
  // The file really exists and is far longer than the 132 bytes the glTF asks for, so the reading
  // cannot fail merely because the buffer is absent or too short.
  write_file(folder.parent_path() / "secret.bin", std::string(4096, '\0'));
  const ReadC r = read(write_file(folder / "outside.gltf", json));
  EXPECT_EQ(r.scene, nullptr);
  EXPECT_FALSE(r.error.empty());
  // The error has to stay on one line.
  EXPECT_EQ(r.error.find('\n'), std::string::npos);
}

TEST(AssimpSceneModels, FbxTexturesStoredInTheFileBecomePictures) {
  SKIP_WITHOUT_MODELS();
  const ReadC r = read(kModels / "FBX/embedded_ascii/box_embedded_texture_fragmented.fbx");
  ASSERT_NE(r.scene, nullptr) << r.error;
  ASSERT_EQ(r.result.pictures.size(), 1u);
  const EmbeddedPictureC& picture = r.result.pictures[0];
  EXPECT_EQ(picture.name, "box_embedded_texture_fragmented_texture0.png");
  // The PNG signature begins with these four bytes. The hex escape ends after 89 because P is not
  // a hex digit; a letter from A to F in its place would be taken into the escape.
  EXPECT_EQ(picture.bytes.substr(0, 4), "\x89PNG");
  int naming = 0;
  for (const auto& material : r.scene->materials) {
    // The picture is tied to its material by name alone, so the texture path must equal the
    // picture's name exactly, and just one material may do so.
    naming += material->get_texture_path() == picture.name ? 1 : 0;
  }
  EXPECT_EQ(naming, 1);
}

TEST(AssimpSceneModels, WhatTheFormCannotHoldIsSaidOncePerKind) {
  SKIP_WITHOUT_MODELS();
  struct CaseC {
    const char* file;
    const char* warning;
  };
  const CaseC cases[] = {
      {"FBX/huesitos.fbx", "skinned meshes are drawn in their bind pose"},
      {"glTF2/simple_skin/simple_skin.gltf", "skinned meshes are drawn in their bind pose"},
      {"Collada/cube_with_2UVs.DAE", "second texture coordinate sets"},
      {"glTF2/cameras/Cameras.gltf", "orthographic cameras"},
  };
  for (const CaseC& c : cases) {
    // Single files may be absent even where the package is installed, so such a case is passed
    // over and the rest still run.
    if (!fs::exists(kModels / c.file)) {
      continue;
    }
    const ReadC r = read(kModels / c.file);
    ASSERT_NE(r.scene, nullptr) << c.file << ": " << r.error;
    int said = 0;
    for (const std::string& w : r.result.warnings) {
      said += w.find(c.warning) != std::string::npos ? 1 : 0;
    }
    // Exactly one: none would mean the loss went unsaid, and more would mean it was said again for
    // each mesh or camera concerned.
    EXPECT_EQ(said, 1) << c.file;
  }
}

// Point, spot and directional lights of a glTF file (KHR_lights_punctual) become the
// scene's point lights.
TEST(AssimpSceneMadeFiles, LightsBecomePointLights) {
  std::string json = make_gltf(AnimatedFileC{}, "LINEAR");
  // Puts the light definitions in front of the node list by replacing the list's opening with the
  // definitions followed by that same opening.
  json.replace(json.find(R"("nodes":[{"name":"Parent")"),
               std::string(R"("nodes":[{"name":"Parent")").size(),
               R"("extensionsUsed":["KHR_lights_punctual"],
"extensions":{"KHR_lights_punctual":{"lights":[
  {"type":"point","color":[1,0.5,0.25],"intensity":1},
  {"type":"spot","color":[1,1,1],"intensity":1,"spot":{}},
  {"type":"directional","color":[0,1,0],"intensity":1}]}},
"nodes":[{"name":"Parent")");
  // The three new entries follow Parent (0) and Child (1) in the list, so they are nodes 2, 3 and
  // 4, as the child's new children list names them. A node placed before them would shift those
  // numbers.
  json.replace(json.find(R"({"name":"Child","mesh":0})"),
               std::string(R"({"name":"Child","mesh":0})").size(),
               R"({"name":"Child","mesh":0,"children":[2,3,4]},
  {"name":"Bulb","translation":[0,4,0],"extensions":{"KHR_lights_punctual":{"light":0}}},
  {"name":"Spot","translation":[1,0,0],"extensions":{"KHR_lights_punctual":{"light":1}}},
  {"name":"Sun","extensions":{"KHR_lights_punctual":{"light":2}}})");
  const ReadC r = read(write_file(temp_folder("lights") / "lights.gltf", json), "Still");
  ASSERT_NE(r.scene, nullptr) << r.error;
  // The lights are looked up by place below: 0 is the bulb, 1 the spot and 2 the sun, in the order
  // the file lists them.
  ASSERT_EQ(r.scene->lights.size(), 3u);
  const LightC& bulb = *r.scene->lights[0];
  // Parent at (1, 2, 3), the child moved by "Still" to (1, 2, 3) at time 0, the bulb 4
  // up: (2, 8, 6) in the file, and moving with the child.
  expect_near(bulb.get_position(), z_up({2.0f, 8.0f, 6.0f}), 1e-4f, "bulb");
  ASSERT_NE(bulb.get_position_track(), nullptr);
  // At one second "Still" has the child at its last key, (3, 6, 3). With the parent at (1, 2, 3)
  // and the bulb 4 up, that makes (1 + 3, 2 + 6 + 4, 3 + 3) = (4, 12, 6) in the file. The track
  // thus holds places in the world, with the nodes above already worked in.
  expect_near(bulb.get_position_track()->evaluate(4800), z_up({4.0f, 12.0f, 6.0f}), 1e-4f,
              "bulb at 1 s");
  EXPECT_NEAR(bulb.get_diffuse().g, 0.5f, 1e-5f);
  EXPECT_NEAR(bulb.get_diffuse().b, 0.25f, 1e-5f);
  // The sun shines down the file's -Z from far away: it stands far out along +Z there.
  const Vector3C sun = r.scene->lights[2]->get_position();
  const Vector3C far = z_up({0.0f, 0.0f, 1.0f});
  // The dot product with a unit vector is the distance along it. The file's +Z is -Y here, so the
  // sun must stand more than 10 units out that way.
  EXPECT_GT(sun.x * far.x + sun.y * far.y + sun.z * far.z, 10.0f);
  EXPECT_TRUE(has_warning(r.result, "spot lights"));
  EXPECT_TRUE(has_warning(r.result, "directional lights"));
}

// ---- real files ----

TEST(AssimpSceneModels, AnimatedMorphCubeMorphsAsItsKeysSay) {
  SKIP_WITHOUT_MODELS();
  const fs::path path =
      kModels / "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf";
  const ReadC r = read(path);
  ASSERT_NE(r.scene, nullptr) << r.error;
  SceneItemC* cube = find_item(*r.scene, "AnimatedMorphCube");
  ASSERT_NE(cube, nullptr);
  ASSERT_NE(cube->get_morph_track(), nullptr);
  ASSERT_EQ(cube->get_morph_targets().size(), 3u);  // the mesh and its two targets

  // The file's own keys, as assimp reads them.
  Assimp::Importer importer;
  // The importer owns the scene it returns, so file and everything reached through it is good only
  // while importer lives. The vertices are compared by index further down, so these flags have to
  // give the same vertices in the same order as the reader does; the count is asserted before the
  // loop.
  const aiScene* file =
      importer.ReadFile(path.string(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->mNumAnimations, 1u);
  const aiMeshMorphAnim& channel = *file->mAnimations[0]->mMorphMeshChannels[0];
  const aiMesh& source = *file->mMeshes[0];
  const double tps = file->mAnimations[0]->mTicksPerSecond;
  // The last key's time in seconds times 30, rounded up so the last frame reaches it. The small
  // amount taken off first keeps rounding noise from adding a frame: 30.0004 would otherwise
  // become 31.
  EXPECT_EQ(r.scene->last_frame, static_cast<std::int32_t>(std::ceil(
                                     channel.mKeys[channel.mNumKeys - 1].mTime / tps * 30 - 1e-3)));
  MeshC& mesh = *r.scene->meshes.at(static_cast<std::size_t>(cube->get_mesh_index()));
  ASSERT_EQ(static_cast<unsigned>(mesh.get_vertex_count()), source.mNumVertices);
  // Every seventh key is enough to follow the motion and keeps the vertex comparisons few.
  for (unsigned k = 0; k < channel.mNumKeys; k += 7) {
    const aiMeshMorphKey& key = channel.mKeys[k];
    const auto tick = static_cast<std::int32_t>(std::llround(key.mTime / tps * 4800));
    const std::vector<float> weights = cube->get_morph_track()->evaluate_weights(tick, 3);
    // Both weights start at zero because a key lists pairs of target number and weight, and a
    // target it does not name has no share in the shape.
    float w[2] = {0, 0};
    for (unsigned j = 0; j < key.mNumValuesAndWeights; ++j) {
      w[key.mValues[j]] = static_cast<float>(key.mWeights[j]);
    }
    // The track's weights are one place further on than the file's: entry 0 belongs to the mesh
    // itself, so the file's target 0 is entry 1.
    EXPECT_NEAR(weights[1], w[0], 1e-5f) << "key " << k;
    EXPECT_NEAR(weights[2], w[1], 1e-5f) << "key " << k;
    // The drawn points: the mesh moved by each target's weighted difference.
    std::vector<Vector3C> points(source.mNumVertices);
    cube->get_morph_track()->evaluate(tick, cube->get_morph_targets(), points.data(),
                                      points.size());
    for (unsigned v = 0; v < source.mNumVertices; ++v) {
      aiVector3D expected = source.mVertices[v];
      for (unsigned t = 0; t < 2; ++t) {
        // Assimp stores a target as full vertex positions, not as differences, so the unmorphed
        // vertex is taken off before weighting. No change of axes follows, as the mesh keeps the
        // file's axes and the nodes bring it upright.
        expected += (source.mAnimMeshes[t]->mVertices[v] - source.mVertices[v]) * w[t];
      }
      expect_near(points[v], {expected.x, expected.y, expected.z}, 1e-5f,
                  "vertex " + std::to_string(v));
    }
  }
  // Some target moves some vertex, or nothing here was tested.
  bool moves = false;
  for (unsigned v = 0; v < source.mNumVertices; ++v) {
    moves = moves || (source.mAnimMeshes[0]->mVertices[v] - source.mVertices[v]).Length() > 1e-4f;
  }
  EXPECT_TRUE(moves);
}

TEST(AssimpSceneModels, CamerasSampleGivesItsPerspectiveCamera) {
  SKIP_WITHOUT_MODELS();
  const ReadC r = read(kModels / "glTF2/cameras/Cameras.gltf");
  ASSERT_NE(r.scene, nullptr) << r.error;
  // The file's orthographic camera is among the two: it is kept as a camera and reported by a
  // warning.
  ASSERT_EQ(r.scene->cameras.size(), 2u);
  const CameraC& camera = *r.scene->cameras[0];
  // yfov 0.7 with aspect 1: the horizontal angle is the same.
  EXPECT_NEAR(camera.get_field_of_view(), 0.7f, 1e-5f);
  EXPECT_NEAR(camera.get_far(), 100.0f, 1e-4f);
  EXPECT_EQ(camera.get_near(), 0.0f);  // 0.01 there; the player adds its one unit
  expect_near(camera.get_position(), z_up({0.5f, 0.5f, 3.0f}), 1e-5f, "eye");
  // glTF cameras look along their -Z: along +Y here, level, unrolled.
  const Vector3C view = (camera.get_target_position() - camera.get_position()).normalize();
  expect_near(view, {0.0f, 1.0f, 0.0f}, 1e-5f, "view direction");
  EXPECT_NEAR(camera.get_roll(), 0.0f, 1e-5f);
  EXPECT_TRUE(has_warning(r.result, "orthographic"));
  // Each camera stands in the tree for itself.
  int camera_items = 0;
  for_each_node(r.scene->roots, [&](SceneObjectC* node) {
    camera_items += node->get_type() == SCENE_TYPE_CAMERA_ITEM ? 1 : 0;
  });
  EXPECT_EQ(camera_items, 2);
}

TEST(AssimpSceneModels, TexturedBoxInEveryGltfForm) {
  SKIP_WITHOUT_MODELS();
  struct CaseC {
    const char* file;
    bool embedded;
  };
  const CaseC cases[] = {
      {"glTF2/BoxTextured-glTF/BoxTextured.gltf", false},
      {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", true},
      {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", true},
  };
  for (const CaseC& c : cases) {
    const ReadC r = read(kModels / c.file);
    ASSERT_NE(r.scene, nullptr) << c.file << ": " << r.error;
    const BoundsC bounds = world_bounds(*r.scene);
    expect_near(bounds.min, {-0.5f, -0.5f, -0.5f}, 1e-5f, c.file);
    expect_near(bounds.max, {0.5f, 0.5f, 0.5f}, 1e-5f, c.file);
    // The file has one mesh and the scene two: the scene's list has an entry of its own at 0, and
    // the file's meshes follow from 1.
    ASSERT_EQ(r.scene->meshes.size(), 2u) << c.file;
    const MeshC& mesh = *r.scene->meshes[1];
    // Six sides of two triangles each.
    EXPECT_EQ(mesh.get_face_count(), 12) << c.file;
    EXPECT_TRUE(mesh.has_texture_vertices()) << c.file;
    std::string texture;
    for (const auto& material : r.scene->materials) {
      if (!material->get_texture_path().empty()) {
        texture = material->get_texture_path();
      }
    }
    // An embedded file without pictures is accepted only if the material names the image file
    // instead; with pictures, there must be one, it must be a PNG, and the material must use its
    // name.
    if (c.embedded && r.result.pictures.empty()) {
      // The embedded form keeps its picture as a data URI, which assimp may hand over
      // either way.
      EXPECT_EQ(texture, "CesiumLogoFlat.png") << c.file;
    } else if (c.embedded) {
      ASSERT_EQ(r.result.pictures.size(), 1u) << c.file;
      EXPECT_EQ(texture, r.result.pictures[0].name) << c.file;
      EXPECT_EQ(r.result.pictures[0].bytes.substr(0, 4), "\x89PNG") << c.file;
    } else {
      EXPECT_EQ(texture, "CesiumLogoFlat.png") << c.file;
      EXPECT_TRUE(r.result.pictures.empty()) << c.file;
    }
  }
}

// The bounds assimp itself gives the file's meshes in their places, brought from its Y
// up to Z up unless the file stands on Z already.
BoundsC assimp_bounds(const fs::path& path, bool z_up_already) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path.string(), aiProcess_Triangulate);
  BoundsC bounds;
  // A file assimp cannot read gives a box with no points, which a caller can tell by points being
  // 0.
  if (scene == nullptr) {
    return bounds;
  }
  std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack{
      {scene->mRootNode, scene->mRootNode->mTransformation}};
  while (!stack.empty()) {
    // Taken by value, because pop_back destroys the entry right after; references into it would be
    // left dangling.
    auto [node, world] = stack.back();
    stack.pop_back();
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
      const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
      for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        // Assimp uses column vectors, so the matrix stands on the left here and a child's
        // transform is multiplied on the right of its parent's below. That is the mirror image of
        // add_bounds, and the two orders must not be mixed.
        const aiVector3D p = world * mesh->mVertices[v];
        const Vector3C q = z_up_already ? Vector3C(p.x, p.y, p.z) : z_up({p.x, p.y, p.z});
        bounds.min = {std::min(bounds.min.x, q.x), std::min(bounds.min.y, q.y),
                      std::min(bounds.min.z, q.z)};
        bounds.max = {std::max(bounds.max.x, q.x), std::max(bounds.max.y, q.y),
                      std::max(bounds.max.z, q.z)};
        ++bounds.points;
      }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) {
      stack.push_back({node->mChildren[c], world * node->mChildren[c]->mTransformation});
    }
  }
  return bounds;
}

TEST(AssimpSceneModels, OtherFormatsStandWhereAssimpPutsThem) {
  SKIP_WITHOUT_MODELS();
  struct CaseC {
    const char* file;
    bool textured;
    bool z_up = false;  // assimp leaves it standing on Z
  };
  const CaseC cases[] = {
      {"OBJ/box.obj", false},
      {"OBJ/WusonOBJ.obj", false},
      {"FBX/box.fbx", false},
      {"FBX/phong_cube.fbx", false},
      {"Collada/duck.dae", true},
      {"Collada/kwxport_test_vcolors.dae", true},  // written Z up
      {"3DS/cube_with_diffuse_texture.3DS", true},
      {"BLEND/box.blend", false, true},
      {"3MF/box.3mf", false, true},
      {"glTF2/draco/2CylinderEngine.gltf", false},  // Draco-compressed: assimp alone
  };
  for (const CaseC& c : cases) {
    if (!fs::exists(kModels / c.file)) {
      continue;
    }
    const ReadC r = read(kModels / c.file);
    ASSERT_NE(r.scene, nullptr) << c.file << ": " << r.error;
    const BoundsC ours = world_bounds(*r.scene);
    const BoundsC theirs = assimp_bounds(kModels / c.file, c.z_up);
    ASSERT_GT(theirs.points, 0) << c.file;
    const float size = (theirs.max - theirs.min).length();
    // The tolerance grows with the model, a ten-thousandth of the box's diagonal, since these
    // files use very different units: a model 100 units across may be off by 0.01.
    expect_near(ours.min, theirs.min, 1e-4f * size, c.file);
    expect_near(ours.max, theirs.max, 1e-4f * size, c.file);
    bool textured = false;
    for (const auto& material : r.scene->materials) {
      textured = textured || !material->get_texture_path().empty();
    }
    // Checked both ways: a texture missing from a textured file fails, and so does one appearing
    // in a file listed without any.
    EXPECT_EQ(textured, c.textured) << c.file;
    // Every material has the colours the file gives, for the fill-ins to use.
    for (const auto& material : r.scene->materials) {
      EXPECT_TRUE(material->has_file_colours()) << c.file;
    }
  }
}

// A node with several meshes (a glTF mesh of several primitives) gets a child node for
// each further one, placed where the node is: every mesh a node names is shown once for it.
TEST(AssimpSceneModels, NodesWithSeveralMeshesGetAChildForEachFurtherOne) {
  SKIP_WITHOUT_MODELS();
  const fs::path path = kModels / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
  const ReadC r = read(path);
  ASSERT_NE(r.scene, nullptr) << r.error;
  std::vector<int> shown(r.scene->meshes.size(), 0);
  int extra = 0;
  for_each_node(r.scene->roots, [&](SceneObjectC* node) {
    if (node->get_type() != SCENE_TYPE_ITEM) {
      return;
    }
    const auto* item = static_cast<SceneItemC*>(node);
    // Counts how often the tree shows each mesh, to be set against the file's own nodes below.
    ++shown.at(static_cast<std::size_t>(item->get_mesh_index()));
    // The further nodes are known by ".mesh" in their names. They must have no offset and unit
    // scale of their own, since their place comes wholly from the node they hang under.
    if (item->get_name().find(".mesh") != std::string::npos) {
      ++extra;
      EXPECT_EQ(item->get_position(), Vector3C(0.0f, 0.0f, 0.0f)) << item->get_name();
      EXPECT_EQ(item->get_scale(), Vector3C(1.0f, 1.0f, 1.0f)) << item->get_name();
      EXPECT_NE(find_node_by_name(r.scene->roots, item->get_parent_name()), nullptr);
    }
  });
  EXPECT_GT(extra, 0);
  // As often as the file's nodes name each mesh (a mesh may be shown by several nodes).
  Assimp::Importer importer;
  // The mesh numbers are compared one to one, so these flags must split and order the meshes as
  // the reader's do. If assimp gave more meshes here than the scene holds, at() below would throw.
  const aiScene* file = importer.ReadFile(path.string(), aiProcess_Triangulate | aiProcess_SortByPType);
  ASSERT_NE(file, nullptr);
  std::vector<int> named(shown.size(), 0);
  std::vector<const aiNode*> stack{file->mRootNode};
  while (!stack.empty()) {
    const aiNode* node = stack.back();
    stack.pop_back();
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
      // One is added because the file's mesh 0 is the scene's mesh 1; for the same reason the
      // comparison below starts at 1 and leaves entry 0 out.
      ++named.at(node->mMeshes[m] + 1);
    }
    stack.insert(stack.end(), node->mChildren, node->mChildren + node->mNumChildren);
  }
  for (std::size_t m = 1; m < shown.size(); ++m) {
    EXPECT_EQ(shown[m], named[m]) << "mesh " << m;
  }
  // And the whole stands where assimp puts it.
  const BoundsC ours = world_bounds(*r.scene);
  const BoundsC theirs = assimp_bounds(path, false);
  const float size = (theirs.max - theirs.min).length();
  expect_near(ours.min, theirs.min, 1e-4f * size, "min");
  expect_near(ours.max, theirs.max, 1e-4f * size, "max");
}

// The faces keep their winding: the normals the scene model makes point out of the box,
// as its lighting needs.
TEST(AssimpSceneModels, FaceNormalsPointOutOfTheBox) {
  SKIP_WITHOUT_MODELS();
  for (const char* file : {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "OBJ/box.obj", "FBX/box.fbx"}) {
    const ReadC r = read(kModels / file);
    ASSERT_NE(r.scene, nullptr) << file << ": " << r.error;
    ASSERT_GE(r.scene->meshes.size(), 2u) << file;
    const MeshC& mesh = *r.scene->meshes[1];
    Vector3C centre;
    for (std::int32_t v = 0; v < mesh.get_vertex_count(); ++v) {
      // Each vertex adds its share of the mean, so centre ends as the average of all vertices. It
      // relies on a new Vector3C being zero.
      centre += mesh.get_vertex(v) * (1.0f / static_cast<float>(mesh.get_vertex_count()));
    }
    ASSERT_GT(mesh.get_face_count(), 0) << file;
    for (std::int32_t f = 0; f < mesh.get_face_count(); ++f) {
      Vector3C middle;
      for (int k = 0; k < 3; ++k) {
        middle += mesh.get_vertex(mesh.get_face_index(3 * f + k)) * (1.0f / 3.0f);
      }
      const Vector3C out = middle - centre;
      const Vector3C n = mesh.get_face_normal(f);
      // From the centre to the middle of a face points outwards, as the box is convex, so a
      // positive dot product means the normal does too. A face with reversed winding would give a
      // negative one.
      EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0f) << file << " face " << f;
    }
  }
}

// Blender's default scene: its camera stands where Blender shows it, Z up.
TEST(AssimpSceneModels, BlenderFilesKeepTheirZUp) {
  SKIP_WITHOUT_MODELS();
  const ReadC r = read(kModels / "BLEND/BlenderDefault_276.blend");
  ASSERT_NE(r.scene, nullptr) << r.error;
  ASSERT_EQ(r.scene->cameras.size(), 1u);
  expect_near(r.scene->cameras[0]->get_position(), {7.48113f, -6.50764f, 5.34367f}, 1e-4f,
              "camera");
  // A 35 mm lens on Blender's 32 mm sensor: 2 atan(16 / 35) across.
  EXPECT_NEAR(r.scene->cameras[0]->get_field_of_view(), 2.0 * std::atan(16.0 / 35.0), 1e-4);
  // It looks about at the cube in the middle, all but level (Blender's default camera is
  // turned 0.62 degrees about its Y).
  const CameraC& camera = *r.scene->cameras[0];
  const Vector3C view = (camera.get_target_position() - camera.get_position()).normalize();
  const Vector3C to_cube = (Vector3C() - camera.get_position()).normalize();
  // The cube stands at the origin, so the direction to it is the camera's position reversed. A
  // cosine above 0.99 means the camera looks within about 8 degrees of it.
  EXPECT_GT(view.x * to_cube.x + view.y * to_cube.y + view.z * to_cube.z, 0.99f);
  // 0.62 degrees is 0.0108 radians. Only the size of the roll is checked, not which way it goes.
  EXPECT_NEAR(std::fabs(camera.get_roll()), 0.0108f, 0.002f);
  ASSERT_EQ(r.scene->lights.size(), 1u);
  expect_near(r.scene->lights[0]->get_position(), {4.07625f, 1.00545f, 5.90386f}, 1e-4f, "lamp");
}

// LightWave's repeating motions come from assimp with keys out of order: they are taken
// in the order of their times.
TEST(AssimpSceneModels, KeysOutOfOrderAreTakenInTheOrderOfTheirTimes) {
  SKIP_WITHOUT_MODELS();
  const fs::path path = kModels / "LWS/move_y_pre_ofrep_post_osc.lws";
  if (!fs::exists(path)) {
    GTEST_SKIP() << path << " is not there";
  }
  const ReadC r = read(path);
  ASSERT_NE(r.scene, nullptr) << r.error;
  int tracks = 0;
  for_each_node(r.scene->roots, [&](SceneObjectC* node) {
    if (node->get_type() != SCENE_TYPE_ITEM) {
      return;
    }
    const Point3TrackC* track = static_cast<SceneItemC*>(node)->get_position_track();
    // Fewer than two keys have no order to check. Returning leaves this node only; the count after
    // the walk makes sure that some track was really looked at.
    if (track == nullptr || track->get_key_count() < 2) {
      return;
    }
    ++tracks;
    for (std::int32_t k = 1; k < track->get_key_count(); ++k) {
      // Strictly less, so two keys at the same time fail as well as keys in the wrong order.
      EXPECT_LT(track->get_key(k - 1)->time, track->get_key(k)->time) << node->get_name();
    }
  });
  EXPECT_GT(tracks, 0);
}

TEST(AssimpSceneModels, ObjMaterialFileGivesColours) {
  SKIP_WITHOUT_MODELS();
  const ReadC r = read(kModels / "OBJ/concave_polygon.obj");
  ASSERT_NE(r.scene, nullptr) << r.error;
  Assimp::Importer importer;
  const aiScene* file = importer.ReadFile((kModels / "OBJ/concave_polygon.obj").string(), 0);
  ASSERT_NE(file, nullptr);
  // Unlike the meshes, the materials have no extra entry in front, so the same number means the
  // same material on both sides.
  ASSERT_EQ(r.scene->materials.size(), file->mNumMaterials);
  int coloured = 0;
  for (unsigned i = 0; i < file->mNumMaterials; ++i) {
    aiColor4D diffuse;
    ASSERT_EQ(file->mMaterials[i]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse), AI_SUCCESS);
    // Entry 1 of the file colours is the diffuse one.
    const ColorC& ours = r.scene->materials[i]->get_file_colours()[1];
    EXPECT_NEAR(ours.r, diffuse.r, 1e-6f);
    EXPECT_NEAR(ours.g, diffuse.g, 1e-6f);
    EXPECT_NEAR(ours.b, diffuse.b, 1e-6f);
    // Counts the materials that are not grey. With greys alone, red, green and blue could be
    // swapped and the comparisons above would still hold.
    coloured += diffuse.r != diffuse.g || diffuse.g != diffuse.b ? 1 : 0;
  }
  EXPECT_GT(coloured, 0);
  // A texture keeps the name the material file writes; the build finds it inside the
  // project's folders.
  const ReadC spider = read(kModels / "OBJ/spider.obj");
  ASSERT_NE(spider.scene, nullptr) << spider.error;
  bool named = false;
  for (const auto& material : spider.scene->materials) {
    const std::string& path = material->get_texture_path();
    // Only the last 17 characters, the length of the file name, are compared, so a folder written
    // before it does not matter. The size is tested first because the subtraction would wrap round
    // on a shorter path.
    named = named || (path.size() >= 17 && path.substr(path.size() - 17) == "wal67ar_small.jpg");
  }
  EXPECT_TRUE(named);
}

TEST(AssimpSceneModels, RotatingCubeTurnsThroughItsKeys) {
  SKIP_WITHOUT_MODELS();
  const fs::path path = kModels / "3DS/RotatingCube.3DS";
  const ReadC r = read(path);
  ASSERT_NE(r.scene, nullptr) << r.error;
  Assimp::Importer importer;
  const aiScene* file = importer.ReadFile(path.string(), 0);
  ASSERT_NE(file, nullptr);
  const aiNodeAnim& channel = *file->mAnimations[0]->mChannels[0];
  // The node is found by the name the animation channel carries, which ties the file's keys to the
  // scene item they should turn.
  SceneItemC* box = find_item(*r.scene, channel.mNodeName.C_Str());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->get_rotation_track(), nullptr);
  // The file does not say how many ticks make a second: 25, as assimp assumes.
  for (unsigned k = 0; k < channel.mNumRotationKeys; k += 9) {
    const aiQuatKey& key = channel.mRotationKeys[k];
    // A file tick is 1/25 second and so 192 scene ticks; key time 10 is evaluated at 1920.
    box->evaluate(static_cast<std::int32_t>(std::llround(key.mTime / 25.0 * 4800)), 0);
    const aiMatrix3x3 m = key.mValue.GetMatrix();
    // Turning each of the three axes pins down the whole rotation, and avoids comparing
    // quaternions, where q and -q are the same turn. Assimp's matrix takes the vector on its
    // right, turn() on its left, yet both must give the same point.
    for (const aiVector3D& axis : {aiVector3D(1, 0, 0), aiVector3D(0, 1, 0), aiVector3D(0, 0, 1)}) {
      const aiVector3D expected = m * axis;
      expect_near(turn(box->get_rotation(), {axis.x, axis.y, axis.z}),
                  {expected.x, expected.y, expected.z}, 1e-4f, "key " + std::to_string(k));
    }
    // Half way to the next key: the two keys' spherical blend, as the file's keys give it.
    if (k + 1 < channel.mNumRotationKeys) {
      const aiQuatKey& next = channel.mRotationKeys[k + 1];
      const double half = (key.mTime + next.mTime) / 2;
      const double ticks = half / 25.0 * 4800;
      // evaluate takes whole ticks only. If the midpoint falls between two ticks the item could
      // not be asked for exactly that time, and the comparison is left out.
      if (ticks != std::floor(ticks)) {
        continue;
      }
      aiQuaternion blend;
      aiQuaternion::Interpolate(blend, key.mValue, next.mValue, 0.5f);
      box->evaluate(static_cast<std::int32_t>(ticks), 0);
      const aiMatrix3x3 b = blend.Normalize().GetMatrix();
      for (const aiVector3D& axis :
           {aiVector3D(1, 0, 0), aiVector3D(0, 1, 0), aiVector3D(0, 0, 1)}) {
        const aiVector3D expected = b * axis;
        expect_near(turn(box->get_rotation(), {axis.x, axis.y, axis.z}),
                    {expected.x, expected.y, expected.z}, 1e-4f,
                    "between keys " + std::to_string(k));
      }
    }
  }
}

}  // namespace
