// Stored parameter records: byte-exact round trips per type, the cuts of long texts,
// version skipping, and damaged records that must end the load with an error.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/keys/value_key.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "tests/animation/params/param_test_support.h"

namespace {

// Saves parameters to bytes and loads them back, through save_bytes and LoadRun. The round trip
// compares two saves of the same state, and the layout test walks the stored chunks one level at a
// time. Other tests build records by hand with RecordBuilder, where nested begin and end calls
// give nested chunks. The damage cases take their inner chunks from track_header and value_key.
// The case tables hold factories instead of objects, and the loops hand what these return to a
// ModulePtr.
struct RoundTripCase {
  const char* what;
  std::function<ParameterBaseC*()> make_filled;  // a parameter with non-default state
  std::function<ParameterBaseC*()> make_empty;   // what a gizmo constructor would make
};

// Adds the keys straight to the controller, so they keep the values add_key gives them. The
// parameter needs a controller, which a text parameter lacks. The same pointer comes back, and
// with it the duty to release it.
ParameterBaseC* animate(ParameterBaseC* param, std::initializer_list<i32> times) {
  param->add_flags(PARAM_FLAG_ANIMATED);
  for (i32 time : times) {
    param->get_controller()->add_key(time);
  }
  return param;
}

TEST(ParamRecords, RoundTripGivesTheSameBytes) {
  const RoundTripCase cases[] = {
      {"int",
       [] {
         auto* p = IntParamC::create_new(nullptr, "mode", 3, 0, 2, true, -4, 9, 2);
         p->add_label(1, "one");
         p->add_label(-4, "minus four");
         // Differs from the default of 60, so an aux value lost in the load would change the
         // second save.
         p->set_aux_value(17);
         return animate(p, {0, 50});
       },
       [] { return new IntParamC(); }},
      {"float",
       [] {
         return animate(FloatParamC::create_new(nullptr, "f", 0.5f, 1, 1, true, -1, 1, 0.05f),
                        {-10, 10, 20});
       },
       [] { return new FloatParamC(); }},
      {"vector2",
       [] {
         return animate(Vector2ParamC::create_new(nullptr, "v", Vector2C(1, 2), 0, 0x81, true,
                                                  Vector2C(-5, -5), Vector2C(5, 5), 0.25f),
                        {5});
       },
       [] { return new Vector2ParamC(); }},
      {"vector3",
       [] {
         return animate(Vector3ParamC::create_new(nullptr, "v", Vector3C(1, 2, 3), 0, 0x21, true,
                                                  Vector3C(), Vector3C(9, 9, 9), 0.5f),
                        {0, 1, 2});
       },
       [] { return new Vector3ParamC(); }},
      {"colour",
       [] {
         return animate(
             ColorParamC::create_new(nullptr, "c", ColorC(0.1f, 0.2f, 0.3f, 0.4f), 0, 16, true),
             {7, 70});
       },
       [] { return new ColorParamC(); }},
      {"text", [] { return TextParamC::create_new(nullptr, "t", "some words", 0, 1); },
       [] { return new TextParamC(); }},
      {"file without file",
       [] {
         return FileParamC::create_new(nullptr, "f", SuperClassIdC(SUPERCLASS_IMPORTER),
                                       ClassIdentifierC(3, 4), 0, 8, true);
       },
       [] { return new FileParamC(); }},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModulePtr<ParameterBaseC> filled(c.make_filled());
    u32 save_result = 99;
    const Bytes saved = save_bytes(filled.get(), &save_result);
    EXPECT_EQ(save_result, CHUNK_OK);

    ModulePtr<ParameterBaseC> loaded(c.make_empty());
    LoadRun run(loaded.get(), saved);
    EXPECT_EQ(run.result, CHUNK_OK) << run.errors();
    // Saving again compares every stored field at once, without a getter for each type. What save
    // itself leaves out would not show here.
    EXPECT_EQ(save_bytes(loaded.get()), saved);
    EXPECT_EQ(loaded->get_flags(), filled->get_flags());
    // The text parameter has no controller. The name is compared as a std::string because two char
    // pointers would compare addresses, not letters.
    if (filled->get_controller() != nullptr && c.what != std::string("file without file")) {
      EXPECT_EQ(loaded->get_controller()->get_key_count(),
                filled->get_controller()->get_key_count());
    }
  }
}

// A record is the base chunk, the chunk of the type, then one chunk for each label.
TEST(ParamRecords, ChunkLayoutOfTheIntRecord) {
  ModulePtr<IntParamC> param(IntParamC::create_new(nullptr, "n", 5, 0, 2, true, 0, 10, 1));
  // Added in the order 2, 1 but listed by value, so "a" is the first label chunk.
  param->add_label(2, "b");
  param->add_label(1, "a");
  const Bytes bytes = save_bytes(param.get());
  const auto chunks = list_chunks(bytes);
  EXPECT_EQ(chunk_ids(chunks), (std::vector<u32>{0x1000, 0x2000, 0x2001, 0x2001}));
  for (const ChunkInfo& chunk : chunks) {
    EXPECT_EQ(chunk.version, 1u);
  }
  // 0x1000: flags, aux, then the track's own chunks.
  EXPECT_EQ(read_u32_at(bytes, chunks[0].data_offset), param->get_flags());
  EXPECT_EQ(read_u32_at(bytes, chunks[0].data_offset + 4), 60u);
  // The inner chunks start after eight bytes of flags and aux value and run to the end of the
  // outer chunk.
  const auto track =
      list_chunks(bytes, chunks[0].data_offset + 8, chunks[0].data_offset + chunks[0].data_size);
  ASSERT_FALSE(track.empty());
  // This id is the track's own header. It has the same number as the outer chunk, and only the
  // level tells them apart.
  EXPECT_EQ(track[0].id, 0x1000u);
  // 0x2000: value, increment, min, max.
  EXPECT_EQ(read_u32_at(bytes, chunks[1].data_offset), 5u);
  EXPECT_EQ(read_u32_at(bytes, chunks[1].data_offset + 4), 1u);
  EXPECT_EQ(read_u32_at(bytes, chunks[1].data_offset + 12), 10u);
  // Labels in list order: name, then value.
  EXPECT_EQ(bytes[chunks[2].data_offset], 1);  // name length
  // The length takes two bytes, so the letter is at offset 2 and the value at offset 3.
  EXPECT_EQ(bytes[chunks[2].data_offset + 2], 'a');
  EXPECT_EQ(read_u32_at(bytes, chunks[2].data_offset + 3), 1u);
}

// The limits are 255 characters for a label and 1024 for a text. Checking the loaded copy covers
// the whole path from add_label or create_new through save and load.
TEST(ParamRecords, LongTextsAreCut) {
  const std::string long_label(300, 'L');
  ModulePtr<IntParamC> int_param(new IntParamC());
  int_param->add_label(1, long_label);
  Bytes bytes = save_bytes(int_param.get());
  ModulePtr<IntParamC> loaded_int(new IntParamC());
  EXPECT_EQ(LoadRun(loaded_int.get(), bytes).result, CHUNK_OK);
  EXPECT_EQ(std::string(loaded_int->get_label_name(0)), long_label.substr(0, 255));

  const std::string long_text(3000, 'T');
  ModulePtr<TextParamC> text(TextParamC::create_new(nullptr, "t", long_text.c_str(), 0, 1));
  bytes = save_bytes(text.get());
  ModulePtr<TextParamC> loaded_text(new TextParamC());
  EXPECT_EQ(LoadRun(loaded_text.get(), bytes).result, CHUNK_OK);
  EXPECT_EQ(std::string(loaded_text->get_val(0, nullptr, 0)), long_text.substr(0, 1024));
}

TEST(ParamRecords, LoadedValuesAreStoredAsRead) {
  // Clamped flag set, value far outside the stored range: kept, not clamped.
  RecordBuilder record;
  // The base chunk may end after flags and aux value, with no track chunks behind them.
  record.begin(0x1000).u32s({PARAM_FLAG_CONSTRUCTED | PARAM_FLAG_CLAMPED, 60}).end();
  record.begin(0x3000).floats({42.0f, 0.5f, 0.0f, 1.0f}).end();
  ModulePtr<FloatParamC> param(new FloatParamC());
  EXPECT_EQ(LoadRun(param.get(), record.bytes).result, CHUNK_OK);
  float value = 0;
  param->get_val(0, value);
  EXPECT_EQ(value, 42.0f);
  EXPECT_TRUE(param->is_clamped());
  EXPECT_EQ(param->get_increment(), 0.5f);
}

TEST(ParamRecords, OtherVersionsAndIdsAreSkipped) {
  RecordBuilder record;
  record.begin(0x5000, 2).floats({9, 9, 9, 1, 0, 0, 0, 5, 5, 5}).end();  // newer version
  // The loader has to step over this chunk and the one before by their size to find the version 1
  // chunk behind them.
  record.begin(0x7777).u32s({1, 2, 3}).end();                            // unknown id
  record.begin(0x5000, 1).floats({1, 2, 3, 0.5f, 0, 0, 0, 0, 0, 0}).end();
  ModulePtr<Vector3ParamC> param(new Vector3ParamC());
  EXPECT_EQ(LoadRun(param.get(), record.bytes).result, CHUNK_OK);
  Vector3C value;
  param->get_val(0, value);
  EXPECT_EQ(value, Vector3C(1, 2, 3));

  RecordBuilder only_new;
  // Nothing in this record is readable for the colour, so the load succeeds and the constructor's
  // opaque black remains.
  only_new.begin(0x6000, 3).floats({0.5f, 0.5f, 0.5f, 0.5f}).end();
  ModulePtr<ColorParamC> color(new ColorParamC());
  EXPECT_EQ(LoadRun(color.get(), only_new.bytes).result, CHUNK_OK);
  ColorC c;
  color->get_val(0, c);
  EXPECT_EQ(c, ColorC(0, 0, 0, 1));
}

// A label whose value is already listed replaces the old name; a new value is inserted in order.
// Here 5 turns from "b" to "x", 2 is put between 1 and 5, and 5 then becomes "z", which leaves 1
// "a", 2 "y", 5 "z".
TEST(ParamRecords, LoadedLabelsMergeAsIfAddedOneByOne) {
  ModulePtr<IntParamC> param(new IntParamC());
  param->add_label(1, "a");
  param->add_label(5, "b");
  RecordBuilder record;
  record.begin(0x2001).text("x").u32s({5}).end();
  record.begin(0x2001).text("y").u32s({2}).end();
  record.begin(0x2001).text("z").u32s({5}).end();
  EXPECT_EQ(LoadRun(param.get(), record.bytes).result, CHUNK_OK);
  ASSERT_EQ(param->get_label_count(), 3);
  EXPECT_EQ(param->get_label_value(1), 2);
  EXPECT_STREQ(param->get_label_name(1), "y");
  EXPECT_STREQ(param->get_label_name(2), "z");
  EXPECT_STREQ(param->get_label_name(0), "a");
}

// --- damaged records ---------------------------------------------------------------

// The track record of a number controller: the 0x1000 header and value keys.
void track_header(RecordBuilder& record, std::uint8_t channels, std::uint8_t type) {
  // Call it between begin and end of the chunk that holds the track, since the outer end counts
  // these bytes into its size.
  record.begin(0x1000).u8s({channels, type, 1, 1}).end();
}
// The count byte comes from the list, so it agrees with the floats that follow. One value gives 2
// + 4 + 4 + 1 + 20 = 31 data bytes, or 43 with the chunk header.
void value_key(RecordBuilder& record, i32 time, std::initializer_list<float> values) {
  record.begin(0x2000).u8s({2, static_cast<std::uint8_t>(values.size())}).floats(values);
  record.u32s({static_cast<u32>(time)}).u8s({KEY_SMOOTH}).floats({0, 0, 0, 0, 0}).end();
}

struct DamageCase {
  const char* what;
  std::function<Bytes()> bytes;
  std::function<ParameterBaseC*()> make;
  // True where the loader must also give CHUNK_READ_ERROR and a message; the others only have to
  // fail.
  bool expect_error_text;
};

TEST(ParamRecords, DamagedRecordsEndTheLoadWithAnError) {
  const DamageCase cases[] = {
      {"value chunk cut short at the end of the data",
       [] {
         RecordBuilder r;
         // The chunk is well formed, but holds 4 of the 16 bytes a float parameter's value chunk
         // needs.
         r.begin(0x3000).floats({1.0f}).end();
         return r.bytes;
       },
       [] { return new FloatParamC(); }, false},
      {"label name longer than any stored name",
       [] {
         RecordBuilder r;
         r.begin(0x2001).text(std::string(400, 'n')).u32s({1}).end();
         return r.bytes;
       },
       [] { return new IntParamC(); }, false},
      {"text longer than any stored text",
       [] {
         RecordBuilder r;
         r.begin(0x7000).text(std::string(5000, 't')).end();
         return r.bytes;
       },
       [] { return new TextParamC(); }, false},
      {"track of another value type",
       [] {
         RecordBuilder r;
         r.begin(0x1000).u32s({0x80, 60});
         track_header(r, 0, CONTROLLER_FILE);
         r.end();
         return r.bytes;
       },
       [] { return new IntParamC(); }, true},
      {"track with the wrong channel count",
       [] {
         RecordBuilder r;
         r.begin(0x1000).u32s({0x80, 60});
         // A vector3 controller has three channels, so the 1 in the header is the damage.
         track_header(r, 1, CONTROLLER_VECTOR3);
         value_key(r, 0, {1});
         r.end();
         return r.bytes;
       },
       [] { return new Vector3ParamC(); }, true},
      {"file keys in a number track",
       [] {
         RecordBuilder r;
         r.begin(0x1000).u32s({0x80, 60});
         // This header fits the parameter, so the failure comes from the key chunk after it.
         track_header(r, 1, CONTROLLER_FLOAT);
         r.begin(0x3000)
             .u8s({2})
             .u32s({10})
             .u8s({KEY_FILE})
             .u32s({0})
             .floats({1})
             .u32s({0xFFFFFFFF})
             .end();
         r.end();
         return r.bytes;
       },
       [] { return new FloatParamC(); }, true},
      {"value keys in a file track",
       [] {
         RecordBuilder r;
         r.begin(0x8002);
         track_header(r, 0, CONTROLLER_FILE);
         // No values, to agree with the zero channels in the header; only the kind of key is
         // wrong.
         value_key(r, 0, {});
         r.end();
         return r.bytes;
       },
       [] { return new FileParamC(); }, true},
      {"a second track record",
       [] {
         RecordBuilder r;
         // Both records are complete and differ only in key time, so the repetition itself is the
         // damage.
         for (int i = 0; i < 2; ++i) {
           r.begin(0x1000).u32s({0x180, 60});
           track_header(r, 1, CONTROLLER_FLOAT);
           value_key(r, i, {1});
           r.end();
         }
         return r.bytes;
       },
       [] { return new FloatParamC(); }, true},
      {"file index cut short",
       [] {
         RecordBuilder r;
         r.begin(0x8000).u8s({1, 0}).end();
         return r.bytes;
       },
       [] { return new FileParamC(); }, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModulePtr<ParameterBaseC> param(c.make());
    LoadRun run(param.get(), c.bytes());
    EXPECT_NE(run.result, CHUNK_OK);
    // A damaged record must not pass for the ordinary end of the data either.
    EXPECT_NE(run.result, CHUNK_END);
    if (c.expect_error_text) {
      EXPECT_EQ(run.result, CHUNK_READ_ERROR);
      EXPECT_NE(run.errors(), "");
    }
    // The parameter stays usable after a failed load.
    float min[4];
    float max[4];
    // Four floats are enough for the widest range, the colour's. The result is ignored, as a text
    // parameter has none to report.
    param->get_min_max(min, max);
    ModulePtr<ParameterBaseC> copy(static_cast<ParameterBaseC*>(param->duplicate()));
    EXPECT_NE(copy, nullptr);
  }
}

// The counterpart of the damage cases: the same helpers with fitting type, channel and value
// counts load without error, so those failures come from the damage and not from the helpers.
TEST(ParamRecords, MatchingTrackLoads) {
  RecordBuilder r;
  r.begin(0x1000).u32s({0x380, 60});
  track_header(r, 3, CONTROLLER_VECTOR3);
  value_key(r, 0, {1, 2, 3});
  value_key(r, 10, {3, 2, 1});
  r.end();
  ModulePtr<Vector3ParamC> param(new Vector3ParamC());
  LoadRun run(param.get(), r.bytes);
  EXPECT_EQ(run.result, CHUNK_OK) << run.errors();
  Vector3C value;
  param->get_val(10, value);
  EXPECT_EQ(value, Vector3C(3, 2, 1));
}

}  // namespace
