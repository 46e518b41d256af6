#include "wzr/scene/item_texture.h"

#include <GL/gl.h>

#include "animation/files/file_handle.h"
#include "animation/files/image_importable.h"

ImageImportableC* image_of(FileHandleC* file) {
  ImportableBaseC* importable = file != nullptr ? file->get_importable() : nullptr;
  // Attribute files are not filtered by class when stored: a handle may name any
  // importer, and only image importers can bind a texture.
  if (importable == nullptr ||
      importable->get_super_class_id() != SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER)) {
    return nullptr;
  }
  return static_cast<ImageImportableC*>(importable);
}

void bind_item_texture(ImageImportableC* image, DeviceObjectC* device) {
  glEnable(GL_TEXTURE_2D);
  image->bind_image(device, 40);
}
