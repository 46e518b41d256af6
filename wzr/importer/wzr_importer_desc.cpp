#include "wzr/importer/wzr_importer_desc.h"

#include "animation/device/graphics_device.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/module_texts.h"

namespace {

constexpr const char* kExtensions[] = {"wzr"};
const ClassIdentifierC* const kNeededDevices[] = {&kOpenGLDeviceClassId};

}  // namespace

WzrImporterDescC::WzrImporterDescC()
    : FixedClassDescC({
          .create = []() -> ModuleObjectC* { return new WzrImporterC(); },
          .class_type = CLASS_TYPE_IMPORTER,
          .class_id = &kWzrImporterClassId,
          .super_class = SUPERCLASS_IMPORTER,
          .class_name = "WZR 3D Scene ",
          .class_desc = "Importer for WZR 3D scenes",
          .author_text = kWzrAuthorText,
          .copyright_text = kWzrCopyrightText,
          .web_address = kWzrWebAddress,
          .help_locator = "res://wzrhelp.html",
          .extensions = kExtensions,
          .needed_devices = kNeededDevices,
      }) {}
