#!/usr/bin/env python3
"""Takes the screenshots of korv edit in docs/ (docs/editor.md shows them).

Starts an X server of its own (Xvfb), opens a copy of Kelp4's project in korv edit,
moves the playhead with the editor's keys, clicks into the preview to select what is
drawn there (and a parameter in the inspector) and grabs the window straight from the X server (XGetImage), as
dialog_screenshots.py does for the setup dialog. Needs a built tree (korv and the
modules), Xvfb and xdotool. Python 3, nothing beyond the standard library:

    python3 scripts/editor_screenshots.py [BUILD_DIR] [OUT_DIR]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_screenshots import ROOT, Grabber, write_png, xdotool  # noqa: E402

WIDTH, HEIGHT = 1280, 720


def wait_for_window(display, name):
    for _ in range(200):
        found = xdotool(display, "search", "--onlyvisible", "--name", name)
        if found:
            return int(found[0])
        time.sleep(0.1)
    raise RuntimeError("the editor's window did not show")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    out_dir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs"))
    work = tempfile.mkdtemp(prefix="korv_editor_shots_")
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                               "%dx%dx24" % (WIDTH, HEIGHT), "-nolisten", "tcp", "-noreset"],
                              pass_fds=[write_fd], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 16).decode().strip()
    editor = None
    try:
        project = os.path.join(work, "kelp4")
        shutil.copytree(os.path.join(ROOT, "content", "kelp4"), project)
        env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "KORV_HEADLESS")}
        env.update(DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=work)
        editor = subprocess.Popen([os.path.join(build, "bin", "korv"), "edit", "kelp4.json",
                                   "--window", "%dx%d" % (WIDTH, HEIGHT)],
                                  cwd=project, env=env, stdout=subprocess.DEVNULL)
        window = wait_for_window(display, "^korv edit: kelp4.json")
        time.sleep(1.0)
        xdotool(display, "windowmove", str(window), "0", "0")
        xdotool(display, "windowfocus", "--sync", str(window))
        grabber = Grabber(display)
        shots = []
        # The drop (bar 17): Page Down seeks a bar on.
        for _ in range(16):
            xdotool(display, "key", "Next")
        time.sleep(0.5)
        # Select what is drawn at the preview's centre.
        xdotool(display, "mousemove", "--window", str(window), "450", "260", "click", "1")
        time.sleep(0.8)
        shots.append(("editor.png", grabber.grab(window, WIDTH, HEIGHT)))
        # The greetings scroller (bar 35) and the keys of its texture offset: its row on
        # the timeline and its curve in the inspector.
        xdotool(display, "key", "Home")
        for _ in range(34):
            xdotool(display, "key", "Next")
        time.sleep(0.4)
        xdotool(display, "mousemove", "--window", str(window), "450", "435", "click", "1")
        time.sleep(0.5)
        xdotool(display, "mousemove", "--window", str(window), "965", "506", "click", "1")
        time.sleep(0.8)
        shots.append(("editor-keys.png", grabber.grab(window, WIDTH, HEIGHT)))
        for name, rows in shots:
            if rows is None:
                raise RuntimeError("the window could not be read")
            write_png(os.path.join(out_dir, name), WIDTH, HEIGHT, rows)
            print("wrote", os.path.join(out_dir, name))
    finally:
        if editor is not None and editor.poll() is None:
            editor.send_signal(signal.SIGKILL)
            editor.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
