/*
 * Turns one image format and its list of file extensions into a class record, and makes importers
 * for that same format on request.
 */
#include "modules/image_common/image_importer_desc.h"

#include "animation/device/graphics_device.h"
#include "modules/image_common/image_file_importer.h"
#include "modules/image_common/module_texts.h"

namespace {

// Textures are made with the OpenGL device driver.
const ClassIdentifierC* const kNeededDevices[] = {&kOpenGLDeviceClassId};

}  // namespace

// The names base is built first because the record takes the address of class_id and refers to the
// extensions. Only pointers to the extension strings are stored, so the strings must outlive the
// descriptor.
ImageImporterDescC::ImageImporterDescC(const ImageFormatC& format, const char* description,
                                       std::initializer_list<const char*> extensions)
    : ImageImporterNamesC{format.get_class_id(), extensions},
      FixedClassDescC({
          .create = nullptr,
          .class_type = CLASS_TYPE_IMPORTER,
          .class_id = &class_id,
          .super_class = SUPERCLASS_IMAGE_IMPORTER,
          .class_name = format.class_name,
          .class_desc = description,
          .author_text = kImageAuthorText,
          .copyright_text = kImageCopyrightText,
          .web_address = kImageWebAddress,
          .help_locator = "res://imagehelp.html",
          .extensions = ImageImporterNamesC::extensions,
          .needed_devices = kNeededDevices,
      }),
      format_(format) {}

// The importer takes the format by reference too, so the format must outlive both.
ModuleObjectC* ImageImporterDescC::create() { return new ImageFileImporterC(format_); }
