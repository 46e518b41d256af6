#!/usr/bin/env python3
"""Takes the screenshots of the setup dialog and the loading window in docs/.

Starts an X server of its own (Xvfb), packs a player with the dialog's pictures, runs it
there, grabs the window titled "Kelp4" straight from the X server (XGetImage), presses
Enter and grabs the loading window while the player loads its modules. The document it
carries is a stand-in that does not load, so the run ends with a load error, which
does not matter here. Needs a built tree (demo, korv, fmod.so, wzr.so and the test
stand-in module), Xvfb and xdotool. Python 3, nothing beyond the standard library:

    python3 scripts/dialog_screenshots.py [BUILD_DIR] [OUT_DIR]
"""

import ctypes
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\x00" + row for row in rgb_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


class Grabber:
    def __init__(self, display):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage = None
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def grab(self, window, width, height):
        """The window's pixels as RGB rows, or None when it cannot be read."""
        image = self.x.XGetImage(self.display, window, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None
        im = image.contents
        if im.bits_per_pixel != 32:
            raise RuntimeError("expected 32 bits per pixel, got %d" % im.bits_per_pixel)
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        rows = []
        for y in range(im.height):
            line = data[y * im.bytes_per_line:y * im.bytes_per_line + im.width * 4]
            rows.append(bytes(c for i in range(0, len(line), 4)
                              for c in (line[i + 2], line[i + 1], line[i])))
        return rows


def xdotool(display, *words):
    return subprocess.run(["xdotool", *words], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=10).stdout.split()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    out_dir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs"))
    work = tempfile.mkdtemp(prefix="korv_dialog_shots_")
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[write_fd],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 16).decode().strip()
    demo = None
    try:
        modules = os.path.join(work, "modules")
        os.makedirs(modules)
        for name in ("fmod.so", "wzr.so"):
            shutil.copy(os.path.join(build, "bin", name), modules)
        for name in ("img.so", "jp2.so", "png2.so"):
            shutil.copy(os.path.join(build, "tests", "e2e_player_modules", "standin.so"),
                        os.path.join(modules, name))
        with open(os.path.join(work, "stand-in.dmo"), "wb") as doc:
            doc.write(b"not a document")
        player = os.path.join(work, "kelp4")
        subprocess.run([os.path.join(build, "bin", "korv"), "pack", "--player",
                        os.path.join(build, "bin", "demo"), "--doc",
                        os.path.join(work, "stand-in.dmo"), "--music",
                        os.path.join(ROOT, "tests", "fixtures", "sound", "chirp_1500ms.mp3"),
                        "--modules", modules, "--pictures", os.path.join(ROOT, "content", "dialog"),
                        "-o", player], check=True, stdout=subprocess.DEVNULL)
        env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "KORV_HEADLESS",
                                                                  "KORV_SETUP")}
        env.update(DISPLAY=display, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=work)
        demo = subprocess.Popen([player], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        window = None
        for _ in range(100):
            found = xdotool(display, "search", "--onlyvisible", "--name", "^Kelp4$")
            if found:
                window = int(found[0])
                break
            time.sleep(0.1)
        if window is None:
            raise RuntimeError("the dialog did not show")
        time.sleep(0.5)
        grabber = Grabber(display)
        setup = grabber.grab(window, 400, 231)
        write_png(os.path.join(out_dir, "setup-dialog.png"), 400, 231, setup)
        xdotool(display, "windowfocus", "--sync", str(window))
        xdotool(display, "key", "Return")
        loading = None
        deadline = time.time() + 10
        while time.time() < deadline and demo.poll() is None:
            rows = grabber.grab(window, 400, 231)
            if rows is None:
                break
            # The loading picture shows at the top left once the window changed.
            if rows[20] != setup[20]:
                loading = rows
                break
        if loading is None:
            raise RuntimeError("the loading window was not caught")
        write_png(os.path.join(out_dir, "loading-window.png"), 400, 231, loading)
        print("wrote", os.path.join(out_dir, "setup-dialog.png"), "and",
              os.path.join(out_dir, "loading-window.png"))
    finally:
        if demo is not None and demo.poll() is None:
            demo.send_signal(signal.SIGKILL)
            demo.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
