/*
 * Checks the scene report by loading small scene texts into an importer and reading back what
 * describe_scene writes. The first test parses the JSON for a tick halfway through the animation
 * and compares it with values worked out by hand, then looks at the plain text form without a
 * tick. The second compares the raw JSON text, because parsing would hide how bytes and floats are
 * written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "wzr/importer/wzr_importer.h"
#include "wzr/report/scene_report.h"

namespace {

// Both animations run from tick 0 to 1600, which makes tick 800 their midpoint. The mesh node
// hangs below "Base", so its local and world positions differ, and the second NODE_TM of the
// camera supplies its target.
const char* const kScene = R"(*3DSMAX_ASCIIEXPORT 200
*SCENE {
	*SCENE_FIRSTFRAME 0
	*SCENE_LASTFRAME 50
	*SCENE_FRAMESPEED 30
	*SCENE_TICKSPERFRAME 160
}
*HELPEROBJECT {
	*NODE_NAME "Base"
	*HELPER_CLASS "Dummy"
	*NODE_TM {
		*TM_POS 10 0 0
		*TM_SCALE 1 1 1
	}
}
*GEOMOBJECT {
	*NODE_NAME "stream->Mover\One"
	*NODE_PARENT "Base"
	*TM_ANIMATION {
		*CONTROL_POS_LINEAR {
			*CONTROL_POS_KEY 0 0 0 0
			*CONTROL_POS_KEY 1600 0 8 0
		}
		*CONTROL_ROT_LINEAR {
			*CONTROL_ROT_KEY 0 0 0 1 0
			*CONTROL_ROT_KEY 1600 0 0 1 1.57079633
		}
	}
}
*CAMERAOBJECT {
	*NODE_NAME "Eye"
	*NODE_TM {
		*TM_POS 0 -5 0
	}
	*NODE_TM {
		*NODE_NAME "Eye.Target"
		*TM_POS 1 2 3
	}
}
*LIGHTOBJECT {
	*NODE_NAME "Lamp"
	*TM_ANIMATION {
		*CONTROL_POS_LINEAR {
			*CONTROL_POS_KEY 0 0 0 0
			*CONTROL_POS_KEY 1600 0 0 16
		}
	}
}
)";

TEST(SceneReport, JsonAtATick) {
  const std::string path = std::string(::testing::TempDir()) + "wzr_report_test.wzr";
  std::ofstream(path, std::ios::binary) << kScene;
  ModulePtr<WzrImporterC> importer(new WzrImporterC());
  ASSERT_TRUE(importer->load_file(path.c_str(), nullptr));
  std::remove(path.c_str());

  const nlohmann::json report = nlohmann::json::parse(describe_scene(*importer, true, 800));
  EXPECT_EQ(report["at"], 800);
  // "Mover\One" is missing here because it has a parent, and the light is not listed as a root
  // item either.
  EXPECT_EQ(report["root_items"], nlohmann::json({"Base", "Eye"}));
  ASSERT_EQ(report["nodes"].size(), 3u);
  const nlohmann::json& mover = report["nodes"][1];
  // The "stream->" prefix is split off into the kind. The backslash must be written escaped in the
  // JSON, as a bare \O is not a valid escape and parse would throw.
  EXPECT_EQ(mover["name"], "Mover\\One");
  EXPECT_EQ(mover["kind"], "stream");
  EXPECT_EQ(mover["parent"], "Base");
  // Halfway from y = 0 to 8 is 4; the parent's x = 10 is then added for the world position.
  EXPECT_EQ(mover["position"], nlohmann::json({0, 4, 0}));
  EXPECT_EQ(mover["world_position"], nlohmann::json({10, 4, 0}));
  // The key turns by pi/2 about z, so tick 800 is at pi/4. A quaternion holds half the angle,
  // giving sin(pi/8) = 0.3827 for z and cos(pi/8) = 0.9239 for w, stored last.
  EXPECT_NEAR(mover["rotation"][2].get<double>(), std::sin(3.14159265 / 8), 1e-6);
  EXPECT_NEAR(mover["rotation"][3].get<double>(), std::cos(3.14159265 / 8), 1e-6);
  EXPECT_EQ(report["nodes"][0]["helper_class"], "Dummy");
  EXPECT_EQ(report["cameras"][0]["target"], nlohmann::json({1, 2, 3}));
  EXPECT_EQ(report["cameras"][0]["position"], nlohmann::json({0, -5, 0}));
  EXPECT_EQ(report["lights"][0]["position"], nlohmann::json({0, 0, 8}));
  EXPECT_EQ(report["timing"]["ticks_per_frame"], 160);
  EXPECT_EQ(report["totals"]["nodes"], 3);
  EXPECT_EQ(report["totals"]["meshes"], 1);

  const std::string text = describe_scene(*importer, false, std::nullopt);
  EXPECT_NE(text.find("root items:\n  Base\n  Eye\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("world_position"), std::string::npos);
}

// The summary's JSON writes names and numbers as every JSON of the toolbox does: a byte
// above 127 as the code point of its number (the output stays UTF-8 whatever the export's
// encoding) and a float with the fewest digits that read back as that float.
TEST(SceneReport, JsonWritesStoredBytesAndShortestFloats) {
  const std::string path = std::string(::testing::TempDir()) + "wzr_report_bytes.wzr";
  std::ofstream(path, std::ios::binary)
      << "*3DSMAX_ASCIIEXPORT 200\n*HELPEROBJECT {\n\t*NODE_NAME \"Caf\xe9\"\n}\n"
         "*CAMERAOBJECT {\n\t*NODE_NAME \"Eye\"\n\t*CAMERA_SETTINGS {\n\t\t*CAMERA_FOV 0.1\n"
         "\t\t*CAMERA_NEAR 0.3\n\t}\n}\n";
  ModulePtr<WzrImporterC> importer(new WzrImporterC());
  ASSERT_TRUE(importer->load_file(path.c_str(), nullptr));
  std::remove(path.c_str());
  const std::string json = describe_scene(*importer, true, std::nullopt);
  EXPECT_NE(json.find(R"("name": "Caf\u00e9")"), std::string::npos) << json;
  // Widened to double, the float 0.1 would print as 0.10000000149011612, which this search would
  // not find.
  EXPECT_NE(json.find(R"("fov": 0.1, "near": 0.3,)"), std::string::npos) << json;
  const nlohmann::json report = nlohmann::json::parse(json);
  EXPECT_EQ(report["root_items"][0], "Caf\u00e9");
  EXPECT_EQ(report["cameras"][0]["fov"].get<float>(), 0.1f);
}

}  // namespace
