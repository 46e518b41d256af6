// Damaged and hostile scene files of outside formats: each one is refused with one clear
// line, or read into a scene whose every index holds, and never crashes or hangs. The
// files are the malformed ones of Debian's assimp test models (skipped without them)
// and small ones made here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tools/convert/assimp_scene.h"
#include "tools/convert/scene_convert.h"
#include "tools/convert/scene_input.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModels = "/usr/share/assimp/models";

// Removes what an earlier run left, then makes the folder anew: a FIFO still lying there would
// make mkfifo() below fail. Tests need different names, or one would wipe the other's files.
fs::path temp_folder(const std::string& name) {
  const char* base = std::getenv("TEST_TMPDIR");
  fs::path folder = fs::path(base != nullptr ? base : "/tmp") / ("assimp_bad_" + name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Every index of the model names something that is there.
void expect_sound(const WzrSceneC& scene, const std::string& what) {
  // An ASSERT in this lambda leaves only the lambda, so a bad node ends its own checks and not
  // those of the meshes below.
  for_each_node(scene.roots, [&](SceneObjectC* node) {
    if (node->get_type() != SCENE_TYPE_ITEM) {
      return;
    }
    const auto* item = static_cast<SceneItemC*>(node);
    const QuatC& q = item->get_rotation();
    const Vector3C& p = item->get_position();
    const Vector3C& s = item->get_scale();
    for (float v : {q.x, q.y, q.z, q.w, p.x, p.y, p.z, s.x, s.y, s.z}) {
      ASSERT_TRUE(std::isfinite(v)) << what << ": " << item->get_name();
    }
    ASSERT_GE(item->get_mesh_index(), 0) << what;
    ASSERT_LT(static_cast<std::size_t>(item->get_mesh_index()), scene.meshes.size()) << what;
    // The cast turns a negative index into a huge one, so -1 fails this check too: an item must
    // have a material.
    ASSERT_LT(static_cast<std::size_t>(item->get_material_index()), scene.materials.size()) << what;
  });
  for (const auto& mesh : scene.meshes) {
    // Meshes are checked whether or not an item uses them. An ASSERT here returns from this
    // function only; the calling test carries on with its next file.
    for (std::int32_t i = 0; i < mesh->get_face_index_count(); ++i) {
      ASSERT_LT(mesh->get_face_index(i), mesh->get_vertex_count()) << what;
      ASSERT_GE(mesh->get_face_index(i), 0) << what;
    }
  }
}

enum class OutcomeC { refused, read };

struct CaseC {
  const char* file;
  OutcomeC outcome;
  const char* says;  // a part of the error line, when refused
};

// The text is matched with its capitals, anywhere in the error line. Bad indices alone do not
// decide the outcome: IndexOutOfRange.gltf must read and pass expect_sound(), while
// AllIndicesOutOfRange.gltf is refused for having no faces.
const CaseC kPackageCases[] = {
    {"invalid/empty.3ds", OutcomeC::refused, "empty"},
    {"invalid/empty.lwo", OutcomeC::refused, "empty"},
    {"invalid/empty.md5mesh", OutcomeC::refused, "empty"},
    {"invalid/empty.obj", OutcomeC::refused, "empty"},
    {"invalid/empty.off", OutcomeC::refused, "empty"},
    {"invalid/empty.ply", OutcomeC::refused, "empty"},
    {"invalid/empty.raw", OutcomeC::refused, "empty"},
    {"invalid/empty.smd", OutcomeC::refused, "empty"},
    {"invalid/empty.x", OutcomeC::refused, "empty"},
    {"invalid/emptyIrrMesh.xml", OutcomeC::refused, "mesh"},
    {"invalid/OutOfMemory.off", OutcomeC::refused, "353535235358 vertices"},
    {"invalid/malformed.obj", OutcomeC::refused, "face index"},
    {"invalid/malformed2.obj", OutcomeC::read, ""},
    {"glTF2/wrongTypes/badArray.gltf", OutcomeC::refused, "primitives"},
    {"glTF2/wrongTypes/badExtension.gltf", OutcomeC::refused, "KHR_texture_transform"},
    {"glTF2/wrongTypes/badNumber.gltf", OutcomeC::refused, "scale"},
    {"glTF2/wrongTypes/badObject.gltf", OutcomeC::refused, "pbrMetallicRoughness"},
    {"glTF2/wrongTypes/badString.gltf", OutcomeC::refused, "name"},
    {"glTF2/wrongTypes/badUint.gltf", OutcomeC::refused, "index"},
    {"glTF2/IndexOutOfRange/IndexOutOfRange.gltf", OutcomeC::read, ""},
    {"glTF2/IndexOutOfRange/AllIndicesOutOfRange.gltf", OutcomeC::refused, "no faces"},
    {"glTF2/RecursiveNodes/RecursiveNodes.gltf", OutcomeC::refused, "recursive"},
    {"glTF2/MissingBin/BoxTextured.gltf", OutcomeC::refused, "BoxTextured0.bin"},
    {"glTF2/SchemaFailures/sceneWrongType.gltf", OutcomeC::refused, "BoxTextured0.bin"},
    {"glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", OutcomeC::refused,
     "not a finite point"},
    {"glTF2/IncorrectVertexArrays/Cube.gltf", OutcomeC::read, ""},
    {"glTF2/TestNoRootNode/NoScene.gltf", OutcomeC::refused, "No scene"},
    {"glTF2/TestNoRootNode/SceneWithoutNodes.gltf", OutcomeC::refused, "no meshes"},
    {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", OutcomeC::read, ""},
};

TEST(AssimpBadInput, MalformedFilesOfThePackage) {
  if (!fs::is_directory(kModels)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  for (const CaseC& c : kPackageCases) {
    const fs::path path = kModels / c.file;
    // An installed package may lack single models; a missing one is passed over and does not fail
    // the test.
    if (!fs::exists(path)) {
      continue;
    }
    OutsideReadResultC result;
    std::string error;
    const auto scene = read_assimp_scene(path.string(), {}, result, error);
    if (c.outcome == OutcomeC::read) {
      // ASSERT, since the scene is dereferenced next. The refusals below use EXPECT, so one wrong
      // message does not hide the results of the files after it.
      ASSERT_NE(scene, nullptr) << c.file << ": " << error;
      expect_sound(*scene, c.file);
      continue;
    }
    EXPECT_EQ(scene, nullptr) << c.file;
    EXPECT_FALSE(error.empty()) << c.file;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.file << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
  }
}

// The converter names the file in its one line, and writes nothing for a refused file.
TEST(AssimpBadInput, TheConverterSaysWhichFileAndGivesNoText) {
  if (!fs::is_directory(kModels)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  const fs::path path = kModels / "glTF2/RecursiveNodes/RecursiveNodes.gltf";
  ConvertedSceneC out;
  std::string error;
  // Here the message must hold the full path, which the table test above does not ask for.
  EXPECT_FALSE(convert_scene_file(path.string(), {}, out, error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_TRUE(out.text.empty());
}

// The temporary stream is destroyed at the end of its statement, so the file is flushed and closed
// before the path is returned. Binary mode and the string's own length keep NUL bytes and line
// ends as they are.
fs::path write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A one-triangle glTF whose node, indices and animation the cases below spoil.
std::string triangle_gltf(const std::string& node, const std::string& index,
                          const std::string& time) {
  // Three vertices (36 bytes), three 16-bit indices (6 bytes, padded to 8), two key times.
  std::string bytes;
  // Appends values in the machine's own byte order. glTF buffers are little-endian, so this relies
  // on a little-endian machine.
  auto put = [&](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); };
  const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  put(vertices, sizeof vertices);
  // The fourth value is padding: it ends this part at byte 44, so the floats after it start at a
  // multiple of 4. An index of "9" names a vertex beyond the three there are.
  const std::uint16_t indices[4] = {0, 1, static_cast<std::uint16_t>(std::stoi(index)), 0};
  put(indices, sizeof indices);
  // The same text goes into the JSON as the accessor's maximum, so the key time and its stated
  // bound agree even for "1e12". std::stof throws on a number too large for a float.
  const float times[2] = {0.0f, std::stof(time)};
  put(times, sizeof times);
  const float moves[6] = {0, 0, 0, 1, 1, 1};
  put(moves, sizeof moves);
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // Three bytes become four base64 digits of six bits each, with = where no byte is left. The 76
  // bytes make 25 full groups and one of a single byte, so the text has 26 * 4 = 104 characters
  // and ends in ==.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Through unsigned char, as a plain char may be signed: the 0x80 among the bytes of 1.0f would
    // otherwise fill the upper bits with ones and spoil the other digits.
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    encoded += kDigits[(n >> 18) & 63];
    encoded += kDigits[(n >> 12) & 63];
    encoded += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    encoded += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  // The offsets and lengths in this text are fixed and follow the put() calls above: 36 bytes of
  // vertices, 6 of indices and 2 of padding, 8 of times from 44, 24 of moves from 52, 76 in all.
  // Resizing a part means changing them too. The node text is pasted in unaltered, so a case can
  // spoil any of its fields.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[)" +
         node + R"(],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"animations":[{"samplers":[{"input":2,"output":3}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}],
"accessors":[
 {"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
 {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
 {"bufferView":2,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[)" +
         time + R"(]},
 {"bufferView":3,"componentType":5126,"count":2,"type":"VEC3"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6},
 {"buffer":0,"byteOffset":44,"byteLength":8},{"buffer":0,"byteOffset":52,"byteLength":24}],
"buffers":[{"byteLength":76,"uri":"data:application/octet-stream;base64,)" +
         encoded + R"("}]})";
}

TEST(AssimpBadInput, MadeFiles) {
  const fs::path folder = temp_folder("made");
  const std::string good_node = R"({"name":"Tri","mesh":0})";
  struct MadeC {
    const char* name;
    std::string bytes;
    const char* says;  // a part of the error line (empty: any); null: the file reads
  };
  // Stays empty when the model is not installed; the loop then leaves this case out and still
  // tests the other files.
  std::string truncated_glb;
  if (fs::exists(kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb")) {
    std::ifstream in(kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", std::ios::binary);
    truncated_glb.assign(std::istreambuf_iterator<char>(in), {});
    truncated_glb.resize(truncated_glb.size() / 2);
  }
  // Rotation keys of three numbers each (a fuzzing find).
  std::string three = triangle_gltf(good_node, "2", "1");
  // The output accessor keeps three numbers per key while a rotation needs four, a quaternion. The
  // path text must occur in the JSON, or find() returns npos and replace() throws.
  three.replace(three.find(R"("path":"translation")"),
                std::string(R"("path":"translation")").size(), R"("path":"rotation")");
  // good.gltf shows that the unspoilt triangle reads, so the refusals of its variants come from
  // what was changed. 1e39 is beyond the largest float, about 3.4e38. Texts with NUL bytes need an
  // explicit length, or they would end at the first one: 27 bytes for noise.fbx. In chunk.glb, 22
  // bytes and 42 spaces make 64, the 0x40 its header gives as file length, while the chunk length
  // 0xffffffeb is 4294967275.
  const MadeC cases[] = {
      {"good.gltf", triangle_gltf(good_node, "2", "1"), nullptr},
      // A node scaled to nothing (hidden) reads, with no rotation to take apart.
      {"hidden.gltf", triangle_gltf(R"({"name":"Tri","mesh":0,"scale":[0,0,0]})", "2", "1"),
       nullptr},
      {"three.gltf", three, "wrong type"},
      // A triangle fan without points (a fuzzing find): assimp would ask for 64 GB.
      {"fan.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{},"mode":6}]}]})", "fewer than three points"},
      // assimp drops the face itself; the model checks every index all the same.
      {"vertex.gltf", triangle_gltf(good_node, "9", "1"), "no faces"},
      {"infinite.gltf",
       triangle_gltf(R"({"name":"Tri","mesh":0,"translation":[1e39,0,0]})", "2", "1"), "\"Tri\""},
      {"late.gltf", triangle_gltf(good_node, "2", "1e12"), "out of range"},
      {"noise.gltf", std::string("{\"asset\":\x01\xff\xfe[[[["), ""},
      {"noise.fbx", std::string("Kaydara FBX Binary  \0\x1a\0\xff\xff\xff\x7f", 27), ""},
      {"noise.obj", std::string("f 1 2 3\nf -5 99999999 4\nv nan nan nan\n"), ""},
      {"cut.glb", truncated_glb, ""},
      // A JSON chunk announced as 4 GB (a fuzzing find): refused before assimp sizes a
      // buffer by it.
      {"chunk.glb", std::string("glTF\x02\0\0\0\x40\0\0\0\xeb\xff\xff\xffJSON{}", 22) + std::string(42, ' '),
       "announces a chunk of 4294967275 bytes"},
  };
  for (const MadeC& c : cases) {
    if (c.bytes.empty()) {
      continue;
    }
    const fs::path path = write_file(folder / c.name, c.bytes);
    OutsideReadResultC result;
    std::string error;
    const auto scene = read_assimp_scene(path.string(), {}, result, error);
    if (c.says == nullptr) {
      ASSERT_NE(scene, nullptr) << error;
      expect_sound(*scene, c.name);
      continue;
    }
    EXPECT_EQ(scene, nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": " << error;
    // An empty text is found at position 0 of any message, so for those cases this asks nothing
    // more.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

// A FIFO named like a scene file: refused at once, never waited on.
TEST(AssimpBadInput, NoRegularFileIsReadOrWaitedOn) {
  const fs::path folder = temp_folder("fifo");
  for (const char* name : {"pipe.gltf", "pipe.obj", "pipe.ase"}) {
    const fs::path path = folder / name;
    // Nothing opens the writing end, so a plain blocking open for reading would wait for good;
    // that the test finishes at all is part of the check.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << name;
    ConvertedSceneC out;
    std::string error;
    EXPECT_FALSE(convert_scene_file(path.string(), {}, out, error)) << name;
    EXPECT_NE(error.find("FIFO"), std::string::npos) << name << ": " << error;
  }
}

TEST(AssimpBadInput, FilesOverTheLimitAreRefusedUnread) {
  // The short write only creates the file, which resize_file() needs, and the inner braces close
  // the stream before the size changes. One byte above max_bytes is the smallest size over the
  // limit.
  const fs::path path = temp_folder("huge") / "huge.glb";
  { std::ofstream(path, std::ios::binary) << "glTF"; }
  // A sparse file: no disk space, and the size check comes before any read.
  fs::resize_file(path, kOutsideSceneLimit.max_bytes + 1);
  OutsideReadResultC result;
  std::string error;
  EXPECT_EQ(read_assimp_scene(path.string(), {}, result, error), nullptr);
  EXPECT_FALSE(error.empty());
  fs::remove(path);
}

}  // namespace
