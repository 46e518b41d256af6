/*
 * Looks up the image that the "texture" attribute gives at the effect time, binds it, and draws
 * the plain array whether or not an image was found.
 */
#include "wzr/scene/texture_item.h"

#include "animation/files/image_importable.h"
#include "animation/params/file_param.h"
#include "wzr/scene/item_texture.h"

// Registered without a target field: draw fetches the parameter itself, because it also needs the
// file's local time.
TextureItemC::TextureItemC() { attributes_.add_file("texture"); }

void TextureItemC::bind_custom_attributes() { attributes_.bind(*this); }

void TextureItemC::draw(const ItemDrawArgsC& args) {
  if (auto* file = dynamic_cast<FileParamC*>(attributes_.get_parameter(*this, "texture"))) {
    FileHandleC* handle = nullptr;
    i32 local_time = 0;
    file->get_file(args.effect_time, &handle, &local_time);
    if (ImageImportableC* image = image_of(handle)) {
      image->eval_state(local_time, args.device_list, args.time_base);
      bind_item_texture(image, args.device);
    }
  }
  draw_plain_array();
}
