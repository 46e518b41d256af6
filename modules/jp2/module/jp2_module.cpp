// The jp2 module's entry points: the "JPG Image" importer (JPEG and JPEG 2000).
#include "animation/plugin/plugin_export.h"
#include "modules/image_common/image_importer_desc.h"
#include "modules/jp2/jpg_format.h"

namespace {

ImageImporterDescC jpg_desc(kJpgImageFormat, "Importer for JPEG and JPEG 2000 images",
                            {"jpg", "jpeg", "jpe", "jfif", "jp2", "jpf", "jpx", "j2k", "j2c",
                             "jpc"});

}  // namespace

KORV_PLUGIN_EXPORTS("jp2.so - JPEG and JPEG 2000 images", &jpg_desc)
