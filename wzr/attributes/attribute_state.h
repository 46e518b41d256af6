// What the wzr module remembers about custom attributes while it is loaded, beside the
// module's time base of wzr/effect/player_time.h that attribute key times are
// converted with (copied by every WZR Player effect's initialize; reading attributes
// before any player effect was initialised converts with the defaults, 120 beats per
// minute and subdivision 4, and warns): the warnings given, and the answer to the
// reload question when the user asked not to be asked again. One per module; nothing
// of it is stored in documents.
#pragma once

#include <cstdint>

#include "animation/time/time_base.h"

// The answer to "reload also custom attributes tracks from the file?".
enum class ReloadAnswer : std::uint8_t { ask, yes, no };

// What a person answered: the answer, and whether to keep it for later reloads.
struct ReloadReply {
  bool yes;
  bool remember;
};

// Asks the reload question; false when nobody could be asked.
using ReloadQuestionFn = bool (*)(ReloadReply& reply);

inline constexpr const char* kAttributeWarningText =
    "To properly load Custom Attributes, you have to include at least one WZR_PLAYER into "
    "scene before import plugin.\nIf you did changes in timing of the demo (demo properties), "
    "I could cause wrong Custom Attributes keys.";

class AttributeStateC {
 public:
  AttributeStateC() = default;

  // The module's time base (wzr_module_time_base).
  TimeBaseC& get_time_base();

  // Before each custom attribute block: the warning when no player effect has been
  // initialised, as a debug line always and as a message box only where a person is
  // at a display and the run is not a batch run. Never waits.
  void warn_before_block();
  // How many warnings were given since the module was loaded.
  std::int32_t get_warning_count() const { return warnings_; }

  // The reload question: the remembered answer, else KORV_ATTRIBUTES (replace or
  // keep), else the question put to a person (the installed question, the terminal
  // with KORV_ATTRIBUTES=ask, or a box for a person at the display outside batch runs);
  // when nobody is asked or nobody answers, the user's
  // attributes are kept. True means the file's attributes replace the user's.
  bool reload_replaces_attributes();
  ReloadAnswer get_reload_answer() const { return reload_answer_; }
  void set_reload_answer(ReloadAnswer answer) { reload_answer_ = answer; }
  // Replaces the way the question is put (null: the terminal, when asked for).
  void set_reload_question(ReloadQuestionFn question) { question_ = question; }

  // Back to the state of a freshly loaded module, the module's time base included.
  void reset();

 private:
  ReloadAnswer reload_answer_ = ReloadAnswer::ask;
  ReloadQuestionFn question_ = nullptr;
  std::int32_t warnings_ = 0;
};

// The module's one state.
AttributeStateC& attribute_state();
