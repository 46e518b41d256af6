/*
 * Adds a camera to the importer, plus a white light only when its light count is zero, and returns
 * the camera's index and a non-owning light pointer.
 */
#include "wzr/view/view_scene.h"

#include <memory>

#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"

ViewAdditionsC add_view_defaults(WzrImporterC& importer) {
  ViewAdditionsC added;
  auto camera = std::make_unique<CameraC>();
  camera->set_name("Viewer");
  added.camera = importer.add_camera(std::move(camera));
  if (importer.get_light_count() == 0) {
    auto light = std::make_unique<LightC>();
    light->set_name("Viewer");
    light->set_diffuse(ColorC(1.0f, 1.0f, 1.0f, 1.0f));
    light->set_specular(ColorC(0.5f, 0.5f, 0.5f, 1.0f));
    // Read before the move below, after which the local pointer can no longer supply it.
    added.light = light.get();
    importer.add_light(std::move(light));
  }
  return added;
}
