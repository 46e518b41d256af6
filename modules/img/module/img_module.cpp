// The img module's entry points: the "X-Image" effect.
#include "animation/plugin/plugin_export.h"
#include "modules/img/x_image_desc.h"

namespace {

XImageDescC x_image_desc;

}  // namespace

KORV_PLUGIN_EXPORTS("img.so - 2D image layer", &x_image_desc)
