#include "scenes/effects/scene_effect_desc.h"

#include "scenes/effects/scene_effect.h"
#include "scenes/scene_texts.h"

namespace {

const ClassIdentifierC kNoClass{0, 0};

}  // namespace

ModuleObjectC* SceneEffectDescC::create() { return new SceneEffectC(); }
std::int32_t SceneEffectDescC::get_class_type() { return CLASS_TYPE_EFFECT; }
ClassIdentifierC SceneEffectDescC::get_class_id() { return kSceneEffectClassId; }
SuperClassIdC SceneEffectDescC::get_super_class_id() { return SuperClassIdC(SUPERCLASS_EFFECT); }
const char* SceneEffectDescC::get_class_name() { return "Scene Effect"; }
const char* SceneEffectDescC::get_class_desc() { return "Scene Effect"; }
const char* SceneEffectDescC::get_author_text() { return kScenesAuthorText; }
const char* SceneEffectDescC::get_copyright_text() { return kScenesCopyrightText; }
const char* SceneEffectDescC::get_web_address() { return kScenesWebAddress; }
const char* SceneEffectDescC::get_help_locator() { return "int://SceneEffect.html"; }
std::int32_t SceneEffectDescC::get_extension_count() { return 0; }
const char* SceneEffectDescC::get_extension(std::int32_t /*index*/) { return nullptr; }
std::int32_t SceneEffectDescC::get_needed_device_count() { return 0; }
const ClassIdentifierC* SceneEffectDescC::get_needed_device(std::int32_t /*index*/) { return &kNoClass; }
