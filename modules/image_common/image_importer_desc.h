// The class descriptor of an image importer class: made from its ImageFormatC and the
// file extensions an editing host offers it for.
#pragma once

#include <initializer_list>
#include <vector>

#include "animation/plugin/fixed_class_desc.h"
#include "modules/image_common/image_format.h"

// What the descriptor's record points at, made before the record.
struct ImageImporterNamesC {
  ClassIdentifierC class_id;
  std::vector<const char*> extensions;
};

class ImageImporterDescC : private ImageImporterNamesC, public PluginClass::FixedClassDescC {
 public:
  ImageImporterDescC(const ImageFormatC& format, const char* description,
                     std::initializer_list<const char*> extensions);

  // An importer of this descriptor's format.
  ModuleObjectC* create() override;

 private:
  const ImageFormatC& format_;
};
