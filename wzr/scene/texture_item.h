// Textured items ("texture->Name"): the plain mesh with the texture of an image file
// named by the "texture" custom attribute, animated with the file's own time (the
// importer is brought to the attribute's local time before it binds). Without such a
// file the mesh is drawn with whatever texture state the drawing mode left.
#pragma once

#include "wzr/scene/item_attributes.h"
#include "wzr/scene/scene_item.h"

class TextureItemC : public SceneItemC {
 public:
  TextureItemC();

  void bind_custom_attributes() override;
  void draw(const ItemDrawArgsC& args) override;

  const ItemAttributesC& get_attributes() const { return attributes_; }

 private:
  ItemAttributesC attributes_;
};
