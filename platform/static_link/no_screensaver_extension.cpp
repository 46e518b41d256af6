// A self-contained program (demo) carries SDL from its static library, which Debian builds
// with libXss linked, to hold off the screen saver through the X server's MIT-SCREEN-SAVER
// extension. Not every desktop installs libXss, so these stand in: the extension is
// reported missing. SDL keeps the screen on without it, by asking the desktop's screen
// saver over D-Bus and by resetting the X server's own screen saver every 30 seconds.
#include <X11/extensions/scrnsaver.h>

extern "C" {

Bool XScreenSaverQueryExtension(Display*, int* event_base, int* error_base) {
  *event_base = 0;
  *error_base = 0;
  return False;
}

Status XScreenSaverQueryVersion(Display*, int* major, int* minor) {
  *major = 0;
  *minor = 0;
  return 0;
}

void XScreenSaverSuspend(Display*, Bool) {}

}  // extern "C"
