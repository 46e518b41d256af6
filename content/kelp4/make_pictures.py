#!/usr/bin/env python3
"""Writes the pictures of Kelp4 (content/kelp4/pictures/) as PNG files, with nothing
beyond Python's standard library (zlib for the compression):

    setup.png     400 x 200, the setup dialog's picture: a deep-sea gradient, kelp
                  silhouettes, light shafts, the KELP4 logo and "KORVALIN"
    loading.png   400 x 200, the loading window's picture: the same sea, "LOADING"
                  (both also written to content/dialog/, where the build takes the
                  dialog's pictures from)
    logo.png      512 x 128 RGBA, the KELP4 logo with a soft glow, for image layers
    scroller.png  4096 x 32 RGBA, one line of text for a scrolling layer
    caustics.png  256 x 256 RGB, a tileable pattern of light for additive layers
    white.png     4 x 4 RGB white, for flashes and fades (tinted by the layer)

    python3 make_pictures.py
"""

import math
import os
import random
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_scenes import FONT  # noqa: E402

MORE = {
    "D": ["XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."],
    "G": [".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXXX"],
    "S": [".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."],
    "T": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
    "U": ["X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "H": ["X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "M": ["X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"],
    "C": [".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."],
    "W": ["X...X", "X...X", "X...X", "X.X.X", "X.X.X", "XX.XX", "X...X"],
    "Y": ["X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."],
    "B": ["XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."],
    "F": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."],
    "1": ["..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    "2": [".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"],
    "8": [".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."],
    "0": [".XXX.", "X..XX", "X.X.X", "X.X.X", "X.X.X", "XX..X", ".XXX."],
    "X": ["X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".XX..", ".XX.."],
    "-": [".....", ".....", ".....", "XXXXX", ".....", ".....", "....."],
    "!": ["..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."],
}
GLYPHS = dict(FONT)
GLYPHS.update(MORE)


def write_png(path, width, height, channels, pixels):
    """pixels: bytes, rows top to bottom, channels 3 (RGB) or 4 (RGBA)."""
    stride = width * channels
    raw = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    colour_type = 2 if channels == 3 else 6
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rgb = [[0.0, 0.0, 0.0] for _ in range(width * height)]
        self.alpha = [1.0] * (width * height)

    def blend(self, x, y, colour, amount):
        if 0 <= x < self.width and 0 <= y < self.height and amount > 0:
            p = self.rgb[y * self.width + x]
            for c in range(3):
                p[c] = p[c] * (1 - amount) + colour[c] * amount

    def add(self, x, y, colour, amount):
        if 0 <= x < self.width and 0 <= y < self.height:
            p = self.rgb[y * self.width + x]
            for c in range(3):
                p[c] = min(1.0, p[c] + colour[c] * amount)

    def text_mask(self, text, cell, left, top, gap=1):
        """Cells of the block font, cell pixels square; returns a coverage map."""
        mask = [0.0] * (self.width * self.height)
        x0 = left
        for char in text:
            glyph = GLYPHS.get(char, GLYPHS[" "])
            for row, line in enumerate(glyph):
                for column, on in enumerate(line):
                    if on != "X":
                        continue
                    for dy in range(cell - gap):
                        for dx in range(cell - gap):
                            x, y = x0 + column * cell + dx, top + row * cell + dy
                            if 0 <= x < self.width and 0 <= y < self.height:
                                mask[y * self.width + x] = 1.0
            x0 += 6 * cell
        return mask

    def glow(self, mask, radius):
        """A box blur of the mask, twice: a soft halo."""
        w, h = self.width, self.height
        out = mask
        for _ in range(2):
            rows = [0.0] * (w * h)
            for y in range(h):
                total = 0.0
                for x in range(-radius, w + radius):
                    if x + radius < w:
                        total += out[y * w + x + radius]
                    if x - radius - 1 >= 0:
                        total -= out[y * w + x - radius - 1]
                    if 0 <= x < w:
                        rows[y * w + x] = total / (2 * radius + 1)
            cols = [0.0] * (w * h)
            for x in range(w):
                total = 0.0
                for y in range(-radius, h + radius):
                    if y + radius < h:
                        total += rows[(y + radius) * w + x]
                    if y - radius - 1 >= 0:
                        total -= rows[(y - radius - 1) * w + x]
                    if 0 <= y < h:
                        cols[y * w + x] = total / (2 * radius + 1)
            out = cols
        return out

    def text_width(self, text, cell):
        return len(text) * 6 * cell - cell

    def bytes(self, with_alpha=False):
        out = bytearray()
        for i, p in enumerate(self.rgb):
            out += bytes(int(max(0.0, min(1.0, c)) * 255 + 0.5) for c in p)
            if with_alpha:
                out.append(int(max(0.0, min(1.0, self.alpha[i])) * 255 + 0.5))
        return bytes(out)


def sea(width, height, seed):
    """Deep water: a vertical gradient, light shafts from above, kelp silhouettes."""
    rng = random.Random(seed)
    canvas = Canvas(width, height)
    for y in range(height):
        t = y / (height - 1)
        top, bottom = (0.10, 0.42, 0.48), (0.01, 0.06, 0.09)
        colour = [top[c] * (1 - t) + bottom[c] * t for c in range(3)]
        for x in range(width):
            canvas.rgb[y * width + x] = list(colour)
    for _ in range(7):
        cx, spread, tilt = rng.uniform(0, width), rng.uniform(8, 26), rng.uniform(-0.35, 0.1)
        for y in range(height):
            fade = (1 - y / height) ** 1.5 * 0.16
            centre = cx + tilt * y
            for x in range(int(centre - spread * 2), int(centre + spread * 2)):
                d = abs(x - centre) / spread
                canvas.add(x, y, (0.7, 1.0, 0.95), fade * max(0.0, 1 - d * d))
    for _ in range(26):
        root, height_k = rng.uniform(-10, width + 10), rng.uniform(0.35, 0.95)
        width_k, phase, shade = rng.uniform(2.0, 5.0), rng.uniform(0, 6.28), rng.uniform(0.0, 0.5)
        for y in range(int(height * (1 - height_k)), height):
            t = (height - y) / (height * height_k)
            centre = root + 10 * math.sin(phase + t * 4.0) * t
            half = width_k * (1 - 0.6 * t)
            for x in range(int(centre - half - 1), int(centre + half + 2)):
                cover = max(0.0, min(1.0, half - abs(x - centre) + 0.5))
                canvas.blend(x, y, (0.02 + 0.05 * shade, 0.10 + 0.12 * shade, 0.05), cover * 0.85)
    for _ in range(40):
        bx, by, r = rng.uniform(0, width), rng.uniform(0, height), rng.uniform(1.0, 2.6)
        for y in range(int(by - r - 1), int(by + r + 2)):
            for x in range(int(bx - r - 1), int(bx + r + 2)):
                d = math.hypot(x - bx, y - by)
                if r - 1.0 < d < r + 0.5:
                    canvas.add(x, y, (0.7, 0.95, 1.0), 0.45)
    return canvas


def letter_text(canvas, text, cell, top, colour, glow_colour, glow_radius):
    left = (canvas.width - canvas.text_width(text, cell)) // 2
    mask = canvas.text_mask(text, cell, left, top)
    halo = canvas.glow(mask, glow_radius)
    for i in range(canvas.width * canvas.height):
        if halo[i] > 0:
            canvas.add(i % canvas.width, i // canvas.width, glow_colour, halo[i] * 0.9)
    for i in range(canvas.width * canvas.height):
        if mask[i] > 0:
            y = i // canvas.width
            shade = 0.75 + 0.25 * math.sin((y - top) * 0.25)
            canvas.blend(i % canvas.width, y, [c * shade for c in colour], 1.0)
    return mask, halo


def setup_picture():
    canvas = sea(400, 200, 7)
    letter_text(canvas, "KELP4", 8, 36, (0.55, 1.0, 0.8), (0.1, 0.6, 0.5), 5)
    letter_text(canvas, "KORVALIN", 3, 122, (0.95, 0.92, 0.8), (0.2, 0.3, 0.3), 2)
    letter_text(canvas, "128 BPM - 80 S", 2, 166, (0.6, 0.85, 0.9), (0.0, 0.0, 0.0), 1)
    return canvas


def loading_picture():
    canvas = sea(400, 200, 11)
    letter_text(canvas, "KELP4", 5, 40, (0.4, 0.8, 0.7), (0.05, 0.3, 0.3), 3)
    letter_text(canvas, "LOADING", 4, 110, (0.95, 0.92, 0.8), (0.1, 0.4, 0.4), 3)
    return canvas


def logo():
    canvas = Canvas(512, 128)
    canvas.rgb = [[0.0, 0.0, 0.0] for _ in range(512 * 128)]
    cell = 14
    left = (512 - canvas.text_width("KELP4", cell)) // 2
    mask = canvas.text_mask("KELP4", cell, left, 15, gap=2)
    halo = canvas.glow(mask, 7)
    for i in range(512 * 128):
        y = i // 512
        t = (y - 15) / (7 * cell)
        letter = (0.35 + 0.5 * t, 1.0 - 0.3 * t, 0.75 + 0.2 * t)
        if mask[i] > 0:
            canvas.rgb[i] = list(letter)
            canvas.alpha[i] = 1.0
        else:
            canvas.rgb[i] = [0.2, 0.9, 0.75]
            canvas.alpha[i] = min(1.0, halo[i] * 1.6)
    return canvas


SCROLL_TEXT = ("KORVALIN PRESENTS KELP4 - A PRODUCTION MADE BY SCRIPTS - MUSIC, SCENES AND PICTURES "
               "WRITTEN IN PYTHON - GREETINGS TO EVERY DEMO CREW - SEE YOU AT THE NEXT PARTY!   ")


def scroller():
    cell = 4
    width = 4096
    canvas = Canvas(width, 32)
    left = 8
    assert len(SCROLL_TEXT) * 6 * cell + left <= width
    mask = canvas.text_mask(SCROLL_TEXT, cell, left, 2)
    for i in range(width * 32):
        y = i // width
        canvas.rgb[i] = [1.0, 0.95 - 0.02 * y, 0.7 + 0.01 * y]
        canvas.alpha[i] = mask[i]
    return canvas


def caustics():
    size = 256
    canvas = Canvas(size, size)
    waves = [(3, 2, 0.0), (-2, 5, 1.3), (5, -3, 2.1), (1, 4, 0.7)]
    for y in range(size):
        for x in range(size):
            u, v = 2 * math.pi * x / size, 2 * math.pi * y / size
            total = sum(math.sin(a * u + b * v + p) for a, b, p in waves)
            light = max(0.0, 1.0 - abs(total) * 0.9) ** 3
            canvas.rgb[y * size + x] = [0.45 * light, 0.85 * light, 0.8 * light]
    return canvas


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "pictures")
    os.makedirs(folder, exist_ok=True)
    dialog = os.path.join(os.path.dirname(HERE), "dialog")
    for name, make, alpha in (("setup", setup_picture, False), ("loading", loading_picture, False),
                              ("logo", logo, True), ("scroller", scroller, True),
                              ("caustics", caustics, False)):
        canvas = make()
        pixels = canvas.bytes(alpha)
        write_png(os.path.join(folder, name + ".png"), canvas.width, canvas.height, 4 if alpha else 3, pixels)
        if name in ("setup", "loading") and len(sys.argv) <= 1:
            write_png(os.path.join(dialog, name + ".png"), canvas.width, canvas.height, 3, pixels)
        print("wrote", name)
    write_png(os.path.join(folder, "white.png"), 4, 4, 3, b"\xff" * 48)


if __name__ == "__main__":
    main()
