// Small documents for the player's tests: one layer holding test effects (the document
// test effect class under any identifier) with their active ranges, an "OpenGL Device
// Driver" device record, a layout size, a tempo of 120 beats per minute at
// subdivision 4 (2048 ticks per second) and a length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/keys/time_segment.h"
#include "engine/document/document.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "tests/support/document_test_classes.h"

namespace player_test {

struct EffectSpecC {
  ClassIdentifierC id;
  const char* name;
  std::int32_t start;  // active from start to end, in layer time
  std::int32_t end;
};

struct DocumentPlanC {
  std::int32_t length = 2048;
  std::int32_t layout_width = 320;
  std::int32_t layout_height = 240;
  std::string music_file_name;
  bool device_record = true;
  ClassIdentifierC device_id = document_test::kDeviceId;
  float background[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // importer_count file records with a test importer of this class, when set.
  ClassIdentifierC importer_id;
  int importer_count = 1;
  // The first effect is index 0 (evaluated last in a frame).
  std::vector<EffectSpecC> effects;
};

inline std::vector<std::uint8_t> write_player_document(const DocumentPlanC& plan) {
  DocumentC document;
  if (plan.device_record) {
    document.get_device_list()->add_device(
        new document_test::DocTestDeviceC(plan.device_id, "OpenGL Device Driver"));
  }
  document.set_music_file_name(plan.music_file_name);
  for (int i = 0; plan.importer_id != ClassIdentifierC() && i < plan.importer_count; ++i) {
    auto* importer = new document_test::DocTestImporterC(plan.importer_id, "Test Importer");
    importer->file_name = "picture.png";
    document.get_file_list()->add_file(importer, i);
  }
  SceneC* scene = document.get_scene();
  scene->set_name("Player test");
  scene->set_layout_size(plan.layout_width, plan.layout_height);
  scene->set_tempo(120, 4);
  scene->set_length(plan.length);
  scene->set_background_colour(plan.background[0], plan.background[1], plan.background[2],
                               plan.background[3]);
  LayerC* layer = LayerC::create_new(scene);
  layer->set_name("Layer");
  layer->get_time_segment()->add_key(0);
  layer->get_time_segment()->add_key(0x7fffff00);
  for (auto it = plan.effects.rbegin(); it != plan.effects.rend(); ++it) {
    auto* effect = new document_test::DocTestEffectC(it->id, it->name);
    effect->set_name(it->name);
    effect->get_time_segment()->add_key(it->start);
    effect->get_time_segment()->add_key(it->end);
    layer->add_effect(effect);
  }
  scene->add_layer(layer);
  return write_document_to_memory(document);
}

}  // namespace player_test
