// Binding a file handle's image as the current texture, for the item kinds that take
// their texture from a custom attribute (streams, textured items).
#pragma once

class DeviceObjectC;
class FileHandleC;
class ImageImportableC;

// The handle's importer when it is an image importer, else null.
ImageImportableC* image_of(FileHandleC* file);
// Enables 2D texturing and binds the image the way effects do (mode 40).
void bind_item_texture(ImageImportableC* image, DeviceObjectC* device);
