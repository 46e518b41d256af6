// korv dump writes its report as it goes: the streamed text must be byte for byte what
// the whole value, gathered first, gives with to_json() and to_outline(), for every
// shape the writer decides late (empty containers, short lists on one line, lists in
// lists, objects as list items) and for a real document's whole dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tools/korv/chunk_tree.h"
#include "tools/korv/document_json.h"
#include "tools/korv/json_stream.h"
#include "tools/korv/toolbox.h"

namespace {

using ScriptF = std::function<void(JsonSinkC&)>;

// Runs the script against a tree that keeps the whole report. The root object is opened here
// because the scripts add named members straight away; streamed() needs no such call, since a
// JsonStreamC takes them as it is.
std::string gathered(const ScriptF& script, bool as_json) {
  JsonTreeC tree;
  tree.begin_object();
  script(tree);
  // Closes what the script left open, the root included, so that take() has a complete value. This
  // is the counterpart of finish() in streamed(): a script that leaves three containers open needs
  // four end() calls here.
  while (!tree.done()) {
    tree.end();
  }
  const JsonValueC value = tree.take();
  return as_json ? value.to_json() : value.to_outline();
}

// Runs the same script against the streaming writer and reads back the bytes that reached the
// file. The file is a temporary one that vanishes when it is closed.
std::string streamed(const ScriptF& script, bool as_json) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  // EXPECT_NE records the failure but goes on, and ASSERT_NE can't be used in a function that
  // returns a value, so the null file is turned away by hand.
  if (file == nullptr) {
    return {};
  }
  {
    // The inner block ends the writer's life before the file is read and closed, so it can't touch
    // the file afterwards.
    JsonStreamC out(file, as_json ? JsonStreamC::Form::json : JsonStreamC::Form::outline);
    script(out);
    out.finish();
  }
  std::string text;
  // A file open for both writing and reading must be repositioned between the two; this also puts
  // the reading at the first byte.
  std::rewind(file);
  char buffer[65536];
  // The last read is usually shorter than the buffer, so only the n bytes just read are appended;
  // a count of 0 ends the loop.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, n);
  }
  std::fclose(file);
  return text;
}

// Builds a finished two-value list, which reaches the sink in one piece instead of through
// begin_array() and end().
JsonValueC pair(int a, const char* b) {
  JsonValueC list = JsonValueC::array();
  list.push(a);
  list.push(b);
  return list;
}

// Scripts run four times, gathered and streamed in both forms, so they must give the same calls on
// every run and keep no state.
TEST(JsonStream, WritesWhatTheGatheredValueWrites) {
  struct Case {
    const char* what;
    ScriptF script;
  };
  const Case cases[] = {
      {"an empty report", [](JsonSinkC&) {}},
      {"plain members", [](JsonSinkC& out) {
         out.add("name", "scene");
         out.add("count", 3);
         out.add("scale", 0.1f);
         out.add("none", nullptr);
         // The line break and the escape character have to come out the same way from both
         // writers.
         out.add("text", "two\nlines \x1b[2J");
       }},
      {"empty containers", [](JsonSinkC& out) {
         out.begin_array("layers");
         out.end();
         out.begin_object("scene");
         out.end();
         out.add("after", true);
       }},
      {"a short list of plain values stays on one line", [](JsonSinkC& out) {
         out.begin_array("marks");
         // Gives 0, 10, 20, 30. With the five values of the next case it brackets the length at
         // which a list leaves its single line, which a streaming writer can't know at the first
         // value.
         for (int i = 0; i < 4; ++i) {
           out.add(i * 10);
         }
         out.end();
       }},
      {"five values do not", [](JsonSinkC& out) {
         out.begin_array("marks");
         for (int i = 0; i < 5; ++i) {
           out.add(i * 10);
         }
         out.end();
       }},
      {"a long string breaks the line", [](JsonSinkC& out) {
         out.begin_array("names");
         out.add("short");
         // This string has 26 characters. It follows a short one, so the layout is settled only
         // after a value has already been added.
         out.add("a name longer than sixteen");
         out.end();
       }},
      {"objects in lists, streamed and finished", [](JsonSinkC& out) {
         out.begin_array("layers");
         for (int i = 0; i < 3; ++i) {
           out.begin_object();
           out.add("name", "layer " + std::to_string(i));
           out.begin_array("effects");
           // Only the middle layer gets an effect, so an empty list is written both before and
           // after a filled one.
           if (i == 1) {
             JsonValueC effect = JsonValueC::object();
             effect.set("class", pair(1, "b"));
             out.add(std::move(effect));
           }
           // The first end() closes the effects list, the second the layer object.
           out.end();
           out.end();
         }
         // An empty object opened and closed by calls must read the same as the finished empty one
         // added next.
         out.begin_object();
         out.end();
         out.add(JsonValueC::object());
         out.end();
       }},
      {"a list item whose first member is a container", [](JsonSinkC& out) {
         out.begin_array("items");
         out.begin_object();
         out.begin_object("inner");
         out.add("x", 1);
         out.end();
         out.add("y", 2);
         out.end();
         out.begin_object();
         out.begin_array("empty");
         out.end();
         out.end();
         out.end();
       }},
      {"lists in lists", [](JsonSinkC& out) {
         out.begin_array("rows");
         out.begin_array();
         out.add(1);
         out.add(2);
         out.end();
         out.begin_array();
         out.begin_object();
         out.add("deep", pair(3, "c"));
         out.end();
         out.end();
         out.begin_array();
         out.end();
         out.add(pair(4, "d"));
         out.end();
       }},
      {"a list that starts with a value and then holds containers", [](JsonSinkC& out) {
         out.begin_array("mixed");
         // A plain first value looks like the start of a one-line list, until the object after it
         // rules that out.
         out.add(7);
         out.begin_object();
         out.add("a", 1);
         out.end();
         out.end();
       }},
      {"containers left open are closed by finish", [](JsonSinkC& out) {
         // Three containers stay open below the root; finish() closes them on one side, the loop
         // in gathered() on the other.
         out.begin_object("scene");
         out.begin_array("layers");
         out.begin_object();
         out.add("name", "open");
       }},
  };
  for (const Case& c : cases) {
    for (const bool as_json : {true, false}) {
      EXPECT_EQ(streamed(c.script, as_json), gathered(c.script, as_json))
          << c.what << (as_json ? " (JSON)" : " (outline)");
    }
  }
}

TEST(JsonStream, RealDocumentDumpsTheSameStreamedAsGathered) {
  const std::filesystem::path document_path = KELP4_DOCUMENT;
  if (!std::filesystem::exists(document_path)) {
    GTEST_SKIP() << "no " << document_path;
  }
  ToolboxC toolbox(KORV_BIN_DIR);
  DocumentC document;
  // A result of 0 means the document loaded. The check has to be fatal, as the dumps below would
  // otherwise compare a document that isn't there.
  const DocumentLoadReportC report = toolbox.load_document(document, document_path.string());
  ASSERT_EQ(report.result, 0u) << toolbox.load_failure_line(document_path.string(), report);
  // Holds the document by reference, so the document must outlive these runs.
  const ScriptF script = [&](JsonSinkC& out) { write_document_json(out, document); };
  for (const bool as_json : {true, false}) {
    const std::string whole = gathered(script, as_json);
    // Keeps the comparison from passing on two outputs that are equal only because hardly anything
    // was dumped.
    EXPECT_GT(whole.size(), 100'000u);
    EXPECT_EQ(streamed(script, as_json), whole) << (as_json ? "JSON" : "outline");
  }
}

// korv dump --raw walks the chunks twice: once for the problems and classes printed
// first, then writing the chunks as it reads them. Both walks find what one walk that
// keeps the whole tree finds, also in a document cut short.
TEST(JsonStream, RawChunksStreamedAsGathered) {
  const std::filesystem::path document_path = KELP4_DOCUMENT;
  if (!std::filesystem::exists(document_path)) {
    GTEST_SKIP() << "no " << document_path;
  }
  std::ifstream in(document_path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 100'000u);
  // Keeps the first third: of 300,000 bytes, the first 100,000.
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3));
  for (const std::vector<std::uint8_t>* bytes : {&whole, &cut}) {
    const ChunkTreeC tree = read_chunk_tree(*bytes);
    // With false the walk still gathers problems and classes but leaves chunks empty, as the
    // checks below confirm.
    const ChunkTreeC first_walk = read_chunk_tree(*bytes, false);
    EXPECT_EQ(first_walk.problems, tree.problems);
    EXPECT_EQ(first_walk.classes.size(), tree.classes.size());
    EXPECT_EQ(first_walk.chunks.size(), 0u);
    const ScriptF script = [&](JsonSinkC& out) {
      out.begin_array("chunks");
      read_chunk_tree(*bytes, out);
      out.end();
    };
    // Wraps the kept chunks under the same member name the script opens, so both sides have the
    // same shape.
    JsonValueC kept = JsonValueC::object();
    kept.set("chunks", tree.chunks);
    EXPECT_EQ(streamed(script, true), kept.to_json());
    EXPECT_EQ(streamed(script, false), kept.to_outline());
  }
}

}  // namespace
