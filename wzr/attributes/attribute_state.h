// What a wzr module remembers about custom attributes while it is loaded, beside its
// player time of wzr/effect/player_time.h that attribute key times are converted with
// (copied by every WZR Player effect's initialize; reading attributes before any player
// effect was initialised converts with the defaults, 120 beats per minute and
// subdivision 4, and warns): the warnings given, how the host wants the reload question
// answered, and the answer when the user asked not to be asked again. One per module,
// part of its state (wzr/module/wzr_module_state.h); nothing of it is stored in documents.
#pragma once

#include <cstdint>

#include "animation/plugin/host_interaction.h"
#include "animation/time/time_base.h"
#include "wzr/effect/player_time.h"

// The answer to "reload also custom attributes tracks from the file?".
enum class ReloadAnswer : std::uint8_t { ask, yes, no };

// What a person answered: the answer, and whether to keep it for later reloads.
struct ReloadReply {
  bool yes;
  bool remember;
};

// How the host wants the reload question answered: replace or keep without asking, ask on
// the terminal, or (none) ask a person at the display outside batch runs.
enum class ReloadSetting : std::uint8_t { none, replace, keep, ask };
// The setting a word names ("replace", "keep", "ask"); none for anything else or null.
ReloadSetting reload_setting_named(const char* word);

// Asks the reload question; false when nobody could be asked.
using ReloadQuestionFn = bool (*)(ReloadReply& reply);

inline constexpr const char* kAttributeWarningText =
    "To properly load Custom Attributes, you have to include at least one WZR_PLAYER into "
    "scene before import plugin.\nIf you did changes in timing of the demo (demo properties), "
    "I could cause wrong Custom Attributes keys.";

class AttributeStateC {
 public:
  explicit AttributeStateC(PlayerTimeC& player_time) : player_time_(player_time) {}

  // The module's time base, that of its player time.
  TimeBaseC& get_time_base() { return player_time_.get_time_base(); }

  // Before each custom attribute block: the warning when no player effect has been
  // initialised, as a debug line always and as a message box only where a person is
  // at a display and the run is not a batch run. Never waits.
  void warn_before_block();
  // How many warnings were given since the module was loaded.
  std::int32_t get_warning_count() const { return warnings_; }

  // The reload question: the remembered answer, else the reload setting (replace or
  // keep), else the question put to a person (the installed question, the terminal
  // with the setting ask, or a box for a person at the display outside batch runs);
  // when nobody is asked or nobody answers, the user's
  // attributes are kept. True means the file's attributes replace the user's.
  bool reload_replaces_attributes();
  ReloadAnswer get_reload_answer() const { return reload_answer_; }
  void set_reload_answer(ReloadAnswer answer) { reload_answer_ = answer; }
  // Replaces the way the question is put (null: the terminal, when asked for).
  void set_reload_question(ReloadQuestionFn question) { question_ = question; }
  ReloadSetting get_reload_setting() const { return setting_; }
  void set_reload_setting(ReloadSetting setting) { setting_ = setting; }
  // What the host allows (the module's set_host_interaction): in a batch run no box is
  // shown and nobody at the display is asked, whatever the environment says.
  HostInteraction get_host_interaction() const { return interaction_; }
  void set_host_interaction(HostInteraction interaction) { interaction_ = interaction; }

 private:
  PlayerTimeC& player_time_;
  // A person at the display may be asked: the host allows it and one is there.
  bool person_at_display() const;

  ReloadSetting setting_ = ReloadSetting::none;
  HostInteraction interaction_ = HostInteraction::person;
  ReloadAnswer reload_answer_ = ReloadAnswer::ask;
  ReloadQuestionFn question_ = nullptr;
  std::int32_t warnings_ = 0;
};
