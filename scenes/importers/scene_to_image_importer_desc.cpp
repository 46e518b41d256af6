#include "scenes/importers/scene_to_image_importer_desc.h"

#include "scenes/importers/scene_to_image_importer.h"
#include "scenes/scene_texts.h"

namespace {

const ClassIdentifierC kNoClass{0, 0};

}  // namespace

ModuleObjectC* SceneToImageImporterDescC::create() { return new SceneToImageImporterC(); }
std::int32_t SceneToImageImporterDescC::get_class_type() { return CLASS_TYPE_SCENE_TO_IMAGE; }
ClassIdentifierC SceneToImageImporterDescC::get_class_id() { return kSceneToImageImporterClassId; }
SuperClassIdC SceneToImageImporterDescC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER); }
const char* SceneToImageImporterDescC::get_class_name() { return "Scene to Image"; }
const char* SceneToImageImporterDescC::get_class_desc() { return "Scene to Image"; }
const char* SceneToImageImporterDescC::get_author_text() { return kScenesAuthorText; }
const char* SceneToImageImporterDescC::get_copyright_text() { return kScenesCopyrightText; }
const char* SceneToImageImporterDescC::get_web_address() { return kScenesWebAddress; }
const char* SceneToImageImporterDescC::get_help_locator() { return "int://SceneToImageImport.html"; }
std::int32_t SceneToImageImporterDescC::get_extension_count() { return 0; }
const char* SceneToImageImporterDescC::get_extension(std::int32_t /*index*/) { return nullptr; }
std::int32_t SceneToImageImporterDescC::get_needed_device_count() { return 0; }
const ClassIdentifierC* SceneToImageImporterDescC::get_needed_device(std::int32_t /*index*/) { return &kNoClass; }
