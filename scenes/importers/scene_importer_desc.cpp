#include "scenes/importers/scene_importer_desc.h"

#include "scenes/importers/scene_importer.h"
#include "scenes/scene_texts.h"

namespace {

const ClassIdentifierC kNoClass{0, 0};

}  // namespace

ModuleObjectC* SceneImporterDescC::create() { return new SceneImporterC(); }
std::int32_t SceneImporterDescC::get_class_type() { return CLASS_TYPE_SCENE; }
ClassIdentifierC SceneImporterDescC::get_class_id() { return kSceneImporterClassId; }
SuperClassIdC SceneImporterDescC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_IMPORTER); }
const char* SceneImporterDescC::get_class_name() { return "Scene"; }
const char* SceneImporterDescC::get_class_desc() { return "Scene"; }
const char* SceneImporterDescC::get_author_text() { return kScenesAuthorText; }
const char* SceneImporterDescC::get_copyright_text() { return kScenesCopyrightText; }
const char* SceneImporterDescC::get_web_address() { return kScenesWebAddress; }
const char* SceneImporterDescC::get_help_locator() { return "int://SceneImport.html"; }
std::int32_t SceneImporterDescC::get_extension_count() { return 0; }
const char* SceneImporterDescC::get_extension(std::int32_t /*index*/) { return nullptr; }
std::int32_t SceneImporterDescC::get_needed_device_count() { return 0; }
const ClassIdentifierC* SceneImporterDescC::get_needed_device(std::int32_t /*index*/) { return &kNoClass; }
