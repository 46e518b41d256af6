// A self-contained program (demo) carries SDL from its static library, which Debian builds
// with libdecor linked, for the window decorations a Wayland compositor without its own
// leaves to the client. Not every desktop has libdecor, so these stand in: libdecor_new
// refuses, and SDL's Wayland back end then makes plain xdg-shell windows (without a title
// bar on such a compositor; the setup dialog is borderless and playback mostly full screen).
// SDL asks for a frame only of a libdecor it has, so the rest are never reached; they
// do nothing and answer "no".
#include <libdecor.h>

extern "C" {

libdecor* libdecor_new(wl_display*, libdecor_interface*) { return nullptr; }

void libdecor_unref(libdecor*) {}

int libdecor_dispatch(libdecor*, int) { return -1; }

libdecor_frame* libdecor_decorate(libdecor*, wl_surface*, libdecor_frame_interface*, void*) {
  return nullptr;
}

void libdecor_frame_unref(libdecor_frame*) {}

void libdecor_frame_set_visibility(libdecor_frame*, bool) {}

bool libdecor_frame_is_visible(libdecor_frame*) { return false; }

void libdecor_frame_set_parent(libdecor_frame*, libdecor_frame*) {}

void libdecor_frame_set_title(libdecor_frame*, const char*) {}

void libdecor_frame_set_app_id(libdecor_frame*, const char*) {}

void libdecor_frame_set_capabilities(libdecor_frame*, libdecor_capabilities) {}

void libdecor_frame_unset_capabilities(libdecor_frame*, libdecor_capabilities) {}

bool libdecor_frame_has_capability(libdecor_frame*, libdecor_capabilities) { return false; }

void libdecor_frame_set_min_content_size(libdecor_frame*, int, int) {}

void libdecor_frame_set_max_content_size(libdecor_frame*, int, int) {}

void libdecor_frame_resize(libdecor_frame*, wl_seat*, uint32_t, libdecor_resize_edge) {}

void libdecor_frame_move(libdecor_frame*, wl_seat*, uint32_t) {}

void libdecor_frame_commit(libdecor_frame*, libdecor_state*, libdecor_configuration*) {}

void libdecor_frame_set_minimized(libdecor_frame*) {}

void libdecor_frame_set_maximized(libdecor_frame*) {}

void libdecor_frame_unset_maximized(libdecor_frame*) {}

void libdecor_frame_set_fullscreen(libdecor_frame*, wl_output*) {}

void libdecor_frame_unset_fullscreen(libdecor_frame*) {}

bool libdecor_frame_is_floating(libdecor_frame*) { return false; }

void libdecor_frame_map(libdecor_frame*) {}

xdg_surface* libdecor_frame_get_xdg_surface(libdecor_frame*) { return nullptr; }

xdg_toplevel* libdecor_frame_get_xdg_toplevel(libdecor_frame*) { return nullptr; }

libdecor_state* libdecor_state_new(int, int) { return nullptr; }

void libdecor_state_free(libdecor_state*) {}

bool libdecor_configuration_get_content_size(libdecor_configuration*, libdecor_frame*, int*,
                                             int*) {
  return false;
}

bool libdecor_configuration_get_window_state(libdecor_configuration*, libdecor_window_state*) {
  return false;
}

}  // extern "C"
