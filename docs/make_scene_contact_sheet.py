#!/usr/bin/env python3
"""Draws docs/scene-contact-sheet.png: for every scene export in the corpus
(../shared/corpus/ase beside the project), one frame as korv build made of it before
the scene converter (the export imported as a WZR file: no camera, no light, no
colours, transforms as written) and one as it makes it now (converted, with its
fill-ins). Each pair sits side by side, before on the left, in the order of the table
printed (and kept in docs/authoring.md).

    docs/make_scene_contact_sheet.py [BUILD_DIR]    (default: build)

It needs korv, wzr.so and the image modules in BUILD_DIR/bin, and Python 3 alone."""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(ROOT, '..', 'shared', 'corpus', 'ase')
WIDTH, HEIGHT = 160, 120
COLUMNS = 3  # pairs across
GAP = 4


def read_png(path):
    """The RGB rows of an 8-bit RGB or RGBA PNG without interlacing (what korv render writes)."""
    data = open(path, 'rb').read()
    at, idat, width, height, channels = 8, b'', 0, 0, 3
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        rows.append(bytes(b for x in range(width) for b in line[x * channels:x * channels + 3]))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + bytes(row) for row in rows)
    with open(path + '.part', 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    os.replace(path + '.part', path)


def project(scene, form):
    return {"length": "2s", "files": [{"name": "s", "path": scene, "form": form}],
            "layers": [{"effects": [{"class": "WZR Player", "params": {
                "Transform": {"Position": [320, 240]},
                "Attributes": {"Size": [640, 480], "Scene": "s", "Mode": "VA Material"}}}]}]}


def frame(korv, folder, scene, form):
    """The first frame of a production of scene, or None when it does not build."""
    name = 'p_' + form
    with open(os.path.join(folder, name + '.json'), 'w') as out:
        json.dump(project(scene, form), out)
    built = subprocess.run([korv, 'build', name + '.json', '-o', name + '.dmo'], cwd=folder,
                           capture_output=True, text=True)
    if built.returncode != 0:
        return None, built.stderr.strip().splitlines()[-1]
    out = name + '_frames'
    subprocess.run([korv, 'render', name + '.dmo', '--out', out, '--size', '%dx%d' % (WIDTH, HEIGHT),
                    '--frames', '0'], cwd=folder, check=True, capture_output=True,
                   env=dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_AUDIODRIVER='dummy'))
    return read_png(os.path.join(folder, out, 'frame_000000.png')), ''


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build')
    korv = os.path.join(os.path.abspath(build), 'bin', 'korv')
    scenes = sorted(f for f in os.listdir(CORPUS) if f.lower().endswith('.ase'))
    tiles = []
    with tempfile.TemporaryDirectory(prefix='korv_sheet_') as folder:
        for number, scene in enumerate(scenes, 1):
            shutil.copy(os.path.join(CORPUS, scene), os.path.join(folder, scene))
            before, why_before = frame(korv, folder, scene, 'wzr')
            after, why_after = frame(korv, folder, scene, 'plain')
            lit = lambda image: sum(1 for row in image[2] for i in range(0, len(row), 3) if row[i:i + 3] != b'\0\0\0') if image else 0
            print('%2d  %-100s before %6d px, after %6d px  %s' % (number, scene, lit(before), lit(after),
                                                                 why_after or why_before))
            tiles.append((before, after))
    pair_width = 2 * WIDTH + GAP
    rows_of_pairs = (len(tiles) + COLUMNS - 1) // COLUMNS
    sheet_width = COLUMNS * pair_width + (COLUMNS + 1) * 3 * GAP
    sheet_height = rows_of_pairs * HEIGHT + (rows_of_pairs + 1) * 3 * GAP
    grey = bytes((60, 60, 60))
    sheet = [bytearray(grey * sheet_width) for _ in range(sheet_height)]
    for index, pair in enumerate(tiles):
        left = 3 * GAP + (index % COLUMNS) * (pair_width + 3 * GAP)
        top = 3 * GAP + (index // COLUMNS) * (HEIGHT + 3 * GAP)
        for side, image in enumerate(pair):
            x0 = left + side * (WIDTH + GAP)
            for y in range(HEIGHT):
                # A file that does not build shows dark red.
                row = image[2][y] if image else bytes((90, 0, 0)) * WIDTH
                sheet[top + y][x0 * 3:(x0 + WIDTH) * 3] = row
    write_png(os.path.join(HERE, 'scene-contact-sheet.png'), sheet_width, sheet_height, sheet)


if __name__ == '__main__':
    main()
