/*
 * Checks the scene reader against a corpus of ASE files kept beside the source tree. One test
 * lists the files, has a Python script count the keywords in them, and holds those counts against
 * what SceneFileC built from the same file. The other loads a scene through WzrImporterC in three
 * encodings and compares the text summaries. The tests skip themselves when the corpus is absent,
 * and the counting one also when python3 is, so a run without them doesn't fail.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "animation/object/module_object.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/report/scene_report.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/text/scene_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(KORV_SOURCE_DIR) / ".." / "shared" / "corpus" / "ase";

// Throws if kCorpus is not a directory, so callers test for that first. Scripts and tables are
// excluded by extension, with case mattering; any other regular file counts as a scene.
std::vector<fs::path> scene_files() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && ext != ".py" && ext != ".sh" && ext != ".tsv" && ext != ".txt") {
      files.push_back(entry.path());
    }
  }
  // Directory iteration has no set order; sorting makes runs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// The independent counter's rows for all files, by file name and column name.
std::map<std::string, std::map<std::string, std::string>> count_independently(
    const std::vector<fs::path>& files) {
  // The quotes keep the shell from splitting paths at spaces or expanding characters such as $.
  std::string command = "python3 '" + (kCorpus / "asecount.py").string() + "'";
  for (const fs::path& file : files) {
    command += " '" + file.string() + "'";
  }
  command += " 2>/dev/null";
  std::map<std::string, std::map<std::string, std::string>> rows;
  std::FILE* pipe = popen(command.c_str(), "r");
  // With no rows, the caller's check for the first file's row fails.
  if (pipe == nullptr) {
    return rows;
  }
  std::string output;
  char buffer[4096];
  // The buffer is not null-terminated, so exactly the bytes read are appended; a read of 0 ends
  // the loop.
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, got);
  }
  pclose(pipe);
  std::istringstream lines(output);
  std::string header;
  std::getline(lines, header);
  std::vector<std::string> columns;
  std::istringstream names(header);
  for (std::string name; std::getline(names, name, '\t');) {
    columns.push_back(name);
  }
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    std::map<std::string, std::string> row;
    std::size_t i = 0;
    // Cells pair with the header's columns by position. A short line leaves its last columns out
    // of the row, and cells beyond the header are dropped.
    for (std::string cell; i < columns.size() && std::getline(cells, cell, '\t'); ++i) {
      row[columns[i]] = cell;
    }
    rows[row["file"]] = row;
  }
  return rows;
}

// Gives -1 for an absent column, which no size or sum can equal, so a missing count isn't mistaken
// for zero. A cell that doesn't start with a number makes std::stol throw.
long number(const std::map<std::string, std::string>& row, const std::string& column) {
  const auto found = row.find(column);
  return found == row.end() ? -1 : std::stol(found->second);
}

TEST(Corpus, ReaderAgreesWithAnIndependentCount) {
  if (!fs::is_directory(kCorpus)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is needed for the independent counter";
  }
  const std::vector<fs::path> files = scene_files();
  const auto counts = count_independently(files);
  int compared = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    // Must stop the test here, as the at() below would throw for a file without a row.
    ASSERT_EQ(counts.count(file.filename().string()), 1u);
    const std::map<std::string, std::string>& expected = counts.at(file.filename().string());
    SceneFileC reader;
    const bool read = reader.load_file(file.c_str(), nullptr);
    // An empty file has to be refused with a message, and has no scene to compare.
    if (number(expected, "bytes") == 0) {
      EXPECT_FALSE(read);
      EXPECT_FALSE(reader.get_messages().empty());
      continue;
    }
    ASSERT_TRUE(read);
    WzrSceneC& scene = reader.get_scene();
    long nodes = 0;
    for_each_node(scene.roots, [&](SceneObjectC*) { ++nodes; });
    long vertices = 0, faces = 0, texture_vertices = 0, colours = 0;
    for (const auto& mesh : scene.meshes) {
      vertices += mesh->get_vertex_count();
      faces += mesh->get_face_count();
      texture_vertices += mesh->get_texture_vertex_count();
      colours += mesh->get_colour_count();
    }
    // Every mesh that was read to its end is finished.
    for (const auto& mesh : scene.meshes) {
      // Normals are held per face corner: a mesh of 12 faces needs 36. This is checked even for
      // files that gave messages.
      EXPECT_EQ(mesh->get_corner_normal_count(), mesh->get_face_count() * 3);
    }
    const bool unbalanced = number(expected, "unbalanced_braces") > 0;
    bool unclosed = false;
    for (const std::string& message : reader.get_messages()) {
      // Depends on the wording of the reader's message; changing it there breaks the comparison
      // below.
      unclosed = unclosed || message.find("ends inside a block") != std::string::npos;
    }
    // Works both ways: unbalanced braces must be reported, and balanced ones must not be.
    EXPECT_EQ(unclosed, unbalanced);
    // Lights are left out of this sum and compared with scene.lights on their own.
    const long expected_nodes = number(expected, "GEOMOBJECT") + number(expected, "HELPEROBJECT") +
                                number(expected, "CAMERAOBJECT");
    if (!reader.get_messages().empty()) {
      // Braces that do not pair up, or keywords of other exporters that shift a counted
      // list, cut the scene short: never more than the file holds, and always said.
      EXPECT_LE(nodes, expected_nodes);
      EXPECT_LE(vertices, number(expected, "sum_MESH_NUMVERTEX"));
      EXPECT_LE(faces, number(expected, "sum_MESH_NUMFACES"));
      continue;
    }
    EXPECT_EQ(nodes, expected_nodes);
    EXPECT_EQ(static_cast<long>(scene.cameras.size()), number(expected, "CAMERAOBJECT"));
    EXPECT_EQ(static_cast<long>(scene.lights.size()), number(expected, "LIGHTOBJECT"));
    EXPECT_EQ(static_cast<long>(scene.materials.size()), number(expected, "MATERIAL_COUNT"));
    EXPECT_EQ(vertices, number(expected, "sum_MESH_NUMVERTEX"));
    EXPECT_EQ(faces, number(expected, "sum_MESH_NUMFACES"));
    EXPECT_EQ(texture_vertices, number(expected, "sum_MESH_NUMTVERTEX"));
    EXPECT_EQ(colours, number(expected, "sum_MESH_NUMCVERTEX"));
    // Reached only by files read without any message, so the minimum below stops the looser branch
    // from quietly taking over the corpus.
    ++compared;
  }
  // Most of the corpus is read whole.
  EXPECT_GE(compared, 15);
}

// The UTF-16 exports give the summary and the placements of their 8-bit twin; one of
// them names its nodes in Katakana.
TEST(Corpus, Utf16ExportsReadAsTheirEightBitTwin) {
  const fs::path twin = kCorpus / "assimp_assimp__test__models__ASE__ThreeCubesGreen.ASE";
  if (!fs::is_regular_file(twin)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  // Returns the marker "unread" on failure. Both sides are asserted against it, since two failed
  // loads would otherwise compare as equal.
  auto summary = [](const fs::path& file) {
    ModulePtr<WzrImporterC> importer(new WzrImporterC());
    if (!importer->load_file(file.c_str(), nullptr)) {
      return std::string("unread");
    }
    return describe_scene(*importer, true, 0);
  };
  // Everything but the file's and the nodes' names.
  auto unnamed = [](const std::string& text) {
    // The file entry goes first. Then any quoted string that ends a line goes together with its
    // comma and newline, and so does each name entry elsewhere: a line holding just "Box01",
    // vanishes, while "name": "Box01", "x": 1 keeps , "x": 1.
    return std::regex_replace(std::regex_replace(text, std::regex("\"file\": \"[^\"]*\""), ""),
                              std::regex("\"[^\"\n]*\",?\n|\"name\": \"[^\"]*\""), "");
  };
  const std::string expected = summary(twin);
  ASSERT_NE(expected, "unread");
  for (const char* name : {"assimp_assimp__test__models__ASE__ThreeCubesGreen_UTF16LE.ASE",
                           "assimp_assimp__test__models__ASE__ThreeCubesGreen_UTF16BE.ASE"}) {
    SCOPED_TRACE(name);
    const std::string read = summary(kCorpus / name);
    ASSERT_NE(read, "unread");
    EXPECT_EQ(unnamed(read), unnamed(expected));
  }
  // The name's UTF-8 bytes, each written as the code point of its number, as every
  // JSON of the toolbox writes stored bytes.
  EXPECT_NE(summary(kCorpus / "assimp_assimp__test__models__ASE__ThreeCubesGreen_UTF16BE.ASE")
                .find(R"("name": "\u00e3\u0082\u00ab\u00e3\u0082\u00bf\u00e3\u0082\u00ab\u00e3\u0083\u008a2")"),
            std::string::npos);
}

}  // namespace
