// Loads a document from bytes with every class the player knows registered: the
// OpenGL device driver, the built-in scene classes, and the classes of the wzr, img,
// png2, jp2 and tga2 modules (linked in, so their code is instrumented too).
#include "engine/document/document.h"
#include "engine/registry/class_registry.h"
#include "fuzz/fuzz_targets.h"
#include "gldevice/opengl_device_desc.h"
#include "modules/image_common/image_importer_desc.h"
#include "modules/img/x_image_desc.h"
#include "modules/jp2/jpg_format.h"
#include "modules/png2/png_decoder.h"
#include "modules/tga2/tga_bmp_decoder.h"
#include "scenes/scene_classes.h"
#include "wzr/effect/wzr_player_desc.h"
#include "wzr/importer/wzr_importer_desc.h"

namespace {

ClassRegistryC& full_registry() {
  // The scene classes of one wzr module share its state.
  static const WzrModuleStatePtr wzr_state = make_wzr_module_state();
  static WzrImporterDescC wzr_importer(wzr_state);
  static WzrPlayerDescC wzr_player(wzr_state);
  static XImageDescC x_image;
  static ImageImporterDescC png(kPngImageFormat, "PNG", {"png"});
  static ImageImporterDescC jpg(kJpgImageFormat, "JPEG", {"jpg", "jp2"});
  static ImageImporterDescC tga(kTgaImageFormat, "TGA", {"tga", "bmp"});
  static ClassRegistryC* registry = [] {
    auto* made = new ClassRegistryC;
    made->register_classdesc(opengl_device_class_desc());
    for (PluginClass::ClassDescC* desc : {static_cast<PluginClass::ClassDescC*>(&wzr_importer),
                                          static_cast<PluginClass::ClassDescC*>(&wzr_player),
                                          static_cast<PluginClass::ClassDescC*>(&x_image),
                                          static_cast<PluginClass::ClassDescC*>(&png),
                                          static_cast<PluginClass::ClassDescC*>(&jpg),
                                          static_cast<PluginClass::ClassDescC*>(&tga)}) {
      made->register_classdesc(desc);
    }
    static SceneClassesC scene_classes;
    scene_classes.register_with(*made);
    return made;
  }();
  return *registry;
}

}  // namespace

int fuzz_document(const std::uint8_t* data, std::size_t size) {
  ClassRegistryC& registry = full_registry();
  DocumentC document;
  document.set_message_box([](const char*, const char*) {});
  (void)document.load_memory(data, static_cast<u32>(size), &registry);
  return 0;
}
