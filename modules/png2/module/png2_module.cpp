// The png2 module's entry points: the "PNG Image" importer.
#include "animation/plugin/plugin_export.h"
#include "modules/image_common/image_importer_desc.h"
#include "modules/png2/png_decoder.h"

namespace {

ImageImporterDescC png_desc(kPngImageFormat, "Importer for PNG images", {"png"});

}  // namespace

KORV_PLUGIN_EXPORTS("png2.so - PNG images", &png_desc)
