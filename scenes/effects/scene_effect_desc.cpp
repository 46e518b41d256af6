/*
 * Describes the scene effect to the plugin system and creates its objects, handing each the
 * NestedScenesC that the descriptor was built with.
 */
#include "scenes/effects/scene_effect_desc.h"

#include "scenes/effects/scene_effect.h"
#include "scenes/scene_texts.h"

// The create entry stays null because the overridden create() makes the objects: they need
// nested_, which belongs to this descriptor.
SceneEffectDescC::SceneEffectDescC(NestedScenesC& nested)
    : FixedClassDescC({
          .create = nullptr,
          .class_type = CLASS_TYPE_EFFECT,
          .class_id = &kSceneEffectClassId,
          .super_class = SUPERCLASS_EFFECT,
          .class_name = "Scene Effect",
          .class_desc = "Scene Effect",
          .author_text = kScenesAuthorText,
          .copyright_text = kScenesCopyrightText,
          .web_address = kScenesWebAddress,
          .help_locator = "int://SceneEffect.html",
      }),
      nested_(nested) {}

ModuleObjectC* SceneEffectDescC::create() { return new SceneEffectC(nested_); }
