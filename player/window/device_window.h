// What the frame loop needs of the window system: one event of the graphics device's
// window at a time (SDL has one queue for all windows, so events of other windows are
// taken and dropped), and the mouse cursor hidden while the demo plays.
#pragma once

enum class DeviceWindowEventC {
  none,     // the queue is empty: draw a frame
  handled,  // an event was taken and handled
  quit,     // the device window asked to end playback (Escape, closing) or the
            // process was asked to end (SIGINT, SIGTERM)
};

// Takes one event from the queue and lets the device of window (an SDL_Window, the
// device's get_hwnd) handle it when it is that window's.
DeviceWindowEventC poll_device_window(void* window);

// Starts SDL's event queue (once; it stays until the process ends) so that events,
// Escape among them, can wait in it while the document loads before any window exists.
void start_event_queue();

// True when an Escape key press waits in the event queue (the window system's events
// are taken in first); the queue is left as it was. False before the event system runs.
bool escape_key_waiting();

// The cursor display count of the desktop: hidden for the run, shown again after.
// hide_cursor starts the video system (on the offscreen driver when offscreen, as the
// player's devices would) if nothing has yet, so the setting survives the device
// window's creation.
void hide_cursor(bool offscreen);
void show_cursor();
