// The tga2 module's entry points: the "TGA Image" importer, for TGA and BMP files.
#include "animation/plugin/plugin_export.h"
#include "modules/image_common/image_importer_desc.h"
#include "modules/tga2/tga_bmp_decoder.h"

namespace {

ImageImporterDescC tga_desc(kTgaImageFormat, "Importer for TGA and BMP images", {"tga", "bmp"});

}  // namespace

KORV_PLUGIN_EXPORTS("tga2.so - TGA and BMP images", &tga_desc)
