#include "gldevice/opengl_device_desc.h"

#include "gldevice/opengl_device.h"

namespace {

class OpenGLDeviceDescC : public PluginClass::ClassDescC {
 public:
  ModuleObjectC* create() override { return new OpenGLDeviceC(); }
  std::int32_t get_class_type() override { return CLASS_TYPE_DEVICE; }
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(0, 10000); }
  SuperClassIdC get_super_class_id() override {
    return SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE);
  }
  const char* get_class_name() override { return "OpenGL Device Driver"; }
  const char* get_class_desc() override { return "OpenGL Device Driver"; }
  const char* get_author_text() override { return "The Korvalin developers"; }
  const char* get_copyright_text() override { return "Copyright the Korvalin developers"; }
  const char* get_web_address() override { return "https://korvalin.example/"; }
  const char* get_help_locator() override { return "res://OpenGLDeviceHelp.html"; }
  std::int32_t get_extension_count() override { return 0; }
  const char* get_extension(std::int32_t /*index*/) override { return nullptr; }
  std::int32_t get_needed_device_count() override { return 0; }
  const ClassIdentifierC* get_needed_device(std::int32_t /*index*/) override {
    return &kNoClass;
  }

 private:
  static inline const ClassIdentifierC kNoClass{0, 0};
};

OpenGLDeviceDescC device_desc;

}  // namespace

PluginClass::ClassDescC* opengl_device_class_desc() { return &device_desc; }
