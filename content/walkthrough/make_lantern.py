#!/usr/bin/env python3
"""Writes lantern.ase, a small scene as 3ds Max's ASCII exporter writes it (node
transforms and mesh vertices in world space, fixed material colours, no camera, no
light), and the two pictures its materials name. docs/authoring.md's walkthrough
turns it into a production. Run it from this folder; the output is committed."""

import math
import struct
import zlib

SAMPLE_TICKS = 160
LAST_FRAME = 100


def box(sx, sy, sz):
    """A box from (-sx, -sy, 0) to (sx, sy, 2 sz) in node space, as eight corners and
    twelve faces (with texture coordinates on the sides)."""
    corners = [(x, y, z) for z in (0, 2 * sz) for y in (-sy, sy) for x in (-sx, sx)]
    faces = [(0, 2, 3), (3, 1, 0), (4, 5, 7), (7, 6, 4), (0, 1, 5), (5, 4, 0),
             (1, 3, 7), (7, 5, 1), (3, 2, 6), (6, 7, 3), (2, 0, 4), (4, 6, 2)]
    return corners, faces


def rotate_z(p, angle):
    """p turned by angle about z, as the row matrix of the node transform turns it."""
    c, s = math.cos(angle), math.sin(angle)
    return (p[0] * c - p[1] * s, p[0] * s + p[1] * c, p[2])


def world(p, position, angle):
    q = rotate_z(p, angle)
    return (q[0] + position[0], q[1] + position[1], q[2] + position[2])


def f(v):
    return "%.4f" % v


def node_tm(name, position, angle):
    c, s = math.cos(angle), math.sin(angle)
    rows = [(c, s, 0.0), (-s, c, 0.0), (0.0, 0.0, 1.0), position]
    lines = ['\t*NODE_TM {', '\t\t*NODE_NAME "%s"' % name, '\t\t*INHERIT_POS 0 0 0',
             '\t\t*INHERIT_ROT 0 0 0', '\t\t*INHERIT_SCL 0 0 0']
    for i, row in enumerate(rows):
        lines.append('\t\t*TM_ROW%d %s' % (i, ' '.join(f(v) for v in row)))
    lines += ['\t\t*TM_POS %s' % ' '.join(f(v) for v in position),
              '\t\t*TM_ROTAXIS 0.0000 0.0000 %s' % ('1.0000' if angle >= 0 else '-1.0000'),
              '\t\t*TM_ROTANGLE %s' % f(abs(angle)),
              '\t\t*TM_SCALE 1.0000 1.0000 1.0000', '\t\t*TM_SCALEAXIS 0.0000 0.0000 0.0000',
              '\t\t*TM_SCALEAXISANG 0.0000', '\t}']
    return lines


def geomobject(name, parent, position, angle, size, material, wire, animation=None):
    corners, faces = box(*size)
    lines = ['*GEOMOBJECT {', '\t*NODE_NAME "%s"' % name]
    if parent:
        lines.append('\t*NODE_PARENT "%s"' % parent)
    lines += node_tm(name, position, angle)
    lines += ['\t*MESH {', '\t\t*TIMEVALUE 0', '\t\t*MESH_NUMVERTEX %d' % len(corners),
              '\t\t*MESH_NUMFACES %d' % len(faces), '\t\t*MESH_VERTEX_LIST {']
    for i, p in enumerate(corners):
        lines.append('\t\t\t*MESH_VERTEX %5d\t%s' % (i, '\t'.join(f(v) for v in world(p, position, angle))))
    lines += ['\t\t}', '\t\t*MESH_FACE_LIST {']
    for i, (a, b, c) in enumerate(faces):
        lines.append('\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0'
                     '\t *MESH_SMOOTHING %d \t*MESH_MTLID 0' % (i, a, b, c, i // 2 + 1))
    lines += ['\t\t}', '\t\t*MESH_NUMTVERTEX 4', '\t\t*MESH_TVERTLIST {',
              '\t\t\t*MESH_TVERT 0\t0.0000\t0.0000\t0.0000', '\t\t\t*MESH_TVERT 1\t1.0000\t0.0000\t0.0000',
              '\t\t\t*MESH_TVERT 2\t1.0000\t1.0000\t0.0000', '\t\t\t*MESH_TVERT 3\t0.0000\t1.0000\t0.0000',
              '\t\t}', '\t\t*MESH_NUMTVFACES %d' % len(faces), '\t\t*MESH_TFACELIST {']
    for i in range(len(faces)):
        lines.append('\t\t\t*MESH_TFACE %d\t%s' % (i, '0\t1\t2' if i % 2 == 0 else '2\t3\t0'))
    lines += ['\t\t}', '\t}', '\t*PROP_MOTIONBLUR 0', '\t*PROP_CASTSHADOW 1', '\t*PROP_RECVSHADOW 1']
    if animation:
        lines += animation
    if material is not None:
        lines.append('\t*MATERIAL_REF %d' % material)
    lines.append('\t*WIREFRAME_COLOR %s' % ' '.join(f(v) for v in wire))
    lines.append('}')
    return lines


def material(index, name, ambient, diffuse, specular, bitmap, transparency=0.0):
    lines = ['\t*MATERIAL %d {' % index, '\t\t*MATERIAL_NAME "%s"' % name,
             '\t\t*MATERIAL_CLASS "Standard"',
             '\t\t*MATERIAL_AMBIENT %s' % ' '.join(f(v) for v in ambient),
             '\t\t*MATERIAL_DIFFUSE %s' % ' '.join(f(v) for v in diffuse),
             '\t\t*MATERIAL_SPECULAR %s' % ' '.join(f(v) for v in specular),
             '\t\t*MATERIAL_SHINE 0.2500', '\t\t*MATERIAL_SHINESTRENGTH 0.0500',
             '\t\t*MATERIAL_TRANSPARENCY %s' % f(transparency), '\t\t*MATERIAL_WIRESIZE 1.0000',
             '\t\t*MATERIAL_SHADING Blinn', '\t\t*MAP_DIFFUSE {', '\t\t\t*MAP_NAME "%s map"' % name,
             '\t\t\t*MAP_CLASS "Bitmap"', '\t\t\t*BITMAP "%s"' % bitmap, '\t\t\t*UVW_U_TILING 1.0000',
             '\t\t\t*UVW_V_TILING 1.0000', '\t\t}', '\t}']
    return lines


def lantern():
    lines = ['*3DSMAX_ASCIIEXPORT\t200', '*COMMENT "AsciiExport Version  2,00 - Korvalin walkthrough"',
             '*SCENE {', '\t*SCENE_FILENAME "lantern.max"', '\t*SCENE_FIRSTFRAME 0',
             '\t*SCENE_LASTFRAME %d' % LAST_FRAME, '\t*SCENE_FRAMESPEED 30',
             '\t*SCENE_TICKSPERFRAME %d' % SAMPLE_TICKS,
             '\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000',
             '\t*SCENE_AMBIENT_STATIC 0.1000\t0.1000\t0.1000', '}',
             '*MATERIAL_LIST {', '\t*MATERIAL_COUNT 2']
    # A texture named as a game's shader is, without an extension, and one written as
    # the artist's disk has it.
    lines += material(0, "Wood", (0.20, 0.12, 0.05), (0.60, 0.36, 0.15), (0.9, 0.9, 0.9),
                      r"C:\lantern\maps\wood.png")
    lines += material(1, "Glass", (0.25, 0.22, 0.05), (1.00, 0.85, 0.30), (1.0, 1.0, 1.0),
                      "textures/lantern_glass", transparency=0.25)
    lines.append('}')
    turn = math.radians(30.0)
    # The lamp bobs up and down on its post: its track is relative to the post.
    bob = ['\t*TM_ANIMATION {', '\t\t*NODE_NAME "Lamp"', '\t\t*CONTROL_POS_TRACK {']
    for frame in range(0, LAST_FRAME + 1, 10):
        z = 8.0 + 0.8 * math.sin(frame / LAST_FRAME * 2.0 * math.pi)
        bob.append('\t\t\t*CONTROL_POS_SAMPLE %d\t0.0000\t0.0000\t%s' % (frame * SAMPLE_TICKS, f(z)))
    bob += ['\t\t}', '\t}']
    lines += geomobject("Base", None, (0.0, 0.0, 0.0), 0.0, (3.0, 3.0, 0.5), 0, (0.6, 0.4, 0.2))
    lines += geomobject("Post", "Base", (0.0, 0.0, 1.0), turn, (0.4, 0.4, 4.0), 0, (0.6, 0.4, 0.2))
    lines += geomobject("Lamp", "Post", (0.0, 0.0, 9.0), turn, (1.2, 1.2, 1.0), 1, (1.0, 0.8, 0.2),
                        animation=bob)
    # No material: drawn in its wire colour.
    lines += geomobject("Ground", None, (0.0, 0.0, -0.2), 0.0, (8.0, 8.0, 0.1), None, (0.1, 0.5, 0.2))
    return '\r\n'.join(lines) + '\r\n'


def png(path, width, height, pixel):
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    with open('lantern.ase', 'w', newline='') as out:
        out.write(lantern())
    # Wood: brown planks; glass: warm panes in a dark frame.
    png('pictures/wood.png', 32, 32,
        lambda x, y: (150 + (x * 7 % 40), 90 + (x * 5 % 25), 40) if y % 8 else (70, 40, 20))
    png('pictures/glass.png', 32, 32,
        lambda x, y: (40, 30, 10) if x % 16 < 2 or y % 16 < 2 else (255, 220, 120))


if __name__ == '__main__':
    main()
