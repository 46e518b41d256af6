#!/usr/bin/env python3
"""Writes the small hand-made seeds of the targets that have no real files to start
from: resource bundles (a bare player stand-in with entries appended) and TGA/BMP
pictures. Run from this folder; the outputs are committed beside it."""
import struct
import zlib


def bundle(prefix, entries):
    """docs/bundle.md: head, entry bytes, index with a CRC-32 per entry, trailer."""
    start = len(prefix)
    out = bytearray(b'KORVBHD2' + b'\0' * 8)
    offsets = []
    for _, _, data in entries:
        offsets.append(start + len(out))
        out += data
    index = start + len(out)
    table = bytearray(struct.pack('<I', len(entries)))
    for (kind, name, data), offset in zip(entries, offsets):
        for text in (kind, name):
            table += struct.pack('<H', len(text)) + text.encode()
        table += struct.pack('<QQI', offset, len(data), zlib.crc32(data))
    out += table
    out += struct.pack('<QQI', start, index, zlib.crc32(table)) + b'KORVBND2'
    out[8:16] = struct.pack('<Q', len(out))
    return bytes(prefix) + bytes(out)


def tga(width, height, depth, image_type, rle=False):
    bpp = depth // 8
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, image_type, 0, 0, 0, 0, 0, width, height, depth,
                         0x20 | (8 if bpp == 4 else 0))
    pixels = bytearray()
    if rle:
        pixels += bytes([0x80 | (width * height - 1)]) + bytes(range(1, bpp + 1))
    else:
        for i in range(width * height):
            pixels += bytes((i * 40 + c * 60) & 255 for c in range(bpp))
    return header + bytes(pixels)


def bmp(width, height):
    row = (width * 3 + 3) & ~3
    data = b''.join(bytes((x * 50, y * 50, 128)) * 1 for y in range(height) for x in range(width))
    rows = b''.join(data[y * width * 3:(y + 1) * width * 3].ljust(row, b'\0') for y in range(height))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(rows), 0, 0, 14 + 40)
    return head + info + rows


import os
os.chdir(os.path.dirname(os.path.abspath(__file__)))
files = {
    'bundle/three_entries.bin': bundle(b'\x7fELF' + b'\0' * 28, [
        ('DLL', 'wzr.so', b'\x7fELF module bytes'),
        ('MP3', 'music', b'\xff\xfb\x90\x00' + b'\0' * 12),
        ('DMO', 'demo', b'VARNO|KORVALIN\x00\x10\x00\x00\x01\x00\x01\x00\x0c\x00\x00\x00'),
    ]),
    'bundle/empty_index.bin': bundle(b'player', []),
    'tga/rgb_3x2.tga': tga(3, 2, 24, 2),
    'tga/rgba_2x2.tga': tga(2, 2, 32, 2),
    'tga/gray_4x1.tga': tga(4, 1, 8, 3),
    'tga/rle_4x4.tga': tga(4, 4, 24, 10, rle=True),
    'tga/rgb_3x3.bmp': bmp(3, 3),
}
for name, data in files.items():
    with open(name, 'wb') as f:
        f.write(data)
