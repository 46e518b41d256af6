#include "player/startup/setup_choices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bundle/bundle_format.h"
#include "gldevice/headless.h"
#include "platform/debug_log.h"
#include "platform/printable_text.h"
#include "player/dialog/setup_dialog.h"
#include "player/resources.h"
#include "player/window/device_window.h"

namespace {

constexpr ScreenSizeC kResolutions[kResolutionCount] = {
    {400, 300}, {512, 384}, {640, 480}, {800, 600}, {1024, 768},
    {1152, 864}, {1280, 960}, {1280, 1024}, {1600, 1200},
};
static_assert(kResolutionNames.size() == kResolutionCount);

// The match is exact and case-sensitive, and an unset variable matches nothing: "Window" is not
// "window".
bool env_is(const char* name, const char* value) {
  const char* actual = std::getenv(name);
  return actual != nullptr && std::strcmp(actual, value) == 0;
}

// A picture the bundle carries; a missing or damaged one leaves the dialog without it.
DialogPictureC bundle_picture(const char* name) {
  DialogPictureC picture;
  const std::span<const std::byte> bytes = find_resource_bytes(kResourceTypePicture, name);
  if (bytes.empty()) {
    korv::debug_logf("setup dialog: no picture %s/%s in the resources\n", kResourceTypePicture,
                     name);
    return picture;
  }
  std::string error;
  if (!decode_dialog_picture(bytes, picture, error)) {
    korv::debug_logf("setup dialog: picture %s/%s cannot be shown: %s\n", kResourceTypePicture,
                     name, error.c_str());
  }
  return picture;
}

// The production's own title when the bundle carries one, shown as printable text.
std::string bundle_title() {
  const std::span<const std::byte> bytes = find_resource_bytes(kResourceTypeText, kResourceNameTitle);
  if (bytes.empty() || bytes.size() > kBundleMaxNameLength) {
    return kDialogTitle;
  }
  const std::string title(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // korv pack stores printable text only; anything else is shown escaped.
  std::string without_backslashes = title;
  std::erase(without_backslashes, '\\');
  return korv::printable_text(without_backslashes) == without_backslashes
             ? title
             : korv::printable_text(title);
}

}  // namespace

SetupStepC::SetupStepC() = default;
SetupStepC::~SetupStepC() = default;

SetupOutcomeC SetupStepC::ask_in_dialog() {
  dialog_ = std::make_unique<SetupDialogC>();
  dialog_->set_title(bundle_title());
  std::string error;
  if (!dialog_->open(bundle_picture(kResourceNameSetupPicture),
                     bundle_picture(kResourceNameLoadingPicture), choices_.resolution_index,
                     error)) {
    dialog_.reset();
    std::fprintf(stderr,
                 "demo: no display to show the setup dialog on (%s); set DISPLAY, or "
                 "KORV_SETUP=window|fullscreen or KORV_HEADLESS=1 to play without it\n",
                 error.c_str());
    return SetupOutcomeC::no_display;
  }
  if (dialog_->run() != SetupResultC::play) {
    dialog_.reset();
    return SetupOutcomeC::exit;
  }
  choices_.full_screen = dialog_->form().full_screen;
  choices_.resolution_index = dialog_->form().resolution_index;
  dialog_->show_loading();
  return SetupOutcomeC::play;
}

ScreenSizeC full_screen_size(std::uint32_t resolution_index) {
  // The index is unsigned, so one comparison covers every value past the table; 9 yields the
  // defaults of ScreenSizeC, 640 x 480.
  return resolution_index < kResolutionCount ? kResolutions[resolution_index] : ScreenSizeC{};
}

SetupOutcomeC SetupStepC::run() {
  SetupChoicesC& choices = choices_;
  if (korv::debug_log_enabled()) {
    std::string offered;
    for (const ScreenSizeC& size : kResolutions) {
      offered += (offered.empty() ? "" : " ") + std::to_string(size.width) + "x" +
                 std::to_string(size.height);
    }
    korv::debug_logf("setup offers %s\n", offered.c_str());
  }
  choices.offscreen = korv::headless_requested();
  if (env_is("KORV_SETUP", "fullscreen")) {
    choices.full_screen = true;
    return SetupOutcomeC::play;
  }
  if (env_is("KORV_SETUP", "window")) {
    choices.full_screen = false;
    return SetupOutcomeC::play;
  }
  const char* setup = std::getenv("KORV_SETUP");
  if (setup != nullptr && setup[0] != '\0') {
    korv::debug_logf("KORV_SETUP=%s is neither window nor fullscreen: ignored\n", setup);
  }
  // Nobody could see or answer a dialog on the offscreen or dummy video driver.
  if (choices.offscreen || korv::is_headless()) {
    choices.full_screen = false;
    return SetupOutcomeC::play;
  }
  return ask_in_dialog();
}

bool SetupStepC::show_loading_progress(float fraction) {
  if (dialog_) {
    dialog_->post_progress(fraction);
    return !dialog_->escape_while_loading();
  }
  return !escape_key_waiting();
}

void SetupStepC::close_loading_window() { dialog_.reset(); }
