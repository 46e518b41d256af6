// Scene times as text: the same reading in project texts and on the command line, with
// the document's tempo for seconds and beats and its labels for names.
#include <gtest/gtest.h>

#include <string>

#include "animation/object/module_object.h"
#include "engine/document/scene.h"
#include "tools/korv/time_text.h"

namespace {

// 128 beats per minute, subdivision 4: a beat is 1024 ticks, a second 2184.53.
ModulePtr<SceneC> scene_128() {
  ModulePtr<SceneC> scene(SceneC::create_new());
  scene->set_tempo(128, 4);
  scene->set_length(262144);
  scene->add_label(65536, "drop");
  scene->add_label(0, "intro");
  scene->add_label(7000, "12b");  // a label that reads like a time
  scene->sort_labels();
  return scene;
}

TEST(TimeText, CommandLineTimesAreTicksSecondsBeatsOrLabels) {
  ModulePtr<SceneC> scene = scene_128();
  struct Case {
    const char* text;
    std::int32_t ticks;
  };
  const Case cases[] = {
      {"0", 0},
      {"2048", 2048},
      {"+20", 20},
      {"-5", -5},
      {"16b", 16384},
      {"32b", 32768},
      {"0.5b", 512},
      {"-2b", -2048},
      {"+1b", 1024},
      {"1s", 2185},       // 2184.53 rounded to the nearest tick
      {"12.5s", 27307},   // 27306.67
      {".5s", 1092},
      {"1e1s", 21845},
      {"drop", 65536},
      {"intro", 0},
      {"12b", 7000},  // the label's own time, not 12 beats
      {"2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t ticks = -1234567;
    EXPECT_EQ(read_scene_time("--at", c.text, *scene, ticks), "");
    EXPECT_EQ(ticks, c.ticks);
  }
}

TEST(TimeText, TextThatIsNoTimeSaysWhatIsTaken) {
  ModulePtr<SceneC> scene = scene_128();
  struct Case {
    const char* text;
    const char* message;
  };
  const std::string taken = "--from takes ticks, seconds (\"12.5s\"), beats (\"32b\") or a label's name, not ";
  const std::string labels = "; the document's labels: intro, 12b, drop";
  const Case cases[] = {
      {"1.5", "'1.5'"},
      {"", "''"},
      {"s", "'s'"},
      {"b", "'b'"},
      {"12m", "'12m'"},
      {"12.5 s", "'12.5 s'"},
      {" 4b", "' 4b'"},
      {"4bb", "'4bb'"},
      {"++4b", "'++4b'"},
      {"+-4b", "'+-4b'"},
      {"infs", "'infs'"},
      {"nanb", "'nanb'"},
      {"0x10b", "'0x10b'"},
      {"Drop", "'Drop'"},
      {"bar\x1b[2J", "'bar\\x1b[2J'"},  // escaped, never raw on the terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t ticks = 77;
    EXPECT_EQ(read_scene_time("--from", c.text, *scene, ticks), taken + c.message + labels);
    EXPECT_EQ(ticks, 77) << "a refused time leaves the value alone";
  }
}

TEST(TimeText, TimesPastWhatATickCountHoldsAreRefused) {
  ModulePtr<SceneC> scene = scene_128();
  const std::string range = " lies outside the ticks a scene time can hold (-2147483648 to 2147483647)";
  for (const char* text : {"2147483648", "-2147483649", "99999999999", "2097152b", "1e9s", "1e400s"}) {
    SCOPED_TRACE(text);
    std::int32_t ticks = 0;
    EXPECT_EQ(read_scene_time("--to", text, *scene, ticks), std::string("--to '") + text + "'" + range);
  }
  std::int32_t ticks = 0;
  EXPECT_EQ(read_scene_time("--to", "2097151b", *scene, ticks), "");
  EXPECT_EQ(ticks, 2097151 * 1024);
}

TEST(TimeText, ADocumentWithoutLabelsSaysSo) {
  ModulePtr<SceneC> scene(SceneC::create_new());
  scene->set_tempo(120, 4);
  std::int32_t ticks = 0;
  EXPECT_EQ(read_scene_time("--at", "drop", *scene, ticks),
            "--at takes ticks, seconds (\"12.5s\"), beats (\"32b\") or a label's name, not 'drop'; "
            "the document has no labels");
  // At 120 beats per minute and subdivision 2 a beat is 512 ticks and a second 1024.
  scene->set_tempo(120, 2);
  EXPECT_EQ(read_scene_time("--at", "3b", *scene, ticks), "");
  EXPECT_EQ(ticks, 1536);
  EXPECT_EQ(read_scene_time("--at", "1.5s", *scene, ticks), "");
  EXPECT_EQ(ticks, 1536);
}

TEST(TimeText, ProjectTextTimesNeedAUnit) {
  const TickRateC rate = tick_rate(120, 4);
  EXPECT_DOUBLE_EQ(rate.ticks_per_second, 2048.0);
  EXPECT_DOUBLE_EQ(rate.ticks_per_beat, 1024.0);
  struct Case {
    const char* text;
    TimeReadC result;
    std::int32_t ticks;
  };
  const Case cases[] = {
      {"2b", TimeReadC::ok, 2048},
      {"0.25s", TimeReadC::ok, 512},
      {"-1s", TimeReadC::ok, -2048},
      {"2048", TimeReadC::not_a_time, 0},  // a bare number is a JSON number there
      {"1m", TimeReadC::not_a_time, 0},
      {"", TimeReadC::not_a_time, 0},
      {"1e10b", TimeReadC::out_of_range, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t ticks = 0;
    EXPECT_EQ(read_unit_time(c.text, rate, ticks), c.result);
    EXPECT_EQ(ticks, c.ticks);
  }
}

}  // namespace
