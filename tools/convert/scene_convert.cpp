/*
 * Carries one scene model through reading, the WZR form, the fill-ins and the writer in turn; a
 * failure in either of the first two returns before any text is written.
 */
#include "tools/convert/scene_convert.h"

#include "tools/convert/fill_ins.h"
#include "tools/convert/scene_read.h"
#include "tools/convert/wzr_form.h"
#include "wzr/effect/player_time.h"
#include "wzr/text/scene_writer.h"

bool convert_scene_file(const std::string& path, const ConvertOptionsC& options,
                        ConvertedSceneC& out, std::string& error) {
  out = ConvertedSceneC();
  SceneFormC form = options.form;
  std::unique_ptr<WzrSceneC> scene =
      read_scene_model(path, form, options, out.messages, out.warnings, error, &out.pictures);
  if (scene == nullptr) {
    return false;
  }
  // form decides here, not options.form, since the reader has settled by_extension by now.
  if (form == SceneFormC::plain && !bring_to_wzr_form(*scene, error)) {
    return false;
  }
  apply_fill_ins(*scene, options.fill, out.fill_ins);
  PlayerTimeC time;
  out.text = write_scene_text(*scene, time.get_time_base(), &out.warnings);
  return true;
}
