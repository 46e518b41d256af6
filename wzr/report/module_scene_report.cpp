/*
 * Answers a toolbox's questions about a scene through the host's base types. Each request first
 * checks by class identifier that it was handed this module's importer (and, for a view, its
 * player effect) and is refused otherwise; accepted ones go to the summary, the scene notes, the
 * load messages or the module state. Opening a view changes the importer's scene, because the
 * viewer's additions go into it, and the view then moves them on every place call.
 */
#include "wzr/report/module_scene_report.h"

#include <memory>
#include <optional>

#include "animation/effects/effect_base.h"
#include "wzr/attributes/attribute_state.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/report/scene_notes.h"
#include "wzr/report/scene_report.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"
#include "wzr/view/view_scene.h"

namespace {

// The class identifier says what the object is, as it does for the player effect.
WzrImporterC* own_importer(ImportableBaseC* importer) {
  // The identifier is compared before the cast, so null or an importer of another class gives
  // null, not a wrongly typed pointer.
  return importer != nullptr && importer->get_class_id() == kWzrImporterClassId
             ? static_cast<WzrImporterC*>(importer)
             : nullptr;
}

WzrPlayerEffectC* own_effect(EffectBaseC* effect) {
  return effect != nullptr && effect->get_class_id() == kWzrPlayerClassId
             ? static_cast<WzrPlayerEffectC*>(effect)
             : nullptr;
}

// Borrows the importer and the effect by reference, so both must outlive the view.
class ViewC final : public SceneViewC {
 public:
  ViewC(WzrImporterC& importer, WzrPlayerEffectC& effect, float height_over_width)
      : importer_(importer), effect_(effect), height_over_width_(height_over_width),
        scene_cameras_(importer.get_camera_count()), added_(add_view_defaults(importer)),
        bounds_(scene_bounds(importer.get_scene(),
                                  frame_range_samples(importer.get_scene(), kFramingSamples))) {}

  void release() override { delete this; }
  std::int32_t get_scene_camera_count() override { return scene_cameras_; }
  std::int32_t get_camera_count() override { return importer_.get_camera_count(); }
  std::int32_t get_viewer_camera() override { return added_.camera; }
  std::string get_camera_name(std::int32_t index) override {
    CameraC* camera = importer_.get_camera(index);
    return camera != nullptr ? camera->get_name() : "none";
  }
  // Moves the viewer's own camera even when another is in use, then puts the added light, if there
  // is one, at the eye of the camera in use.
  void place(const OrbitC& orbit, std::int32_t camera_in_use) override {
    CameraC* own = importer_.get_camera(added_.camera);
    frame_bounds(*own, bounds_, height_over_width_, orbit);
    if (added_.light == nullptr) {
      return;
    }
    if (camera_in_use == added_.camera) {
      added_.light->set_position(own->get_position());
      return;
    }
    // The eye of a view matrix: minus its translation turned back by its rotation.
    const float* m = effect_.get_view_matrix();
    // Multiplying by the transposed rotation undoes it, which holds only while the matrix has no
    // scale. With no rotation and a translation of (0, 0, -10) the eye is at (0, 0, 10).
    added_.light->set_position(Vector3C(-(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]),
                                        -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]),
                                        -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14])));
  }

 private:
  // Private, so that a view ends through release; it must therefore come from new.
  ~ViewC() = default;

  WzrImporterC& importer_;
  WzrPlayerEffectC& effect_;
  float height_over_width_;
  // Must stay declared before added_: members are initialised in this order, and the count has to
  // be taken before add_view_defaults can add a camera.
  std::int32_t scene_cameras_;
  ViewAdditionsC added_;
  SceneBoundsC bounds_;
};

class ReportC final : public SceneReportC {
 public:
  bool describe_scene(ImportableBaseC* importer, bool json, const std::int32_t* at,
                      std::string& text) override {
    WzrImporterC* scene = own_importer(importer);
    if (scene == nullptr) {
      return false;
    }
    // The :: is needed, as this method hides the free function of the same name. A null at asks
    // for a summary without a time.
    text = ::describe_scene(*scene, json, at != nullptr ? std::optional(*at) : std::nullopt);
    return true;
  }
  bool get_load_messages(ImportableBaseC* importer, std::vector<std::string>& messages) override {
    WzrImporterC* scene = own_importer(importer);
    if (scene == nullptr) {
      return false;
    }
    // True with an empty list means the load found nothing wrong; false means the importer is not
    // ours, and messages stays as it was.
    messages = scene->get_load_messages();
    return true;
  }
  bool get_nodes_without_material(ImportableBaseC* importer,
                                  std::vector<std::string>& names) override {
    WzrImporterC* scene = own_importer(importer);
    if (scene == nullptr) {
      return false;
    }
    names = nodes_without_material(*scene);
    return true;
  }
  SceneViewC* open_view(ImportableBaseC* importer, EffectBaseC* effect,
                        float height_over_width) override {
    WzrImporterC* scene = own_importer(importer);
    WzrPlayerEffectC* player = own_effect(effect);
    if (scene == nullptr || player == nullptr) {
      return nullptr;
    }
    // The caller owns the view and ends it with release.
    return new ViewC(*scene, *player, height_over_width);
  }
  bool set_attribute_reload(ImportableBaseC* importer, const char* setting) override {
    WzrImporterC* scene = own_importer(importer);
    const ReloadSetting chosen = reload_setting_named(setting);
    if (scene == nullptr || chosen == ReloadSetting::none) {
      return false;
    }
    // The importer only leads to the module state, so the setting applies to every importer that
    // shares it.
    scene->get_module_state().attributes.set_reload_setting(chosen);
    return true;
  }
};

}  // namespace

SceneReportC* wzr_scene_report() {
  static ReportC report;
  return &report;
}
