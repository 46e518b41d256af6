/*
 * Describes the "Scene to Image" importer and makes its objects. The create entry of the table
 * stays null because a new importer needs the owner's NestedScenesC; the create override passes
 * nested_ instead, which ties each object to that owner's pool.
 */
#include "scenes/importers/scene_to_image_importer_desc.h"

#include "scenes/importers/scene_to_image_importer.h"
#include "scenes/scene_texts.h"

SceneToImageImporterDescC::SceneToImageImporterDescC(NestedScenesC& nested)
    : FixedClassDescC({
          .create = nullptr,
          .class_type = CLASS_TYPE_SCENE_TO_IMAGE,
          .class_id = &kSceneToImageImporterClassId,
          .super_class = SUPERCLASS_IMAGE_IMPORTER,
          .class_name = "Scene to Image",
          .class_desc = "Scene to Image",
          .author_text = kScenesAuthorText,
          .copyright_text = kScenesCopyrightText,
          .web_address = kScenesWebAddress,
          .help_locator = "int://SceneToImageImport.html",
      }),
      nested_(nested) {}

ModuleObjectC* SceneToImageImporterDescC::create() { return new SceneToImageImporterC(nested_); }
