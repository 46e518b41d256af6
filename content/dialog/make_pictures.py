#!/usr/bin/env python3
"""Writes setup.png and loading.png, the placeholder pictures of the setup dialog and
the loading window: 400 x 200 pixels, 8-bit RGB, no transparency. Strands of kelp sway
in a deep-water gradient under the production's name; the loading picture is the same
scene at dusk with "LOADING" instead. Python 3, nothing beyond the standard library:

    python3 content/dialog/make_pictures.py [FOLDER]

The final artwork, made by content/kelp4/make_pictures.py, has replaced the two files;
docs/bundle.md says what they must be.
"""

import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 400, 200

# 5 x 7 block letters, one string per row, "#" set.
GLYPHS = {
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    " ": ["....."] * 7,
}


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def picture(top, bottom, kelp, title, scale):
    rows = [[mix(top, bottom, y / (HEIGHT - 1)) for _ in range(WIDTH)] for y in range(HEIGHT)]
    # Kelp: strands rooted at the bottom, swaying more towards their tips.
    for strand in range(14):
        root = 14 + strand * 28 + (strand * 7) % 11
        length = 90 + (strand * 37) % 80
        for step in range(length):
            y = HEIGHT - 1 - step
            sway = math.sin(step / 17.0 + strand) * (step / length) * 14
            x = int(root + sway)
            width = 3 if step < length - 10 else 2
            for dx in range(width):
                if 0 <= x + dx < WIDTH and 0 <= y < HEIGHT:
                    rows[y][x + dx] = mix(kelp, rows[y][x + dx], step / (length * 2.0))
    # The title, centred in the upper half, with a one-pixel shadow.
    text_width = len(title) * 6 * scale - scale
    left = (WIDTH - text_width) // 2
    top_row = 50 - 7 * scale // 2
    for shadow, colour in ((1, (10, 20, 30)), (0, (240, 248, 240))):
        for index, letter in enumerate(title):
            for gy, line in enumerate(GLYPHS[letter]):
                for gx, cell in enumerate(line):
                    if cell != "#":
                        continue
                    for py in range(scale):
                        for px in range(scale):
                            x = left + (index * 6 + gx) * scale + px + shadow
                            y = top_row + gy * scale + py + shadow
                            rows[y][x] = colour
    return rows


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(folder, "setup.png"),
              picture((20, 90, 120), (4, 22, 40), (60, 150, 70), "KELP4", 6))
    write_png(os.path.join(folder, "loading.png"),
              picture((70, 40, 90), (10, 12, 30), (40, 110, 60), "LOADING", 4))


if __name__ == "__main__":
    main()
