/*
 * Feeds scene texts to SceneFileC and checks the nodes, meshes, materials, cameras, lights and
 * messages that result. Most tests go through read(), which sets the line ends and returns a Read
 * owning the file; pointers taken from its scene are valid as long as that Read lives. Nodes find
 * their parents and shared meshes by name among what was read before them, and refer to meshes and
 * materials by index. Damaged text is expected to give a partial scene with messages, while empty
 * text, UTF-16 without a byte-order mark and unreadable paths are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/wzr/test_import_interface.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/text/scene_file.h"

namespace {

// The text must use bare \n: "a\nb" with "\r\n" becomes "a\r\nb", while a \r already there would
// be doubled.
std::string with_line_ends(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += end;
    } else {
      out += c;
    }
  }
  return out;
}

struct Read {
  // Held by pointer, so moving a Read leaves the scene where it is.
  std::unique_ptr<SceneFileC> file = std::make_unique<SceneFileC>();
  bool ok = false;
  WzrSceneC& scene() { return file->get_scene(); }
  // at() throws when the root is missing, so a scene that came out short ends the test instead of
  // reading past the list.
  SceneObjectC* root(std::size_t i) { return scene().roots.at(i).get(); }
  // Gives null when the root is not a SceneItemC.
  SceneItemC* item(std::size_t i) { return dynamic_cast<SceneItemC*>(root(i)); }
  bool has_message(const std::string& part) const {
    for (const std::string& m : file->get_messages()) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

Read read(const std::string& text, ImportInterfaceC* import_interface = nullptr,
          const std::string& line_end = "\r\n") {
  Read r;
  r.ok = r.file->read_text(with_line_ends(text, line_end), import_interface);
  return r;
}

// Shared by several tests: one cuts it at "*GEOMOBJECT" and the UTF-16 test widens it, so a change
// to its nodes or counts reaches those as well.
const char* const kTriangle = R"(*3DSMAX_ASCIIEXPORT	200
*SCENE {
	*SCENE_FIRSTFRAME 0
	*SCENE_LASTFRAME 100
	*SCENE_FRAMESPEED 25
	*SCENE_TICKSPERFRAME 192
}
*GEOMOBJECT {
	*NODE_NAME "Tri"
	*MESH {
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	0.0	0.0	0.0
			*MESH_VERTEX    1	1.0	0.0	0.0
			*MESH_VERTEX    2	0.0	1.0	0.0
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2 AB: 1 BC: 1 CA: 1 SG: 3
		}
	}
}
)";

TEST(SceneFile, AnyLineEndReadsTheSameScene) {
  for (const char* end : {"\r\n", "\r", "\n"}) {
    Read r = read(kTriangle, nullptr, end);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.file->get_version(), 200);
    EXPECT_EQ(r.scene().frame_speed, 25);
    EXPECT_EQ(r.scene().ticks_per_frame, 192);
    EXPECT_EQ(r.scene().last_frame, 100);
    ASSERT_EQ(r.scene().roots.size(), 1u);
    EXPECT_EQ(r.item(0)->get_name(), "Tri");
    // Mesh 0 is the empty mesh that exists in any scene, so the first mesh read gets index 1.
    ASSERT_EQ(r.scene().meshes.size(), 2u);
    const MeshC& mesh = *r.scene().meshes[1];
    EXPECT_EQ(mesh.get_vertex_count(), 3);
    EXPECT_EQ(mesh.get_vertex(1), Vector3C(1, 0, 0));
    EXPECT_EQ(mesh.get_face_index(2), 2);
    EXPECT_EQ(mesh.get_smoothing_group(0), 3u);
    EXPECT_EQ(mesh.get_corner_normal(0), Vector3C(0, 0, 1));  // finished
    EXPECT_EQ(r.item(0)->get_mesh_index(), 1);
    EXPECT_TRUE(r.file->get_messages().empty());
  }
}

// Exports that write only the matrix rows of a node: the node keeps its size.
TEST(SceneFile, NodeWithoutScaleIsNotScaled) {
  Read r = read(R"(*GEOMOBJECT {
	*NODE_NAME "Rows"
	*NODE_TM {
		*NODE_NAME "Rows"
		*TM_ROW0 1 0 0
		*TM_ROW1 0 1 0
		*TM_ROW2 0 0 1
		*TM_ROW3 0 0 0
		*TM_POS 2 0 0
	}
}
)");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.item(0)->get_scale(), Vector3C(1, 1, 1));
  // The position comes from *TM_POS; the zeros in *TM_ROW3 do not override it.
  EXPECT_EQ(r.item(0)->get_position(), Vector3C(2, 0, 0));
}

TEST(SceneFile, EmptyMeshZeroAlwaysExists) {
  Read r = read("*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"Helperless\"\n}\n");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.scene().meshes.size(), 1u);
  EXPECT_EQ(r.scene().meshes[0]->get_vertex_count(), 0);
  // A node without a mesh refers to the empty one, so its index is valid to follow.
  EXPECT_EQ(r.item(0)->get_mesh_index(), 0);
}

TEST(SceneFile, NodeNamesGiveItemKinds) {
  struct Case {
    const char* written;
    std::uint8_t kind;
    const char* name;
  };
  // The word before the first "->" chooses the kind, in upper or lower case, and is cut from the
  // name even when it is unknown or empty. Splitting stops there: "a->b->c" keeps "b->c".
  const Case cases[] = {
      {"Box01", ITEM_KIND_PLAIN, "Box01"},          {"Texture->Quad", ITEM_KIND_TEXTURE, "Quad"},
      {"tExTuRe->Quad", ITEM_KIND_TEXTURE, "Quad"}, {"billboard->Flare01", ITEM_KIND_BILLBOARD, "Flare01"},
      {"STREAM->s", ITEM_KIND_STREAM, "s"},         {"warp->w", ITEM_KIND_WARP, "w"},
      {"PNoise->n", ITEM_KIND_PNOISE, "n"},         {"crossarray->c", ITEM_KIND_CROSSARRAY, "c"},
      {"foo->bar", ITEM_KIND_PLAIN, "bar"},         {"a->b->c", ITEM_KIND_PLAIN, "b->c"},
      {"->x", ITEM_KIND_PLAIN, "x"},
  };
  for (const Case& c : cases) {
    Read r = read(std::string("*GEOMOBJECT {\n*NODE_NAME \"") + c.written + "\"\n}\n");
    ASSERT_EQ(r.scene().roots.size(), 1u) << c.written;
    EXPECT_EQ(r.root(0)->get_item_kind(), c.kind) << c.written;
    EXPECT_EQ(r.root(0)->get_name(), c.name) << c.written;
  }
}

TEST(SceneFile, ParentsMustComeFirst) {
  Read r = read(R"(*GEOMOBJECT {
*NODE_NAME "Child"
*NODE_PARENT "Parent"
}
*GEOMOBJECT {
*NODE_NAME "Parent"
}
*HELPEROBJECT {
*NODE_NAME "Late"
*NODE_PARENT "Parent"
*HELPER_CLASS "Dummy"
}
*GEOMOBJECT {
*NODE_NAME "Orphan"
*NODE_PARENT "Nobody"
}
)");
  // "Child" was read before "Parent" existed and is not moved later. "Orphan" names a node that
  // does not exist, so it becomes a root too, while "Late" hangs below its parent.
  ASSERT_EQ(r.scene().roots.size(), 3u);
  EXPECT_EQ(r.root(0)->get_name(), "Child");
  EXPECT_EQ(r.root(0)->get_parent_name(), "Parent");  // kept
  EXPECT_EQ(r.root(1)->get_name(), "Parent");
  ASSERT_EQ(r.root(1)->get_child_count(), 1);
  auto* late = dynamic_cast<SceneItemC*>(r.root(1)->get_child(0));
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->get_name(), "Late");
  // The class is stored as a number; "Dummy" gives 1.
  EXPECT_EQ(late->get_helper_class(), 1);
  EXPECT_EQ(r.root(2)->get_name(), "Orphan");
}

TEST(SceneFile, FirstMatchInPreOrderIsTheParent) {
  // Two nodes named "Dup": the one reached first depth-first wins, even when it was
  // read later (it hangs below an earlier root).
  Read r = read(R"(*GEOMOBJECT {
*NODE_NAME "A"
}
*GEOMOBJECT {
*NODE_NAME "Dup"
}
*GEOMOBJECT {
*NODE_NAME "Dup"
*NODE_PARENT "A"
}
*GEOMOBJECT {
*NODE_NAME "Kid"
*NODE_PARENT "Dup"
}
)");
  ASSERT_EQ(r.scene().roots.size(), 2u);
  // When "Kid" is read, the order of the search is "A", the "Dup" below it, then the root "Dup".
  // The inner one is met first, although the root one was read first.
  SceneObjectC* inner_dup = r.root(0)->get_child(0);
  ASSERT_NE(inner_dup, nullptr);
  ASSERT_EQ(inner_dup->get_child_count(), 1);
  EXPECT_EQ(inner_dup->get_child(0)->get_name(), "Kid");
  EXPECT_EQ(r.root(1)->get_child_count(), 0);
}

TEST(SceneFile, GroupHeadIsTheParentWithoutSearch) {
  Read r = read(R"(*HELPEROBJECT {
*NODE_NAME "Gang"
}
*GROUP "Gang" {
	*HELPEROBJECT {
		*NODE_NAME "Gang"
		*HELPER_CLASS "Dummy"
	}
	*GEOMOBJECT {
		*NODE_NAME "Member"
		*NODE_PARENT "Gang"
	}
}
*GEOMOBJECT {
*NODE_NAME "Outside"
*NODE_PARENT "Gang"
}
)");
  ASSERT_EQ(r.scene().roots.size(), 2u);
  // "Member" goes straight to the helper that heads its group. A search of the tree would have
  // stopped at root 0, which has the same name.
  SceneObjectC* head = r.root(1);
  EXPECT_EQ(head->get_name(), "Gang");
  ASSERT_EQ(head->get_child_count(), 1);
  EXPECT_EQ(head->get_child(0)->get_name(), "Member");
  // Outside the group the tree search finds the first "Gang".
  ASSERT_EQ(r.root(0)->get_child_count(), 1);
  EXPECT_EQ(r.root(0)->get_child(0)->get_name(), "Outside");
}

TEST(SceneFile, MeshReferencesSeeOnlyEarlierNodes) {
  // Drops the header and the scene block, so the text starts at the triangle's node.
  const std::string mesh_node = std::string(kTriangle).substr(std::string(kTriangle).find("*GEOMOBJECT"));
  Read r = read(mesh_node + R"(*GEOMOBJECT {
*NODE_NAME "Copy"
*MESH_REF {
	*REF_TARGET "Tri"
}
}
*GEOMOBJECT {
*NODE_NAME "Early"
*MESH_REF {
	*REF_TARGET "Later"
}
}
*GEOMOBJECT {
*NODE_NAME "Later"
*MESH {
}
}
)");
  ASSERT_EQ(r.scene().roots.size(), 4u);
  // The copy holds the same index as "Tri", so both nodes use one mesh.
  EXPECT_EQ(r.item(1)->get_mesh_index(), r.item(0)->get_mesh_index());
  // "Later" has a mesh but had not been read yet, so the reference stays at the empty mesh 0 and a
  // message names it.
  EXPECT_EQ(r.item(2)->get_mesh_index(), 0);
  EXPECT_TRUE(r.has_message("*MESH_REF names \"Later\""));
}

TEST(SceneFile, FaceLinesCarryTheSmoothingGroupOver) {
  Read r = read(R"(*GEOMOBJECT {
*NODE_NAME "M"
*MESH {
*MESH_NUMVERTEX 3
*MESH_NUMFACES 4
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 0 0
*MESH_VERTEX 2 0 1 0
}
*MESH_FACE_LIST {
*MESH_FACE 0: A: 0 B: 1 C: 2
*MESH_FACE 1: A: 0 B: 1 C: 2 SG: 6
*MESH_FACE 2: A: 2 B: 1 C: 0
*MESH_FACE 3: B: 1 SG: 1
}
}
}
)");
  const MeshC& mesh = *r.scene().meshes.at(1);
  ASSERT_EQ(mesh.get_smoothing_group_count(), 4);
  // Face 0 has no SG and none came before it, so it gets 0. Face 1 sets 6, face 2 has none and
  // keeps the 6, face 3 sets 1.
  EXPECT_EQ(mesh.get_smoothing_group(0), 0u);
  EXPECT_EQ(mesh.get_smoothing_group(1), 6u);
  EXPECT_EQ(mesh.get_smoothing_group(2), 6u);
  EXPECT_EQ(mesh.get_smoothing_group(3), 1u);
  // A, B and C start at 0 on every face line.
  EXPECT_EQ(mesh.get_face_index(9), 0);
  // Face 3 covers indices 9 to 11 and names B alone, so A is 0 and not the 2 of the face before.
  EXPECT_EQ(mesh.get_face_index(10), 1);
  EXPECT_EQ(mesh.get_face_index(11), 0);
}

TEST(SceneFile, MaterialsAndTextures) {
  // Declared before the Read, so the file handles it owns are destroyed after the scene that
  // refers to them.
  TestImportInterfaceC host;
  Read r = read(R"(*MATERIAL_LIST {
	*MATERIAL_COUNT 3
	*MATERIAL 0 {
		*MATERIAL_SHINE 0.25
		*MATERIAL_SHINESTRENGTH 1.5
		*MAP_DIFFUSE {
			*BITMAP "C:\maps\first.jpg"
			*BITMAP "C:\maps\wall!atx.jpg"
			*UVW_U_OFFSET 0.0
		}
		*CONTROL_MAT_DIFFUSE {
			KEY 0 1 0 0
			KEY 100 0 0 1
		}
		*CONTROL_MAT_OPACITY {
			*CONTROL_TCB_FLOAT_KEY 0 0.5 0 0 0 0 0
		}
		*MATERIAL_SPECULAR 0.1 0.1 0.1
	}
	*MATERIAL 1 {
		*MATERIAL_SHINESTRENGTH 0.5
		*MAP_DIFFUSE {
			*BITMAP "gone.missing"
		}
	}
	*MATERIAL 2 {
	}
}
*GEOMOBJECT {
*NODE_NAME "A"
*MATERIAL_REF 1
}
*GEOMOBJECT {
*NODE_NAME "B"
*MATERIAL_REF 3
}
*GEOMOBJECT {
*NODE_NAME "C"
*MATERIAL_REF -1
}
)",
                &host);
  ASSERT_EQ(r.scene().materials.size(), 3u);
  MaterialC& first = *r.scene().materials[0];
  EXPECT_EQ(first.get_shine(), 0.25f);
  EXPECT_EQ(first.specular, ColorC(1, 1, 1, 1));  // strength clamped to 1
  // Of the two *BITMAP lines the last one counts.
  EXPECT_EQ(first.get_texture_path(), "C:\\maps\\wall!atx.jpg");
  ASSERT_NE(first.get_texture(), nullptr);
  // The request turns "wall!atx.jpg" into "wall.atx", while the path kept in the material stays as
  // written.
  EXPECT_STREQ(first.get_texture()->get_name(), "C:\\maps\\wall.atx");
  ASSERT_NE(first.get_diffuse_track(), nullptr);
  EXPECT_EQ(first.get_diffuse_track()->get_interpolation(), TRACK_LINEAR);
  // Time 50 is halfway between the red key at 0 and the blue one at 100, which gives (0.5, 0,
  // 0.5). The opacity track has a single key, so its 0.5 holds at this time too.
  first.evaluate(50);
  EXPECT_EQ(first.diffuse, ColorC(0.5f, 0, 0.5f, 1));
  EXPECT_EQ(first.opacity, 0.5f);
  // The strength fills all four channels, alpha included. The 0.1 values of *MATERIAL_SPECULAR in
  // material 0 therefore do not show in its colour.
  EXPECT_EQ(r.scene().materials[1]->specular, ColorC(0.5f, 0.5f, 0.5f, 0.5f));
  // The host gives no handle for a path ending in ".missing", and the material stays usable
  // without a texture.
  EXPECT_EQ(r.scene().materials[1]->get_texture(), nullptr);
  ASSERT_EQ(host.requests.size(), 3u);  // the empty path is requested too
  EXPECT_EQ(host.requests[2].path, "");
  EXPECT_EQ(host.requests[0].super_class, 0x2000001u);
  EXPECT_EQ(host.requests[0].class_id, ClassIdentifierC(0, 0));
  // With three materials the valid references are 0 to 2; the 3 and the -1 of the other nodes
  // leave their index at 0.
  EXPECT_EQ(r.item(0)->get_material_index(), 1);
  EXPECT_EQ(r.item(1)->get_material_index(), 0);  // out of range: ignored
  EXPECT_EQ(r.item(2)->get_material_index(), 0);
}

TEST(SceneFile, MaterialHeaderLineMustFollowDirectly) {
  Read r = read(R"(*MATERIAL_LIST {
	*MATERIAL_COUNT 1
	*COMMENT "in the way"
	*MATERIAL 0 {
		*MATERIAL_SHINE 0.25
	}
}
*GEOMOBJECT {
*NODE_NAME "After"
}
)");
  ASSERT_EQ(r.scene().materials.size(), 1u);
  // The comment was taken for the header, so the body was skipped as a block and the
  // list's own "}" closed the material; the list then skips the next block as unknown.
  EXPECT_EQ(r.scene().materials[0]->get_shine(), 1.0f);
  // "After" was inside the list as far as the reader could tell, so it went with the skipped
  // block.
  EXPECT_EQ(r.scene().roots.size(), 0u);
}

TEST(SceneFile, KeyLinesAndInterpolation) {
  Read r = read(R"(*GEOMOBJECT {
*NODE_NAME "Anim"
*TM_ANIMATION {
	*CONTROL_POS_TRACK {
		*CONTROL_POS_SAMPLE 0 0 0 0
		*CONTROL_POS_SAMPLE 200 10 20 30
	}
	*CONTROL_ROT_TCB {
		*CONTROL_TCB_ROT_KEY 0 0 0 1 0 0 0 0 0 0
		*CONTROL_TCB_ROT_KEY 100 0 0 1 15.707963 0.5 0 0 0 0
	}
	*CONTROL_SCALE_TCB {
		*CONTROL_TCB_SCALE_KEY 0 1 1 1 0 0 1 0 0 0 0 0 0
		*CONTROL_TCB_SCALE_KEY 100 2 2 2 0 0 1 0 0 0 0 0
	}
}
}
)");
  SceneItemC* item = r.item(0);
  ASSERT_NE(item->get_position_track(), nullptr);
  EXPECT_EQ(item->get_position_track()->get_interpolation(), TRACK_LINEAR);
  // Sample lines carry no tension, so it stays 0.
  EXPECT_EQ(item->get_position_track()->get_key(1)->tension, 0.0f);
  item->evaluate(50, 0);
  // Time 50 is a quarter of the way to the key at 200: 10, 20 and 30 become 2.5, 5 and 7.5.
  EXPECT_EQ(item->get_position(), Vector3C(2.5f, 5, 7.5f));
  ASSERT_NE(item->get_rotation_track(), nullptr);
  EXPECT_EQ(item->get_rotation_track()->get_interpolation(), TRACK_TCB);
  // The angle 15.707963 is 5 pi, two and a half turns; the key keeps the 2 whole turns as a count.
  EXPECT_EQ(item->get_rotation_track()->get_key(1)->turns, 2);
  EXPECT_EQ(item->get_rotation_track()->get_key(1)->tension, 0.5f);
  // The second scale line lacks one number: both scale tracks turn linear.
  EXPECT_EQ(item->get_scale_track()->get_interpolation(), TRACK_LINEAR);
  EXPECT_EQ(item->get_scale_axis_track()->get_interpolation(), TRACK_LINEAR);
  // On linear tracks time 50 is halfway from 1 to 2. The complete first line does not help: one
  // short line decides for the whole track.
  EXPECT_EQ(item->get_scale(), Vector3C(1.5f, 1.5f, 1.5f));
}

TEST(SceneFile, NodeTransform) {
  Read r = read(R"(*GEOMOBJECT {
*NODE_NAME "T"
*NODE_TM {
	*NODE_NAME "T"
	*TM_ROW0 9 9 9
	*TM_POS 1 2 3
	*TM_ROTAXIS 0 0 1
	*TM_ROTANGLE 0
	*TM_SCALE 2 1 1
	*TM_SCALEAXIS 0 0 1
	*TM_SCALEAXISANG 1.5707963
	*TM_FLIP -1
}
}
)");
  SceneItemC* item = r.item(0);
  EXPECT_EQ(item->get_position(), Vector3C(1, 2, 3));
  EXPECT_EQ(item->get_scale(), Vector3C(2, 1, 1));
  // The scale axis turned a quarter about z scales along y instead of x; the mirror
  // factor negates; then the translation.
  const Matrix3C& m = item->get_node_matrix();
  // The point (1, 0, 0) lies across the stretched direction and keeps its length; the mirror makes
  // it (-1, 0, 0), and adding (1, 2, 3) gives (0, 2, 3). The point (0, 1, 0) doubles to (0, 2, 0),
  // turns into (0, -2, 0) and ends at (1, 0, 3). *TM_ROW0 takes no part.
  const Vector3C x = m.transform_point(Vector3C(1, 0, 0));
  const Vector3C y = m.transform_point(Vector3C(0, 1, 0));
  EXPECT_NEAR(x.x, 0.0f, 1e-5f);
  EXPECT_NEAR(x.y, 2.0f, 1e-5f);
  EXPECT_NEAR(y.x, 1.0f, 1e-5f);
  EXPECT_NEAR(y.y, 0.0f, 1e-5f);
  EXPECT_NEAR(y.z, 3.0f, 1e-5f);
}

TEST(SceneFile, CamerasAndLights) {
  Read r = read(R"(*CAMERAOBJECT {
	*NODE_NAME "Cam"
	*CAMERA_TYPE Target
	*NODE_TM {
		*NODE_NAME "Cam"
		*TM_POS 0 -10 0
	}
	*NODE_TM {
		*NODE_NAME "Cam.Target"
		*TM_POS 0 0 0
	}
	*CAMERA_SETTINGS {
		*TIMEVALUE 0
		*CAMERA_NEAR 1
		*CAMERA_FAR 500
		*CAMERA_FOV 0.8
	}
	*TM_ANIMATION {
		*NODE_NAME "Cam"
		*CONTROL_POS_TRACK {
			*CONTROL_POS_SAMPLE 0 0 -10 0
			*CONTROL_POS_SAMPLE 100 0 -20 0
		}
		*CONTROL_FLOAT_LINEAR {
			KEY 0 0
			KEY 100 1
		}
	}
	*TM_ANIMATION {
		*NODE_NAME "Cam.Target"
		*CONTROL_POS_TRACK {
			*CONTROL_POS_SAMPLE 0 0 0 5
		}
	}
}
*LIGHTOBJECT {
	*NODE_NAME "Lamp"
	*NODE_TM {
		*NODE_NAME "Lamp"
		*TM_POS 1 1 1
	}
	*NODE_TM {
		*NODE_NAME "Lamp.Target"
		*TM_POS 9 9 9
	}
	*LIGHT_SETTINGS {
		*LIGHT_COLOR 1 0.5 0.25
		*LIGHT_INTENS 2
	}
	*TM_ANIMATION {
		*NODE_NAME "Lamp.Target"
		*CONTROL_POS_TRACK {
			*CONTROL_POS_SAMPLE 0 7 7 7
		}
	}
}
)");
  ASSERT_EQ(r.scene().cameras.size(), 1u);
  CameraC& camera = *r.scene().cameras[0];
  // The node name inside each *NODE_TM tells the camera's own transform from that of its target.
  EXPECT_EQ(camera.get_position(), Vector3C(0, -10, 0));
  EXPECT_EQ(camera.get_target_position(), Vector3C(0, 0, 0));
  EXPECT_EQ(camera.get_far(), 500.0f);
  EXPECT_FLOAT_EQ(camera.get_field_of_view(), 0.8f);
  // Comes after the checks of the resting values because it overwrites position and target.
  // Halfway between the keys, y is -15 and the roll 0.5; the target has one key, so it moves to
  // that key's (0, 0, 5).
  camera.evaluate(50, 0);
  EXPECT_EQ(camera.get_position(), Vector3C(0, -15, 0));
  EXPECT_EQ(camera.get_target_position(), Vector3C(0, 0, 5));
  EXPECT_EQ(camera.get_roll(), 0.5f);
  // The camera also makes a root item, which refers to it by index. The light makes none, hence
  // one root for the two objects.
  ASSERT_EQ(r.scene().roots.size(), 1u);
  auto* camera_item = dynamic_cast<CameraItemC*>(r.root(0));
  ASSERT_NE(camera_item, nullptr);
  EXPECT_EQ(camera_item->get_name(), "Cam");
  EXPECT_EQ(camera_item->get_camera_index(), 0);
  ASSERT_EQ(r.scene().lights.size(), 1u);
  LightC& light = *r.scene().lights[0];
  EXPECT_EQ(light.get_position(), Vector3C(1, 1, 1));
  // The intensity is kept apart and not multiplied into the colour; alpha is 1.
  EXPECT_EQ(light.get_diffuse(), ColorC(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(light.get_intensity(), 2.0f);
  // The one track in the light's block belongs to "Lamp.Target" and must not move the lamp itself.
  EXPECT_EQ(light.get_position_track(), nullptr);
}

TEST(SceneFile, Morphs) {
  Read r = read(R"(*GEOMOBJECT {
*NODE_NAME "Blob"
*MORPH {
	*MORPH_VERTEX_LIST {
	}
}
*MESH {
*MESH_NUMVERTEX 2
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 1 1
}
}
*MORPH {
	*MORPH_NUMKEYS 2
	*MORPH_NUMVERTICES 2
	*MORPH_CONTROLER {
		k x y 0 0.5 9 9 1 2 3 4 1 0
		k x y	100	0 0 0 0 0 0 0 0 1
	}
	*MORPH_VERTEX_LIST {
		*V 0 0 0 0
		*V 1 2 2 2
	}
	*MORPH_VERTEX_LIST {
		*V 0 4 4 4
		*V 1 6 6 6
	}
}
}
)");
  SceneItemC* item = r.item(0);
  ASSERT_TRUE(item->has_morph());
  // The first *MORPH came before the mesh: its target is empty (no vertices then).
  ASSERT_EQ(item->get_morph_targets().size(), 3u);
  EXPECT_TRUE(item->get_morph_targets()[0].empty());
  // Targets of all *MORPH blocks go into one list: the empty one is 0, so the second vertex list
  // of the second block is 2.
  EXPECT_EQ(item->get_morph_targets()[2][1], Vector3C(6, 6, 6));
  // The first three words of a key line are passed over. For key 0 the rest reads as time 0,
  // tension 0.5, two unused numbers, the four in and out weights 1 to 4, and then the weights 1
  // and 0.
  const MorphKeyC* key = item->get_morph_track()->get_key(0);
  EXPECT_EQ(key->tension, 0.5f);
  EXPECT_EQ(key->unused_a, 9.0f);
  EXPECT_EQ(key->in_weight_incoming, 1.0f);
  EXPECT_EQ(key->out_weight_outgoing, 4.0f);
  EXPECT_EQ(key->weights, (std::vector<float>{1, 0}));
  // This line has tabs around the time, which separate numbers just as blanks do.
  EXPECT_EQ(item->get_morph_track()->get_key(1)->time, 100);
}

TEST(SceneFile, RejectsWhatIsNoSceneText) {
  Read empty = read("");
  EXPECT_FALSE(empty.ok);
  EXPECT_TRUE(empty.has_message("empty"));
  // UTF-16 without a byte-order mark.
  for (const std::string& bytes : {std::string("*\0""3\0D\0", 6), std::string("\0*\0""3", 4)}) {
    // The literals are split before the 3 because "\03" would be a single octal escape, and the
    // explicit lengths keep the NUL bytes. The first holds "*3D" with the low byte first, the
    // second "*3" with the high byte first.
    Read utf16;
    utf16.ok = utf16.file->read_text(bytes, nullptr);
    EXPECT_FALSE(utf16.ok);
    EXPECT_TRUE(utf16.has_message("UTF-16"));
  }
  SceneFileC missing;
  EXPECT_FALSE(missing.load_file("/nonexistent/scene.wzr", nullptr));
  EXPECT_FALSE(missing.get_messages().empty());
}

TEST(SceneFile, TheFirstMessageSaysWhyAFileDoesNotRead) {
  struct CaseC {
    const char* path;
    const char* message;
  };
  // The paths need no test data, but they assume a system that has /dev/zero, such as Linux.
  const CaseC cases[] = {
      {"/nonexistent/scene.wzr", "no such file or directory"},
      {"/dev/zero", "not a regular file: a character device"},  // endless: never read
      {"/", "not a regular file: a folder"},
  };
  for (const CaseC& c : cases) {
    SceneFileC file;
    EXPECT_FALSE(file.load_file(c.path, nullptr)) << c.path;
    ASSERT_FALSE(file.get_messages().empty()) << c.path;
    // The reason has to be the first message, whatever may follow it.
    EXPECT_EQ(file.get_messages().front(), c.message);
  }
}

std::string utf16(const std::string& text, bool big_endian, bool odd_byte) {
  std::string bytes = big_endian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (const char c : text) {
    // A zero byte beside each character is correct UTF-16 up to 0xFF: 'A' becomes 00 41 or 41 00.
    bytes += big_endian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
  }
  // A character past 0xFF after the scene.
  bytes += big_endian ? std::string("\x4E\x2D", 2) : std::string("\x2D\x4E", 2);
  // The extra byte is half a character, and the reader has to cope with the odd length.
  return odd_byte ? bytes + 'x' : bytes;
}

TEST(SceneFile, Utf16WithAByteOrderMarkReadsAsItsEightBitText) {
  const std::string text = with_line_ends(kTriangle, "\r\n");
  // The plain text serves as the reference for the four wide forms.
  Read narrow;
  narrow.ok = narrow.file->read_text(text, nullptr);
  ASSERT_TRUE(narrow.ok);
  for (const bool big_endian : {false, true}) {
    for (const bool odd_byte : {false, true}) {
      SCOPED_TRACE(std::string(big_endian ? "big" : "little") + (odd_byte ? ", odd byte" : ""));
      Read wide;
      // read() would not do here: it replaces the byte 0A by two bytes, which would shift all the
      // byte pairs behind it.
      wide.ok = wide.file->read_text(utf16(text, big_endian, odd_byte), nullptr);
      ASSERT_TRUE(wide.ok);
      // The wide text has one more character at its end, and sometimes a loose byte; neither may
      // add a message.
      EXPECT_EQ(wide.file->get_messages(), narrow.file->get_messages());
      ASSERT_EQ(wide.scene().roots.size(), narrow.scene().roots.size());
      EXPECT_EQ(wide.item(0)->get_name(), narrow.item(0)->get_name());
      EXPECT_EQ(wide.scene().frame_speed, narrow.scene().frame_speed);
      ASSERT_EQ(wide.scene().meshes.size(), narrow.scene().meshes.size());
      // The last mesh is the triangle, since the empty mesh comes first.
      const MeshC& wide_mesh = *wide.scene().meshes.back();
      const MeshC& narrow_mesh = *narrow.scene().meshes.back();
      ASSERT_EQ(wide_mesh.get_vertex_count(), narrow_mesh.get_vertex_count());
      for (std::int32_t i = 0; i < wide_mesh.get_vertex_count(); ++i) {
        EXPECT_EQ(wide_mesh.get_vertex(i), narrow_mesh.get_vertex(i));
      }
    }
  }
}

// Some exporters count the colour faces with "*MESH_NUMCFACES": the list is read whole
// and the nodes after it are still found.
TEST(SceneFile, ColourFacesCountedEitherWay) {
  for (const char* count_word : {"*MESH_NUMCVFACES", "*MESH_NUMCFACES"}) {
    SCOPED_TRACE(count_word);
    Read r = read(std::string(R"(*GEOMOBJECT {
	*NODE_NAME "Coloured"
	*MESH {
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX 0	0 0 0
			*MESH_VERTEX 1	1 0 0
			*MESH_VERTEX 2	0 1 0
		}
		*MESH_FACE_LIST {
			*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 SG: 1
		}
		*MESH_NUMCVERTEX 2
		*MESH_CVERTLIST {
			*MESH_VERTCOL 0	1 0 0
			*MESH_VERTCOL 1	0 1 0
		}
		)") + count_word + R"( 1
		*MESH_CFACELIST {
			*MESH_CFACE 0	1	0	0
		}
	}
}
*GEOMOBJECT {
	*NODE_NAME "After"
}
)");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.file->get_messages().empty());
    ASSERT_EQ(r.scene().roots.size(), 2u);
    // This node is found only if the colour list ended at its own brace, which depends on the
    // count having been understood.
    EXPECT_EQ(r.item(1)->get_name(), "After");
    const MeshC& mesh = *r.scene().meshes.at(1);
    EXPECT_EQ(mesh.get_face_count(), 1);
    ASSERT_EQ(mesh.get_colour_face_index_count(), 3);
    // The first number of a *MESH_CFACE line is the face, the next three are its corners: "0 1 0
    // 0" gives colour 1 to corner 0.
    EXPECT_EQ(mesh.get_colour_face_index(0), 1);
  }
}

TEST(SceneFile, DamagedFilesGivePartialScenes) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t roots;
    const char* message;  // part of an expected message, or ""
  };
  // A count in the text is no promise: with 2000000000 vertices announced, reading has to stop
  // where the text does, and a negative count reads nothing. Nodes whose block was cut off still
  // count as roots.
  const std::vector<Case> cases = {
      {"unclosed braces", "*GEOMOBJECT {\n*NODE_NAME \"Cut\"\n*MESH {\n*MESH_NUMVERTEX 1\n", 1,
       "ends inside a block"},
      {"huge counts end with the file",
       "*GEOMOBJECT {\n*NODE_NAME \"Big\"\n*MESH {\n*MESH_NUMVERTEX 2000000000\n"
       "*MESH_NUMFACES 2000000000\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 1 2 3\n",
       1, "ends inside a block"},
      {"negative counts read no elements",
       "*GEOMOBJECT {\n*NODE_NAME \"Neg\"\n*MESH {\n*MESH_NUMVERTEX -5\n*MESH_VERTEX_LIST {\n}\n}\n}\n",
       1, ""},
      {"material count beyond the file", "*MATERIAL_LIST {\n*MATERIAL_COUNT 2147483647\n", 0,
       "ends inside a block"},
      {"stray closing brace ends the scene", "}\n*GEOMOBJECT {\n*NODE_NAME \"Never\"\n}\n", 0,
       "outside every block"},
      {"statements before the name are skipped",
       "*GEOMOBJECT {\n*NODE_PARENT \"x\"\n*MESH {\n*MESH_NUMVERTEX 1\n}\n*NODE_NAME \"Named\"\n}\n", 1,
       ""},
      {"NUL bytes end a line's text", std::string("*GEOMOBJECT {\n*NODE_NAME \"Nul\0led\"\n}\n", 35),
       1, ""},
      {"lines of any length", "*GEOMOBJECT {\n*NODE_NAME \"" + std::string(5000, 'n') + "\"\n}\n", 1,
       ""},
  };
  for (const Case& c : cases) {
    Read r = read(c.text);
    // Damage is reported through messages and does not make the read fail.
    EXPECT_TRUE(r.ok) << c.what;
    EXPECT_EQ(r.scene().roots.size(), c.roots) << c.what;
    // An empty string means that the case asks for no particular message.
    if (*c.message != '\0') {
      EXPECT_TRUE(r.has_message(c.message)) << c.what;
    }
  }
}

TEST(SceneFile, BadIndexesAreKeptButNeverFollowed) {
  Read r = read(R"(*GEOMOBJECT {
*NODE_NAME "Bad"
*MESH {
*MESH_NUMVERTEX 2
*MESH_NUMFACES 2
*MESH_VERTEX_LIST {
*MESH_VERTEX 0 0 0 0
*MESH_VERTEX 1 1 0 0
}
*MESH_FACE_LIST {
*MESH_FACE 0: A: 0 B: 1 C: 99999 SG: 1
*MESH_FACE 1: A: -4 B: 1 C: 0 SG: 1
}
*MESH_NUMTVERTEX 1
*MESH_TVERTLIST {
*MESH_TVERT 0 0.5 0.5 0
}
*MESH_NUMTVFACES 1
*MESH_TFACELIST {
*MESH_TFACE 0 0 7 -1
}
*MESH_NUMCVERTEX 1
*MESH_CVERTLIST {
*MESH_VERTCOL 0 1 0 0
}
*MESH_NUMCVFACES 1
*MESH_CFACELIST {
*MESH_CFACE 0 3 0 0
}
}
}
)");
  const MeshC& mesh = *r.scene().meshes.at(1);
  // The index is stored as written, although the mesh has two vertices; the face that uses it gets
  // a zero normal.
  EXPECT_EQ(mesh.get_face_index(2), 99999);
  EXPECT_EQ(mesh.get_face_normal(0), Vector3C(0, 0, 0));
  // Corner 4 names vertex 1, which exists, but the -4 in the same face makes all of it broken. The
  // texture and colour indices out of range must not disturb the reading either; their values are
  // not checked here.
  EXPECT_EQ(mesh.get_corner_normal(4), Vector3C(0, 0, 0));
}

TEST(SceneFile, DeepNestingNeitherOverflowsNorHangs) {
  std::string deep_blocks = "*SOMETHING {\n";
  // None of these blocks is closed. A skip that called itself for each level could exhaust the
  // stack at this depth.
  for (int i = 0; i < 200000; ++i) deep_blocks += "*X {\n";
  deep_blocks += "*GEOMOBJECT {\n*NODE_NAME \"Hidden\"\n}\n";
  Read skipped = read(deep_blocks);
  EXPECT_TRUE(skipped.ok);
  // The node lies inside the skipped blocks, so it must not turn up as a root.
  EXPECT_EQ(skipped.scene().roots.size(), 0u);

  std::string groups;
  // Groups are read and not skipped, so their nesting is held by a limit, which the message
  // reports.
  for (int i = 0; i < 5000; ++i) groups += "*GROUP \"g\" {\n";
  groups += "*GEOMOBJECT {\n*NODE_NAME \"In\"\n}\n";
  Read grouped = read(groups);
  EXPECT_TRUE(grouped.ok);
  EXPECT_TRUE(grouped.has_message("nested too deep"));

  // A chain of parents deeper than any real tree: the excess goes to the root.
  std::string chain;
  for (int i = 0; i < 3000; ++i) {
    chain += "*HELPEROBJECT {\n*NODE_NAME \"n" + std::to_string(i) + "\"\n";
    // Each node names the one before it, so without a limit the chain would be 3000 levels deep.
    if (i > 0) chain += "*NODE_PARENT \"n" + std::to_string(i - 1) + "\"\n";
    chain += "}\n";
  }
  Read deep = read(chain);
  ASSERT_TRUE(deep.ok);
  EXPECT_TRUE(deep.has_message("would nest deeper"));
  EXPECT_GT(deep.scene().roots.size(), 1u);
  int depth = 0;
  // Follows the first child down from root 0 and relies on get_child(0) giving null at a leaf. The
  // root counts as 1, so the result is the number of levels, which has to reach the limit exactly.
  for (SceneObjectC* node = deep.root(0); node != nullptr; node = node->get_child(0)) ++depth;
  EXPECT_EQ(depth, kMaxTreeDepth);
}

}  // namespace
