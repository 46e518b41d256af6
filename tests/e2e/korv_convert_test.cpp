// korv convert as users run it: a plain export written as a WZR scene the WZR importer
// reads, the exit codes, one-line failures that leave the output as it was, and the
// command lines it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;

class KorvConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp") /
              ("korv_convert_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
    return e2e::run_process(folder_, std::string(KORV_BIN_DIR) + "/korv",
                            [&] {
                              std::vector<std::string> all{"convert"};
                              all.insert(all.end(), arguments.begin(), arguments.end());
                              return all;
                            }(),
                            {});
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }
  fs::path folder_;
};

const char kBox[] =
    "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"box\"\n*NODE_TM {\n*TM_POS 10 0 0\n"
    "*TM_SCALE 2 2 2\n}\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n"
    "*MESH_VERTEX 0 10 0 0\n*MESH_VERTEX 1 12 0 0\n*MESH_VERTEX 2 10 2 0\n}\n*MESH_FACE_LIST {\n"
    "*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n}\n}\n";

TEST_F(KorvConvert, WritesThePlainExportInTheWzrForm) {
  write("box.ase", kBox);
  const e2e::ProcessResultC ran = korv({"box.ase", "-o", "box.wzr"});
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  const std::string text = e2e::read_text_file(folder_ / "box.wzr");
  // The vertices are in the node's space: the node moves and scales them into place.
  EXPECT_NE(text.find("*MESH_VERTEX 1 1 0 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("*TM_SCALE 2 2 2\n"), std::string::npos) << text;
  // Converting the result again as a WZR scene changes nothing.
  const e2e::ProcessResultC again = korv({"box.wzr", "-o", "again.wzr"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(e2e::read_text_file(folder_ / "again.wzr"), text);
}

TEST_F(KorvConvert, FailuresAreOneLineAndLeaveTheOutput) {
  write("flat.ase", std::string(kBox).replace(std::string(kBox).find("*TM_SCALE 2 2 2"), 15, "*TM_SCALE 2 0 2"));
  write("out.wzr", "kept");
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    const char* says;
  } cases[] = {
      {{"flat.ase", "-o", "out.wzr"}, 1, "node \"box\": its transform is singular"},
      {{"missing.ase", "-o", "out.wzr"}, 1, "missing.ase"},
      {{"flat.ase"}, 2, "-o OUT"},
      {{"flat.ase", "-o", "out.wzr", "--form", "flat"}, 2, "--form is plain or wzr"},
  };
  for (const auto& c : cases) {
    const e2e::ProcessResultC ran = korv(c.arguments);
    EXPECT_EQ(ran.exit_code, c.exit_code) << c.says << ": " << ran.err;
    EXPECT_EQ(e2e::text_lines(ran.err).size(), 1u) << ran.err;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    EXPECT_EQ(e2e::read_text_file(folder_ / "out.wzr"), "kept");
  }
}

}  // namespace
