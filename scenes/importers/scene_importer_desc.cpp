/*
 * Describes the "Scene" importer through a fixed table of class data. Its create entry makes an
 * importer with a new empty scene, which needs no state from its owner, so a captureless lambda is
 * enough.
 */
#include "scenes/importers/scene_importer_desc.h"

#include "scenes/importers/scene_importer.h"
#include "scenes/scene_texts.h"

SceneImporterDescC::SceneImporterDescC()
    : FixedClassDescC({
          .create = []() -> ModuleObjectC* { return new SceneImporterC(); },
          .class_type = CLASS_TYPE_SCENE,
          .class_id = &kSceneImporterClassId,
          .super_class = SUPERCLASS_IMPORTER,
          .class_name = "Scene",
          .class_desc = "Scene",
          .author_text = kScenesAuthorText,
          .copyright_text = kScenesCopyrightText,
          .web_address = kScenesWebAddress,
          .help_locator = "int://SceneImport.html",
      }) {}
