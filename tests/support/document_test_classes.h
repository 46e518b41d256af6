// Small effect, importer and device classes that stand in for real plug-in classes in
// the document tests, the toolbox's end-to-end tests (built into a test module) and the
// document benchmark. They need only the module SDK (animation/). Every class reports
// the identifier and name its descriptor gave it, so one class serves many identifiers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "animation/device/graphics_device.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/param_list_gizmo.h"
#include "animation/math/color.h"
#include "animation/math/vector2.h"
#include "animation/math/vector3.h"
#include "animation/object/sub_object.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "animation/plugin/class_desc.h"

namespace document_test {

// Supplies plug-in classes whose saved state is small and known, so tests can follow a document
// through writing, loading and evaluation. A descriptor holds an identifier and a name and hands
// both to the objects it creates, which report them back as their own. The effect saves its base
// data and its parameter list in separate chunks, the importer saves a name and a file index, and
// the device saves nothing. Effects also report their calls to one shared journal, which a test
// must install first.
inline const ClassIdentifierC kEffectId{0x7E570001, 1};
// Shares its first number with kEffectId and differs only in the second, so a lookup has to
// compare both to tell the two effects apart.
inline const ClassIdentifierC kOtherEffectId{0x7E570001, 2};
inline const ClassIdentifierC kImporterId{0x7E570002, 1};
inline const ClassIdentifierC kDeviceId{0, 10000};

// Every eval_state and initialize call of every test effect, when set.
struct EffectJournal {
  struct Call {
    std::string effect;
    std::int32_t time;
    bool operator==(const Call&) const = default;
  };
  // Filled in call order, with the time exactly as eval_state received it.
  std::vector<Call> evaluated;
  // Each entry is the effect's name, a space and the reason in decimal: initializing "first" with
  // reason 1 adds "first 1".
  std::vector<std::string> initialized;
};
// Not owned. While it is null nothing is recorded; a test that sets it must clear it before its
// journal goes away, since effects write through it without any other check.
inline EffectJournal* effect_journal = nullptr;

// One "Attributes" gizmo with a parameter of every type: 0 "Amount" float (animatable),
// 1 "Count" int, 2 "Position" vector2, 3 "Offset" vector3, 4 "Tint" colour, 5 "Caption"
// text, 6 "Image" file (any importer, animatable).
class DocTestEffectC : public EffectBaseC {
 public:
  DocTestEffectC(ClassIdentifierC id, const char* class_name)
      : id_(id), class_name_(class_name), gizmo_(*this, ParamListGizmoC::create_new(this, "Attributes", 0)) {
    // The numbers passed with the parameters, 0 to 6, match the order in which they are added.
    // amount() and image() look up 0 and 6 and cast without checking, so a parameter inserted in
    // between would break them.
    gizmo_->add_parameter(FloatParamC::create_new(gizmo_.get(), "Amount", 0.5f, 0, PARAM_STYLE_NUMERIC,
                                                  true, 0.0f, 0.0f, 0.01f));
    gizmo_->add_parameter(
        IntParamC::create_new(gizmo_.get(), "Count", 3, 1, PARAM_STYLE_NUMERIC, true, 0, 0, 1));
    gizmo_->add_parameter(Vector2ParamC::create_new(gizmo_.get(), "Position", Vector2C(1, 2), 2,
                                                    PARAM_STYLE_POSITION, true, Vector2C(),
                                                    Vector2C(), 0.1f));
    gizmo_->add_parameter(Vector3ParamC::create_new(gizmo_.get(), "Offset", Vector3C(1, 2, 3), 3,
                                                    PARAM_STYLE_NUMERIC, true, Vector3C(),
                                                    Vector3C(), 0.1f));
    gizmo_->add_parameter(
        ColorParamC::create_new(gizmo_.get(), "Tint", ColorC(1, 0.5f, 0.25f, 1), 4, PARAM_STYLE_COLOR, true));
    gizmo_->add_parameter(TextParamC::create_new(gizmo_.get(), "Caption", "hello", 5, 0));
    // The default-constructed super class and class identifiers leave the choice of importer open.
    gizmo_->add_parameter(FileParamC::create_new(gizmo_.get(), "Image", SuperClassIdC(), ClassIdentifierC(),
                                                 6, PARAM_STYLE_FILE, true));
  }
  // Builds no parameters: gizmo_ falls back to its default initializer and is filled by copy or
  // restore. Until then amount(), image() and save must not be called, as they go straight through
  // gizmo_.
  DocTestEffectC(RestorableC* origin, ClassIdentifierC id, const char* class_name)
      : EffectBaseC(origin), id_(id), class_name_(class_name) {}

  DocTestEffectC* create() override { return new DocTestEffectC(id_, class_name_); }
  DocTestEffectC* create(RestorableC* origin) override {
    return new DocTestEffectC(origin, id_, class_name_);
  }
  void copy(RestorableC* source) override {
    auto* effect = static_cast<DocTestEffectC*>(source);
    EffectBaseC::copy(effect);
    // This is where copy and restore part: copy takes the parameter list over with copy_from,
    // restore with share.
    gizmo_.copy_from(effect->gizmo_);
  }
  void restore(RestorableC* source) override {
    auto* effect = static_cast<DocTestEffectC*>(source);
    EffectBaseC::restore(effect);
    gizmo_.share(effect->gizmo_);
  }
  u32 save(ChunkSaverC* saver) override {
    // Collects the result of every call, so the steps need no early return and each begin_chunk
    // still meets its end_chunk. The base data and the parameters sit side by side in two chunks,
    // and load relies on the same two ids and version 1.
    WriteStatus status;
    status.keep(saver->begin_chunk(0x1000, 1));
    status.keep(EffectBaseC::save(saver));
    status.keep(saver->end_chunk());
    status.keep(saver->begin_chunk(0x2000, 1));
    status.keep(gizmo_->save(saver));
    status.keep(saver->end_chunk());
    return status.get();
  }
  u32 load(ChunkLoaderC* loader) override {
    const u32 result = read_effect_records(loader, [&](u32 id, u32 version) -> u32 {
      // Returning CHUNK_OK without reading passes over a chunk and lets the sequence go on. A
      // version 2 chunk is therefore ignored, not reported as an error, and so is an unknown id
      // further down.
      if (version != 1) {
        return CHUNK_OK;
      }
      if (id == 0x1000) {
        return EffectBaseC::load(loader);
      }
      // The test on gizmo_ covers an object made from an origin that has no parameter list yet;
      // its parameter chunk is passed over.
      if (id == 0x2000 && gizmo_) {
        return gizmo_->load(loader);
      }
      return CHUNK_OK;
    });
    // CHUNK_END is how a sequence finishes normally, so callers see it as success; any other
    // result is passed on unchanged.
    return result == CHUNK_END ? CHUNK_OK : result;
  }

  i32 get_gizmo_count() override { return 1; }
  GizmoBaseC* get_gizmo(i32 index) override { return index == 0 ? gizmo_.get() : nullptr; }
  ClassIdentifierC get_class_id() override { return id_; }
  const char* get_class_name() override { return class_name_; }
  // A dropped file goes to the "Image" parameter at the given time; no other parameter takes one.
  void set_default_file(i32 time, FileHandleC* file) override { image()->set_file(time, file); }
  ParameterBaseC* get_default_param(i32) override { return nullptr; }
  bool hit_test(const Vector2C&) override { return false; }
  void initialize(u32 reason, DeviceListC*, TimeBaseC*) override {
    if (effect_journal != nullptr) {
      effect_journal->initialized.push_back(std::string(get_name()) + " " + std::to_string(reason));
    }
  }
  void eval_state(i32 time, DeviceListC*, TimeBaseC*) override {
    if (effect_journal != nullptr) {
      effect_journal->evaluated.push_back({get_name(), time});
    }
  }
  Box2C get_bbox() override { return {}; }
  const Matrix2C& get_transform_matrix() override { return matrix_; }

  ParamListGizmoC* gizmo() { return gizmo_.get(); }
  FloatParamC* amount() { return static_cast<FloatParamC*>(gizmo_->find_parameter(0)); }
  FileParamC* image() { return static_cast<FileParamC*>(gizmo_->find_parameter(6)); }

 protected:
  // Protected, so an effect cannot live on the stack or be deleted directly from outside.
  ~DocTestEffectC() override = default;

 private:
  ClassIdentifierC id_;
  // Only the pointer is kept, also by objects made through create(), so the string must outlive
  // them all. The descriptors in TestClassSet pass string literals.
  const char* class_name_;
  SubObject<ParamListGizmoC> gizmo_{*this};
  // Never changed after construction; it is a member because get_transform_matrix returns a
  // reference that has to stay valid after the call.
  Matrix2C matrix_;
};

// An importer that stores its file name and, optionally, a reference to another file of
// the document (as a file index the loader patches): chunk 0x1000 v1 the name, chunk
// 0x2000 v1 the reference's index (i32, -1 for none).
class DocTestImporterC : public ImportableBaseC {
 public:
  DocTestImporterC(ClassIdentifierC id, const char* class_name) : id_(id), class_name_(class_name) {}
  DocTestImporterC(RestorableC* origin, ClassIdentifierC id, const char* class_name)
      : ImportableBaseC(origin), id_(id), class_name_(class_name) {}

  DocTestImporterC* create() override { return new DocTestImporterC(id_, class_name_); }
  DocTestImporterC* create(RestorableC* origin) override {
    return new DocTestImporterC(origin, id_, class_name_);
  }
  void copy(RestorableC* source) override {
    auto* other = static_cast<DocTestImporterC*>(source);
    file_name = other->file_name;
    // Copies the pointer only, so both importers refer to the same file handle.
    reference = other->reference;
  }
  // With no sub-object to share, restoring is the same as copying.
  void restore(RestorableC* source) override { copy(source); }
  u32 save(ChunkSaverC* saver) override {
    WriteStatus status;
    status.keep(saver->begin_chunk(0x1000, 1));
    status.keep(saver->write_string(file_name.c_str()));
    status.keep(saver->end_chunk());
    status.keep(saver->begin_chunk(0x2000, 1));
    // A pointer means nothing in a saved document, so the file's index is written instead. An
    // importer referring to the file at index 1 writes 1, and one without a reference writes -1.
    status.keep(saver->write_value(reference != nullptr ? reference->get_file_index() : -1));
    status.keep(saver->end_chunk());
    return status.get();
  }
  u32 load(ChunkLoaderC* loader) override {
    const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
      if (version != 1) {
        return CHUNK_OK;
      }
      if (id == 0x1000) {
        return loader->read_string(file_name);
      }
      if (id == 0x2000) {
        // Starts at -1, the value for no reference.
        std::int32_t index = -1;
        const u32 read = loader->read_value(index);
        if (read == CHUNK_OK && index != -1) {
          // The file with this index may not be loaded yet, so the loader gets the address of the
          // field and fills it in later. Until then reference stays as it was, and this importer
          // must stay alive and in place. With -1 no patch is requested.
          loader->add_file_handle_patch(&reference, static_cast<u32>(index));
        }
        return read;
      }
      return CHUNK_OK;
    });
    return result == CHUNK_END ? CHUNK_OK : result;
  }

  const char* get_filename() override { return file_name.c_str(); }
  void initialize(std::uint32_t, DeviceListC*, TimeBaseC*) override {}
  // Agrees with get_reference_file: when the count is 0, index 0 yields null as well.
  std::int32_t get_reference_file_count() override { return reference != nullptr ? 1 : 0; }
  FileHandleC* get_reference_file(std::int32_t index) override {
    return index == 0 ? reference : nullptr;
  }
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(SUPERCLASS_IMPORTER); }
  ClassIdentifierC get_class_id() override { return id_; }
  const char* get_class_name() override { return class_name_; }
  const char* get_info() override { return "test file"; }
  void eval_state(std::int32_t, DeviceListC*, TimeBaseC*) override {}
  std::int32_t get_duration(TimeBaseC*) override { return 0; }
  float get_start_label(TimeBaseC*) override { return 0; }
  float get_end_label(TimeBaseC*) override { return 0; }
  // Names the first of the two test effects, so a registry used with this importer needs that
  // class for the default to resolve.
  ClassIdentifierC get_default_effect() override { return kEffectId; }

  std::string file_name;
  // Not owned: this class neither retains nor releases the handle.
  FileHandleC* reference = nullptr;

 protected:
  ~DocTestImporterC() override = default;

 private:
  ClassIdentifierC id_;
  const char* class_name_;
};

// A graphics device that draws nothing.
class DocTestDeviceC : public GraphicsDeviceC {
 public:
  DocTestDeviceC(ClassIdentifierC id, const char* class_name) : id_(id), class_name_(class_name) {}

  ModuleObjectC* create() override { return new DocTestDeviceC(id_, class_name_); }
  ClassIdentifierC get_class_id() override { return id_; }
  const char* get_class_name() override { return class_name_; }
  // Writes no chunks, and load reads none, so a device in a document adds no data of its own
  // beyond what the document writer records.
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }
  // Reports success without touching the window arguments, so tests can initialize it with no
  // window or graphics driver.
  bool init_device(void*, void*, u32, u32, std::int32_t, std::int32_t, std::int32_t,
                   DocumentAccessC*) override {
    return true;
  }
  void release_device() override {}
  void present() override {}
  void activate() override {}
  void* get_hwnd() override { return nullptr; }
  bool show_info() override { return false; }
  bool set_fullscreen(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  bool set_windowed() override { return false; }
  void clear_device(u32, const ColorC&, float, std::int32_t) override {}
  void begin_scene() override {}
  void end_scene() override {}
  void push_state() override {}
  void pop_state() override {}
  void set_size(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  // There are no render buffers: code that asks for one gets null and must cope with that, and
  // set_render_target likewise has no earlier target to return.
  RenderBufferC* create_buffer() override { return nullptr; }
  RenderBufferC* set_render_target(RenderBufferC*) override { return nullptr; }

 protected:
  ~DocTestDeviceC() override = default;

 private:
  ClassIdentifierC id_;
  const char* class_name_;
};

// The descriptor of one test class under one identifier and name.
template <typename T>
class DocTestDescC : public PluginClass::ClassDescC {
 public:
  // T needs a constructor taking an identifier and a name, because create() calls exactly that
  // one. The super class and type are passed separately since they cannot be derived from T here.
  DocTestDescC(ClassIdentifierC id, const char* name, std::uint32_t super_class, std::int32_t type)
      : id_(id), name_(name), super_class_(super_class), type_(type) {}

  // Each call makes a new object, which the caller takes over; the descriptor keeps no record of
  // it.
  ModuleObjectC* create() override { return new T(id_, name_); }
  std::int32_t get_class_type() override { return type_; }
  ClassIdentifierC get_class_id() override { return id_; }
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(super_class_); }
  const char* get_class_name() override { return name_; }
  const char* get_class_desc() override { return name_; }
  const char* get_author_text() override { return "Korvalin tests"; }
  const char* get_copyright_text() override { return ""; }
  const char* get_web_address() override { return ""; }
  const char* get_help_locator() override { return ""; }
  std::int32_t get_extension_count() override { return 0; }
  const char* get_extension(std::int32_t) override { return nullptr; }
  std::int32_t get_needed_device_count() override { return 0; }
  // The count above is 0, so no index is valid; get_extension follows the same rule.
  const ClassIdentifierC* get_needed_device(std::int32_t) override { return nullptr; }

 private:
  ClassIdentifierC id_;
  // Handed on to every created object as a bare pointer, and also returned as the description.
  const char* name_;
  std::uint32_t super_class_;
  std::int32_t type_;
};

using EffectDescC = DocTestDescC<DocTestEffectC>;
using ImporterDescC = DocTestDescC<DocTestImporterC>;
using DeviceDescC = DocTestDescC<DocTestDeviceC>;

// The usual set: "Test Effect", "Other Effect", "Test Importer" and a graphics device
// under the default device identifier.
struct TestClassSet {
  EffectDescC effect{kEffectId, "Test Effect", SUPERCLASS_EFFECT, CLASS_TYPE_EFFECT};
  // Creates the same C++ class as effect, so objects of the two differ only in identifier and
  // name. That lets a test check that the right descriptor was chosen.
  EffectDescC other_effect{kOtherEffectId, "Other Effect", SUPERCLASS_EFFECT, CLASS_TYPE_EFFECT};
  ImporterDescC importer{kImporterId, "Test Importer", SUPERCLASS_IMPORTER, CLASS_TYPE_IMPORTER};
  // Despite its name this creates the device that draws nothing, so documents that ask for this
  // identifier load without a real graphics driver.
  DeviceDescC device{kDeviceId, "OpenGL Device Driver", SUPERCLASS_GRAPHICS_DEVICE,
                     CLASS_TYPE_DEVICE};
};

}  // namespace document_test
