// A class registry with the document test classes, and a sample document that uses
// every kind of record: a device, a folder, two files (one referring to the other), two
// layers with segments and effects, animated parameters, a file parameter and labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/time_segment.h"
#include "engine/document/document.h"
#include "engine/document/document_format.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/registry/class_registry.h"
#include "tests/support/document_test_classes.h"

namespace document_test {

// Builds a sample document in memory, writes it to bytes and loads bytes back through a registry
// that knows only the test classes. The constructor registers the descriptors, fill_sample puts
// the records together, sample_bytes serializes them, and load reads bytes into a document the
// caller supplies. Message boxes raised by a loaded document end up in boxes as text and caption
// pairs, which tests can compare by value.
struct MessageBoxCall {
  std::string text;
  std::string caption;
  bool operator==(const MessageBoxCall&) const = default;
};

class DocumentFixture : public ::testing::Test {
 protected:
  DocumentFixture() {
    registry.register_classdesc(&classes.effect);
    registry.register_classdesc(&classes.other_effect);
    registry.register_classdesc(&classes.importer);
    registry.register_classdesc(&classes.device);
  }

  // Message boxes of the document are recorded instead of shown.
  void watch(DocumentC& document) {
    // The callback keeps a pointer to the fixture, so the fixture must outlive every use of the
    // document that could raise a message box.
    document.set_message_box([this](const char* text, const char* caption) {
      boxes.push_back({text, caption});
    });
  }

  static DocTestEffectC* new_effect(PluginClass::ClassDescC& desc, const char* name) {
    // The cast is unchecked, so desc must be a descriptor that creates DocTestEffectC; the
    // identifier and class name come from it.
    auto* effect = static_cast<DocTestEffectC*>(desc.create());
    effect->set_name(name);
    return effect;
  }

  static DocTestImporterC* new_importer(PluginClass::ClassDescC& desc, const char* file_name) {
    auto* importer = static_cast<DocTestImporterC*>(desc.create());
    importer->file_name = file_name;
    return importer;
  }

  // Marks at the given times (read in pairs, relative to the offset) and the offset.
  static void set_segment(TimeSegmentC* segment, std::int32_t offset,
                          std::initializer_list<std::int32_t> marks) {
    // The offset is zero while marks go in, so they are stored as given whatever the segment held
    // before. With offset 100 and marks 0, 500, 1000, 1500 the segment covers 100 to 600 and 1100
    // to 1600.
    segment->set_offset(0);
    for (std::int32_t mark : marks) {
      segment->add_key(mark);
    }
    segment->set_offset(offset);
  }

  void fill_sample(DocumentC& document) {
    document.set_music_file_name("C:\\demo\\music.mp3");
    document.get_device_list()->add_device(static_cast<DeviceObjectC*>(classes.device.create()));
    FileListC* files = document.get_file_list();
    files->add_folder("textures", 0);                                              // 0
    FileHandleC* wall = files->add_file(new_importer(classes.importer, "wall.png"), 0);  // 1
    // The parent is given by file list index, so this relies on the folder having been added
    // first.
    wall->set_parent(0);
    auto* scene_file = new_importer(classes.importer, "room.wzr");
    // The reference is saved as wall's index, 1, which makes the order of the add calls part of
    // the expected bytes.
    scene_file->reference = wall;
    FileHandleC* room = files->add_file(scene_file, 0);                             // 2

    SceneC* scene = document.get_scene();
    scene->set_name("Kelp");
    scene->set_layout_size(800, 600);
    scene->set_length(161792);
    scene->set_tempo(130, 4);
    scene->set_time_settings(4, 8);
    scene->set_scene_option(7);
    scene->set_background_colour(0.25f, 0.5f, 0.75f, 1.0f);
    scene->add_label(2048, "drop");
    scene->add_label(0, "start");
    scene->sort_labels();  // as a loaded scene keeps them, so a reload writes the same bytes

    LayerC* back = LayerC::create_new(scene);
    back->set_name("Back");
    back->set_flags(0x1c);
    set_segment(back->get_time_segment(), 0, {0, 4096});
    DocTestEffectC* first = new_effect(classes.effect, "first");
    set_segment(first->get_time_segment(), 0, {0, 1000});
    // The flag goes on before the two values, which lie at the ends of the effect's own segment.
    first->amount()->add_flags(PARAM_FLAG_ANIMATED);
    first->amount()->set_val(0, 0.0f);
    first->amount()->set_val(1000, 10.0f);
    first->image()->set_file(0, room);
    DocTestEffectC* second = new_effect(classes.other_effect, "second");
    set_segment(second->get_time_segment(), 500, {0, 2000});
    // A new effect goes in at the front, so the one added last gets index 0.
    back->add_effect(second);
    back->add_effect(first);  // index 0
    scene->add_layer(back);

    LayerC* front = LayerC::create_new(scene);
    front->set_name("Front");
    set_segment(front->get_time_segment(), 100, {0, 500, 1000, 1500});
    DocTestEffectC* third = new_effect(classes.effect, "third");
    set_segment(third->get_time_segment(), 0, {0, 100000});
    front->add_effect(third);
    scene->add_layer(front);
  }

  std::vector<std::uint8_t> sample_bytes() {
    DocumentC document;
    fill_sample(document);
    std::vector<std::uint8_t> bytes = write_document_to_memory(document);
    EXPECT_FALSE(bytes.empty());
    return bytes;
  }

  DocumentLoadReportC load(DocumentC& document, const std::vector<std::uint8_t>& bytes) {
    // Hooked up before loading, so messages raised during the load are recorded too.
    watch(document);
    return document.load_memory(bytes.data(), static_cast<u32>(bytes.size()), &registry);
  }

  // Declared before the registry, which receives the addresses of these descriptors; they are thus
  // built first and destroyed after it.
  TestClassSet classes;
  ClassRegistryC registry;
  std::vector<MessageBoxCall> boxes;
};

}  // namespace document_test
