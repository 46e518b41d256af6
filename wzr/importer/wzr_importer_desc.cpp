/*
 * Describes the WZR importer to the host: a fixed record names its class, its file extension and
 * the device it needs, and create builds importers that all share the descriptor's module state.
 */
#include "wzr/importer/wzr_importer_desc.h"

#include <utility>

#include "animation/device/graphics_device.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/module_texts.h"

namespace {

constexpr const char* kExtensions[] = {"wzr"};
const ClassIdentifierC* const kNeededDevices[] = {&kOpenGLDeviceClassId};

}  // namespace

// Delegates with a fresh state, so a descriptor made on its own shares nothing with the module's.
WzrImporterDescC::WzrImporterDescC() : WzrImporterDescC(make_wzr_module_state()) {}

// create() below makes the importers, with the module's state; the record's create is
// for descriptors that need nothing of their owner.
WzrImporterDescC::WzrImporterDescC(WzrModuleStatePtr state)
    : FixedClassDescC({
          .create = []() -> ModuleObjectC* { return nullptr; },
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
      }),
      state_(std::move(state)) {}

// Each call makes a new importer; its copy of the shared pointer keeps the state alive even after
// the descriptor is gone.
ModuleObjectC* WzrImporterDescC::create() { return new WzrImporterC(state_); }
