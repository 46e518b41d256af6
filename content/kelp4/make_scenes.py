#!/usr/bin/env python3
"""Writes the WZR scenes of Kelp4 (content/kelp4/scenes/), using the scene-text helpers
of content/make_sample_scene.py. Python 3, standard library only; the numbers come
from a fixed seed, so the files are the same on every run:

    python3 make_scenes.py

reef.wzr    a kelp forest on a sandy floor: swaying stalks with vertex-coloured fronds,
            rocks, rising bubbles; a camera glides down and through it for 48 seconds
title.wzr   the letters K E L P 4 made of cubes, falling into place one after another,
            and "KORVALIN" below them; a slow camera drift
core.wzr    the drop's centrepiece: a vertex-coloured ball morphing between a sphere, a
            spiked star and a torus-like disc inside two counter-turning rings of cubes,
            three coloured lights circling it, a fast orbiting camera
stars.wzr   the sky around the core: three turning point clouds seen by the core's camera
tunnel.wzr  a flight through a tunnel of glowing ring segments with a light riding ahead
"""

import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import make_sample_scene as ms  # noqa: E402

FPS = ms.FRAME_SPEED
ticks = ms.ticks
num = ms.num
vec = ms.vec


def header(out, name, last_frame):
    out.add(0, "*3DSMAX_ASCIIEXPORT\t200")
    out.add(0, '*COMMENT "Kelp4: %s, written by content/kelp4/make_scenes.py"' % name)
    out.add(0, "*SCENE {")
    out.add(1, '*SCENE_FILENAME "%s.max"' % name)
    out.add(1, "*SCENE_FIRSTFRAME 0")
    out.add(1, "*SCENE_LASTFRAME %d" % last_frame)
    out.add(1, "*SCENE_FRAMESPEED %d" % FPS)
    out.add(1, "*SCENE_TICKSPERFRAME %d" % ms.TICKS_PER_FRAME)
    out.add(0, "}")


def materials(out, blocks):
    """blocks: (diffuse keys, specular, shine[, opacity])."""
    out.add(0, "*MATERIAL_LIST {")
    out.add(1, "*MATERIAL_COUNT %d" % len(blocks))
    for index, block in enumerate(blocks):
        ms.material_block(out, index, *block)
    out.add(0, "}")


def tcb_positions(out, keys):
    out.add(2, "*CONTROL_POS_TCB {")
    for frame, position in keys:
        out.add(3, "*CONTROL_TCB_POS_KEY %d\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                % (ticks(frame), vec(*position)))
    out.add(2, "}")


def camera(out, name, fov, keys, target_keys, far=400.0, roll_keys=None):
    out.add(0, "*CAMERAOBJECT {")
    out.add(1, '*NODE_NAME "%s"' % name)
    out.add(1, "*CAMERA_TYPE Target")
    out.add(1, "*NODE_TM {")
    out.add(2, '*NODE_NAME "%s"' % name)
    out.add(2, "*TM_POS " + vec(*keys[0][1]))
    out.add(1, "}")
    out.add(1, "*NODE_TM {")
    out.add(2, '*NODE_NAME "%s.Target"' % name)
    out.add(2, "*TM_POS " + vec(*target_keys[0][1]))
    out.add(1, "}")
    out.add(1, "*CAMERA_SETTINGS {")
    out.add(2, "*TIMEVALUE 0")
    out.add(2, "*CAMERA_NEAR 0.1000")
    out.add(2, "*CAMERA_FAR %s" % num(far))
    out.add(2, "*CAMERA_FOV %s" % num(fov))
    out.add(1, "}")
    out.add(1, "*TM_ANIMATION {")
    out.add(2, '*NODE_NAME "%s"' % name)
    tcb_positions(out, keys)
    if roll_keys:
        out.add(2, "*CONTROL_FLOAT_TCB {")
        for frame, roll in roll_keys:
            out.add(3, "*CONTROL_TCB_FLOAT_KEY %d\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                    % (ticks(frame), num(roll)))
        out.add(2, "}")
    out.add(1, "}")
    out.add(1, "*TM_ANIMATION {")
    out.add(2, '*NODE_NAME "%s.Target"' % name)
    tcb_positions(out, target_keys)
    out.add(1, "}")
    out.add(0, "}")


def light(out, name, colour, intensity, keys):
    out.add(0, "*LIGHTOBJECT {")
    out.add(1, '*NODE_NAME "%s"' % name)
    out.add(1, "*LIGHT_TYPE Omni")
    out.add(1, "*NODE_TM {")
    out.add(2, '*NODE_NAME "%s"' % name)
    out.add(2, "*TM_POS " + vec(*keys[0][1]))
    out.add(1, "}")
    out.add(1, "*LIGHT_SETTINGS {")
    out.add(2, "*LIGHT_COLOR " + vec(*colour))
    out.add(2, "*LIGHT_INTENS " + num(intensity))
    out.add(1, "}")
    if len(keys) > 1:
        out.add(1, "*TM_ANIMATION {")
        out.add(2, '*NODE_NAME "%s"' % name)
        tcb_positions(out, keys)
        out.add(1, "}")
    out.add(0, "}")


def merge(parts):
    """Joins (vertices, faces, groups[, colours]) pieces into one mesh."""
    vertices, faces, groups, colours = [], [], [], []
    for part in parts:
        base = len(vertices)
        vertices += part[0]
        faces += [(a + base, b + base, c + base) for a, b, c in part[1]]
        groups += part[2]
        if len(part) > 3:
            colours += part[3]
    return vertices, faces, groups, colours


def translated(part, offset):
    vertices = [(x + offset[0], y + offset[1], z + offset[2]) for x, y, z in part[0]]
    return (vertices,) + tuple(part[1:])


def rotation_track(out, keys):
    """keys: (frame, axis, angle turned since the previous key)."""
    out.add(2, "*CONTROL_ROT_TCB {")
    for frame, axis, angle in keys:
        out.add(3, "*CONTROL_TCB_ROT_KEY %d\t%s\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                % (ticks(frame), vec(*axis), num(angle)))
    out.add(2, "}")


# ---------------------------------------------------------------- reef

def kelp_stalk(rng, height, segments=10):
    """A flat, twisting frond: two triangles per segment side, both faces, coloured
    from dark olive at the root to bright yellow-green at the tip."""
    vertices, faces, colours = [], [], []
    twist = rng.uniform(1.5, 3.5)
    for s in range(segments + 1):
        t = s / segments
        width = 0.55 * (1.0 - 0.6 * t) + 0.08
        angle = twist * t
        z = height * t
        bend = 0.6 * t * t
        dx, dy = math.cos(angle) * width, math.sin(angle) * width
        vertices += [(-dx + bend, -dy, z), (dx + bend, dy, z)]
        colours += [(0.10 + 0.25 * t, 0.25 + 0.55 * t, 0.05 + 0.1 * t)] * 2
    for s in range(segments):
        a = 2 * s
        faces += [(a, a + 1, a + 3), (a, a + 3, a + 2), (a, a + 3, a + 1), (a, a + 2, a + 3)]
    return vertices, faces, [1] * len(faces), colours


def rock(rng, radius):
    rings, segments = 6, 9
    bumps = [[rng.uniform(0.75, 1.15) for _ in range(segments)] for _ in range(rings + 1)]
    vertices = ms.sphere_grid(rings, segments, lambda r, s: radius * bumps[r][s])
    vertices = [(x, y, max(z * 0.6, -0.2)) for x, y, z in vertices]
    faces = ms.sphere_faces(rings, segments)
    shade = rng.uniform(0.3, 0.45)
    colours = [(shade + 0.05 * z, shade * 0.9, shade * 0.8) for x, y, z in vertices]
    return vertices, faces, [1] * len(faces), colours


def reef():
    rng = random.Random(4)
    last = 48 * FPS
    out = ms.SceneText()
    header(out, "reef", last)
    materials(out, [
        ([(0, (0.80, 0.72, 0.52))], (0.1, 0.1, 0.1), 0.1),                # sand
        ([(0, (0.35, 0.75, 0.25))], (0.6, 0.8, 0.5), 0.4),                # kelp
        ([(0, (0.55, 0.50, 0.45))], (0.2, 0.2, 0.2), 0.2),                # rock
        ([(0, (0.75, 0.90, 1.00))], (1.0, 1.0, 1.0), 0.9),                # bubbles
        ([(0, (1.00, 0.45, 0.30)), (last / 2, (1.0, 0.25, 0.6)), (last, (1.0, 0.45, 0.3))],
         (1.0, 1.0, 1.0), 0.6),                                            # coral
        ([(0, (0.80, 1.00, 0.90))], (0.0, 0.0, 0.0), 0.1),                # plankton
    ])
    # The camera sinks from above the canopy, glides between the stalks and ends
    # looking up towards the light.
    path = [(0, (0, -60, 38), (0, 0, 4)), (8 * FPS, (6, -42, 22), (0, -5, 6)),
            (16 * FPS, (14, -26, 9), (0, 0, 5)), (24 * FPS, (4, -10, 5), (-8, 10, 6)),
            (32 * FPS, (-12, 2, 6), (0, 18, 8)), (40 * FPS, (-6, 18, 4), (10, 26, 12)),
            (48 * FPS, (4, 24, 3), (8, 30, 30))]
    camera(out, "Glide", 0.95, [(f, p) for f, p, _ in path], [(f, t) for f, _, t in path])
    # The outro's camera: from the middle of the forest up towards the surface.
    rise = [(0, (-4, -6, 3), (6, 8, 8)), (10 * FPS, (2, -12, 10), (0, 6, 14)),
            (20 * FPS, (8, -20, 24), (0, 0, 10)), (30 * FPS, (4, -34, 44), (0, 0, 6))]
    camera(out, "Rise", 0.95, [(f, p) for f, p, _ in rise], [(f, t) for f, _, t in rise])
    light(out, "Sun", (0.75, 0.95, 1.0), 1.1, [(0, (10, -10, 60))])
    light(out, "Glow", (1.0, 0.6, 0.35), 0.9,
          [(k * last / 8, (12 * math.cos(k * 0.8), 12 * math.sin(k * 0.8), 6)) for k in range(9)])

    # The floor: a 40 x 40 grid with gentle dunes, vertex-coloured.
    n, size = 40, 140.0
    vertices, colours = [], []
    for j in range(n + 1):
        for i in range(n + 1):
            x, y = -size / 2 + size * i / n, -size / 2 + size * j / n
            z = 0.8 * math.sin(x * 0.15) * math.cos(y * 0.11) + 0.4 * math.sin((x + y) * 0.3)
            vertices.append((x, y, z))
            light_spot = 0.5 + 0.5 * math.sin(x * 0.4) * math.sin(y * 0.37)
            colours.append((0.55 + 0.25 * light_spot, 0.50 + 0.2 * light_spot, 0.35 + 0.1 * light_spot))
    faces = []
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            faces += [(a, a + 1, a + n + 2), (a, a + n + 2, a + n + 1)]
    ms.geometry(out, "Floor", (0, 0, 0), vertices, faces, [1] * len(faces), 0, (0.6, 0.5, 0.3),
                colours=colours, colour_faces=faces)

    # Kelp: 70 stalks, each swaying about its root with its own phase and period.
    for k in range(70):
        x, y = rng.uniform(-40, 40), rng.uniform(-40, 45)
        if abs(x) < 3 and -30 < y < 30:
            x += 6
        height = rng.uniform(9, 24)
        v, f, g, c = kelp_stalk(rng, height)
        period = rng.uniform(3.0, 5.0) * FPS
        amount = rng.uniform(0.08, 0.16)
        phase = rng.uniform(0, period)
        axis = (math.cos(k), math.sin(k), 0)

        def sway(out, name="Kelp%02d" % k, period=period, amount=amount, phase=phase, axis=axis):
            out.add(1, "*TM_ANIMATION {")
            out.add(2, '*NODE_NAME "%s"' % name)
            keys = [(0, axis, 0.0), (phase / 2, axis, amount)]
            frame, sign = phase / 2, -1
            while frame < last:
                frame += period / 2
                keys.append((frame, axis, 2 * amount * sign))
                sign = -sign
            rotation_track(out, keys)
            out.add(1, "}")

        ms.geometry(out, "Kelp%02d" % k, (x, y, 0), v, f, g, 1, (0.3, 1.0, 0.4),
                    colours=c, colour_faces=f, animation=sway)

    # Rocks and a few corals.
    for k in range(14):
        v, f, g, c = rock(rng, rng.uniform(1.5, 4.5))
        ms.geometry(out, "Rock%02d" % k, (rng.uniform(-45, 45), rng.uniform(-45, 45), 0), v, f, g, 2,
                    (0.7, 0.6, 0.5), colours=c, colour_faces=f)
    for k in range(10):
        v, f, g = ms.box(0.6, 0.6, rng.uniform(1.5, 4.0))
        ms.geometry(out, "Coral%02d" % k, (rng.uniform(-20, 20), rng.uniform(-20, 30), 0), v, f, g, 4,
                    (1.0, 0.5, 0.3))

    # Bubbles rising in three columns, looping every few seconds.
    bubble = ms.sphere_grid(5, 8, lambda r, s: 0.35)
    bubble_faces = ms.sphere_faces(5, 8)
    for k in range(24):
        cx, cy = [(-4, -18), (6, 4), (-10, 20)][k % 3]
        rise = rng.uniform(5, 8) * FPS
        start = rng.uniform(0, rise)

        def rise_track(out, name="Bubble%02d" % k, cx=cx, cy=cy, rise=rise, start=start):
            out.add(1, "*TM_ANIMATION {")
            out.add(2, '*NODE_NAME "%s"' % name)
            out.add(2, "*CONTROL_POS_LINEAR {")
            frame = -start
            while frame < last:
                for t in range(0, 5):
                    f = frame + rise * t / 4
                    if 0 <= f <= last:
                        out.add(3, "*CONTROL_POS_KEY %d\t%s" % (ticks(f), vec(
                            cx + 0.8 * math.sin(t * 1.7), cy + 0.8 * math.cos(t * 1.3), 30 * t / 4)))
                frame += rise + 1
            out.add(2, "}")
            out.add(1, "}")

        ms.geometry(out, "Bubble%02d" % k, (cx, cy, 0), bubble, bubble_faces, [1] * len(bubble_faces), 3,
                    (0.8, 0.9, 1.0), animation=rise_track)

    # Plankton: specks drifting in the water, one camera-facing billboard at every
    # vertex of a cloud of points that turns slowly about the forest.
    specks = [(rng.uniform(-55, 55), rng.uniform(-55, 60), rng.uniform(0.5, 34)) for _ in range(700)]

    def drift(out):
        out.add(1, "*TM_ANIMATION {")
        out.add(2, '*NODE_NAME "Plankton"')
        rotation_track(out, [(0, (0, 0, 1), 0.0), (last, (0, 0, 1), 0.5)])
        out.add(1, "}")

    ms.kind_node(out, "billboard->Plankton", (0, 0, 0), 5,
                 [("color_on", "TYPE_BOOL", 1), ("color_", "TYPE_COLOR", (0.8, 1.0, 0.9)),
                  ("size_x", "TYPE_FLOAT", 0.09), ("size_y", "TYPE_FLOAT", 0.09),
                  ("angle", "TYPE_FLOAT", 45)], specks, animation=drift)
    out.lines = ms.fix_smoothing(out.lines)
    return out.text()


# ---------------------------------------------------------------- title

FONT = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "P": ["XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."],
    "4": ["...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "V": ["X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "I": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
}


def letter_mesh(char, cube, gap):
    parts = []
    for row, line in enumerate(FONT[char]):
        for column, cell in enumerate(line):
            if cell == "X":
                v, f, g = ms.box(cube, cube, cube, -cube / 2)
                parts.append(translated((v, f, g), (column * (cube + gap) - 2 * (cube + gap), 0,
                                                    (6 - row) * (cube + gap) - 3 * (cube + gap))))
    return merge(parts)


def title():
    last = 16 * FPS
    out = ms.SceneText()
    header(out, "title", last)
    materials(out, [
        ([(0, (0.2, 0.9, 0.6)), (last / 2, (0.3, 0.7, 1.0)), (last, (0.2, 0.9, 0.6))], (1, 1, 1), 0.8),
        ([(0, (1.0, 0.8, 0.3))], (1, 1, 1), 0.7),
        ([(0, (0.9, 0.9, 0.95))], (0.5, 0.5, 0.5), 0.5),
    ])
    camera(out, "Front", 0.7,
           [(0, (-8, -72, 6)), (last / 2, (0, -64, 2)), (last, (8, -70, 7))],
           [(0, (0, 0, 1)), (last, (0, 0, 0))])
    light(out, "Key", (1.0, 0.95, 0.9), 1.0, [(0, (-20, -30, 25)), (last, (20, -30, 25))])
    light(out, "Rim", (0.3, 0.6, 1.0), 0.9, [(0, (0, 20, 10))])
    # K E L P 4: each letter falls from above and lands with a spin, one per beat
    # (128 beats per minute: a beat is 14 frames).
    beat = FPS * 60.0 / 128.0
    for index, char in enumerate("KELP4"):
        v, f, g, _ = letter_mesh(char, 1.0, 0.15)
        x = (index - 2) * 7.5
        material = 1 if char == "4" else 0
        land = (index + 1) * beat

        def fall(out, name="Letter%d" % index, x=x, land=land):
            out.add(1, "*TM_ANIMATION {")
            out.add(2, '*NODE_NAME "%s"' % name)
            tcb_positions(out, [(0, (x, 0, 40)), (max(1, land - beat), (x, 0, 30)), (land, (x, 0, 4)),
                                (land + beat / 2, (x, 0, 3.4)), (land + beat, (x, 0, 4)), (last, (x, 0, 4))])
            rotation_track(out, [(0, (0, 0, 1), 0.0), (land, (0, 0, 1), 2 * math.pi),
                                 (last, (0, 0, 1), 0.0)])
            out.add(1, "}")

        ms.geometry(out, "Letter%d" % index, (x, 0, 40), v, f, g, material, (0.2, 1.0, 0.6), animation=fall)
    # KORVALIN in small cubes below, rising from the floor after the letters, with a
    # wave running through the word (warps whose origin is the world's, so the wave
    # goes on from letter to letter).
    for index, char in enumerate("KORVALIN"):
        v, f, g, _ = letter_mesh(char, 0.4, 0.06)
        x = (index - 3.5) * 3.0

        def rise(out, name="Small%d" % index, x=x, index=index):
            start = 6 * beat + index * beat / 4
            out.add(1, "*TM_ANIMATION {")
            out.add(2, '*NODE_NAME "%s"' % name)
            tcb_positions(out, [(0, (x, 0, -20)), (start, (x, 0, -20)), (start + beat, (x, 0, -6.5)),
                                (last, (x, 0, -6.5))])
            out.add(1, "}")

        wave = [("_function", "TYPE_INT", 2), ("_param01", "TYPE_FLOAT", 0.55),
                ("_param02", "TYPE_FLOAT", 13), ("_speed", "TYPE_FLOAT", 0.9),
                ("_origin_x", "TYPE_FLOAT", -x)]
        ms.kind_node(out, "warp->Small%d" % index, (x, 0, -20), 2, wave, v, f, animation=rise,
                     wire=(0.9, 0.9, 0.9), groups=g)
    out.lines = ms.fix_smoothing(out.lines)
    return out.text()


# ---------------------------------------------------------------- core

def core_camera(out, last):
    orbit = []
    for k in range(33):
        angle = 2 * math.pi * k / 16
        radius = 16 + 5 * math.sin(k * 0.7)
        orbit.append((last * k / 32, (radius * math.cos(angle), radius * math.sin(angle), 4 + 6 * math.sin(k * 0.45))))
    camera(out, "Orbit", 0.9, orbit, [(0, (0, 0, 0)), (last, (0, 0, 0))], far=900,
           roll_keys=[(last * k / 8, 0.25 * math.sin(k * 1.3)) for k in range(9)])


def stars():
    """The sky around the core, drawn over it with the same camera: a cold field of
    faint stars and a few warmer ones, point clouds without a mesh."""
    last = 32 * FPS
    out = ms.SceneText()
    header(out, "stars", last)
    materials(out, [([(0, (1, 1, 1))], (0, 0, 0), 0.1)])
    core_camera(out, last)
    for name, seed, count, colour, spin in (("Cold", 11, 6000, (0.62, 0.7, 0.95), 0.6),
                                            ("Bright", 5, 1200, (1.0, 0.97, 0.9), -0.4),
                                            ("Warm", 23, 600, (1.0, 0.7, 0.45), 0.3)):
        def turn(out, name=name, spin=spin):
            out.add(1, "*TM_ANIMATION {")
            out.add(2, '*NODE_NAME "%s"' % name)
            rotation_track(out, [(0, (0, 0, 1), 0.0), (last, (0.2, 0.1, 1.0), spin)])
            out.add(1, "}")

        ms.kind_node(out, "PNOISE->" + name, (0, 0, 0), 0,
                     [("scale_x", "TYPE_INT", 420), ("scale_y", "TYPE_INT", 420), ("scale_z", "TYPE_INT", 420),
                      ("seed", "TYPE_INT", seed), ("density", "TYPE_INT", count),
                      ("color_", "TYPE_COLOR", colour)], animation=turn)
    return out.text()


def core():
    last = 32 * FPS
    beat = FPS * 60.0 / 128.0
    out = ms.SceneText()
    header(out, "core", last)
    materials(out, [
        ([(0, (0.95, 0.9, 0.8))], (1, 1, 1), 0.9),
        ([(0, (1.0, 0.3, 0.2)), (last / 3, (0.2, 0.6, 1.0)), (2 * last / 3, (0.9, 0.2, 0.9)), (last, (1.0, 0.3, 0.2))],
         (1, 1, 1), 0.7),
        ([(0, (0.2, 0.9, 1.0)), (last / 2, (1.0, 0.9, 0.2)), (last, (0.2, 0.9, 1.0))], (1, 1, 1), 0.7),
        ([(0, (0.12, 0.12, 0.16))], (0.4, 0.4, 0.5), 0.3),
    ])
    core_camera(out, last)
    colours = [(1.0, 0.2, 0.3), (0.2, 0.5, 1.0), (0.3, 1.0, 0.4)]
    for index, colour in enumerate(colours):
        keys = [(last * k / 24, (9 * math.cos(2 * math.pi * k / 8 + index * 2.1),
                                 9 * math.sin(2 * math.pi * k / 8 + index * 2.1),
                                 5 * math.sin(k * 0.9 + index))) for k in range(25)]
        light(out, "Light%d" % index, colour, 1.2, keys)
    # The floor far below, dark, so the lights show on it.
    v, f, g = ms.box(120, 120, 0.5, -12)
    ms.geometry(out, "Ground", (0, 0, 0), v, f, g, 3, (0.2, 0.2, 0.3))

    # The ball: morphing sphere, spiked star and flattened ring shape, on the beat.
    rings, segments = 20, 32

    def star_radius(r, s):
        return 2.2 + 1.6 * max(0.0, math.cos(8 * 2 * math.pi * s / segments)) ** 3 * math.sin(math.pi * r / rings)

    sphere = ms.sphere_grid(rings, segments, lambda r, s: 3.0)
    star = ms.sphere_grid(rings, segments, star_radius)
    disc = [(1.6 * x, 1.6 * y, 0.3 * z) for x, y, z in sphere]
    faces = ms.sphere_faces(rings, segments)
    colours_ball = [(0.5 + 0.5 * math.cos(math.atan2(y, x) * 2), 0.5 + 0.5 * math.sin(z),
                     0.6 + 0.4 * math.cos(math.atan2(y, x))) for x, y, z in sphere]

    def morph(out):
        out.add(1, "*MORPH {")
        keys = []
        shapes = [(1, 0, 0), (0, 1, 0), (1, 0, 0), (0, 0, 1)]
        frame, k = 0.0, 0
        while frame <= last:
            keys.append((frame, shapes[k % 4]))
            keys.append((frame + 2 * beat, shapes[k % 4]))
            frame += 4 * beat
            k += 1
        out.add(2, "*MORPH_NUMKEYS %d" % len(keys))
        out.add(2, "*MORPH_NUMVERTICES %d" % len(sphere))
        out.add(2, "*MORPH_CONTROLER {")
        for f, weights in keys:
            out.add(3, "k x y %d 0 0 0 0 0 0 0 %s" % (ticks(f), " ".join(num(w) for w in weights)))
        out.add(2, "}")
        for target in (sphere, star, disc):
            out.add(2, "*MORPH_VERTEX_LIST {")
            for i, vert in enumerate(target):
                out.add(3, "*V %d\t%s" % (i, vec(*vert)))
            out.add(2, "}")
        out.add(1, "}")

    def spin(out):
        out.add(1, "*TM_ANIMATION {")
        out.add(2, '*NODE_NAME "Ball"')
        rotation_track(out, [(0, (0, 0, 1), 0.0), (last, (0.3, 0.2, 1.0), 6 * math.pi)])
        out.add(1, "}")

    ms.geometry(out, "Ball", (0, 0, 0), sphere, faces, [1] * len(faces), 0, (0.2, 1.0, 0.4),
                colours=colours_ball, colour_faces=faces, morph=morph, animation=spin)

    # Two rings of cubes turning opposite ways, tilted.
    for ring, (radius, count, material, tilt, turns) in enumerate([(7.5, 24, 1, 0.35, 4), (10.5, 36, 2, -0.5, -3)]):
        parts = []
        for k in range(count):
            angle = 2 * math.pi * k / count
            v, f, g = ms.box(0.8, 0.8, 0.8, -0.4)
            parts.append(translated((v, f, g), (radius * math.cos(angle), radius * math.sin(angle), 0)))
        v, f, g, _ = merge(parts)

        def turn(out, name="Ring%d" % ring, tilt=tilt, turns=turns):
            out.add(1, "*TM_ANIMATION {")
            out.add(2, '*NODE_NAME "%s"' % name)
            rotation_track(out, [(0, (1, 0, 0), tilt), (last, (0, 0, 1), turns * 2 * math.pi)])
            out.add(1, "}")

        ms.geometry(out, "Ring%d" % ring, (0, 0, 0), v, f, g, material, (1.0, 0.5, 0.1), animation=turn)
    out.lines = ms.fix_smoothing(out.lines)
    return out.text()


# ---------------------------------------------------------------- tunnel

def tunnel():
    last = 24 * FPS
    out = ms.SceneText()
    header(out, "tunnel", last)
    materials(out, [
        ([(0, (0.2, 0.8, 1.0)), (last / 2, (1.0, 0.3, 0.7)), (last, (0.2, 0.8, 1.0))], (1, 1, 1), 0.8),
        ([(0, (1.0, 0.6, 0.1)), (last / 2, (0.3, 1.0, 0.5)), (last, (1.0, 0.6, 0.1))], (1, 1, 1), 0.8),
        ([(0, (0.15, 0.15, 0.2))], (0.5, 0.5, 0.6), 0.4),
    ])
    length = 400.0
    path = []
    for k in range(25):
        y = length * k / 24 - 10
        path.append((last * k / 24, (3 * math.sin(y * 0.03), y, 3 * math.cos(y * 0.025))))
    targets = [(f, (p[0] * 0.5, p[1] + 30, p[2] * 0.5)) for f, p in path]
    camera(out, "Flight", 1.1, path, targets, far=200,
           roll_keys=[(last * k / 6, 0.6 * k) for k in range(7)])
    light(out, "Lead", (1.0, 0.9, 0.8), 1.4, [(f, (t[0], t[1] - 10, t[2])) for f, t in targets])
    light(out, "Tail", (0.4, 0.5, 1.0), 1.0, [(f, (p[0], p[1] - 5, p[2] + 2)) for f, p in path])
    # Rings every 6 units: 12 wedge blocks each, alternating materials, every third
    # ring turning.
    for k in range(70):
        y = k * 6.0
        parts = []
        for w in range(12):
            angle = 2 * math.pi * w / 12
            v, f, g = ms.box(2.2, 1.0, 0.8, -0.4)
            # Stand each block on the ring: rotate about y by angle.
            ca, sa = math.cos(angle + math.pi / 2), math.sin(angle + math.pi / 2)
            v = [(x * ca - z * sa + 7 * math.cos(angle), yy, x * sa + z * ca + 7 * math.sin(angle)) for x, yy, z in v]
            parts.append((v, f, g))
        v, f, g, _ = merge(parts)
        material = k % 2
        animation = None
        if k % 3 == 0:
            def animation(out, name="Ring%02d" % k, k=k):
                out.add(1, "*TM_ANIMATION {")
                out.add(2, '*NODE_NAME "%s"' % name)
                rotation_track(out, [(0, (0, 1, 0), 0.0), (last, (0, 1, 0), (2 if k % 2 else -2) * math.pi)])
                out.add(1, "}")
        ms.geometry(out, "Ring%02d" % k, (0, y, 0), v, f, g, material, (0.5, 1.0, 1.0), animation=animation)
    # The tube's skin: a dark cylinder outside the rings.
    segments, steps = 16, 40
    vertices, faces = [], []
    for j in range(steps + 1):
        for s in range(segments):
            angle = 2 * math.pi * s / segments
            vertices.append((9.5 * math.cos(angle), length * j / steps - 20, 9.5 * math.sin(angle)))
    for j in range(steps):
        for s in range(segments):
            a, b = j * segments + s, j * segments + (s + 1) % segments
            faces += [(a, a + segments, b), (b, a + segments, b + segments)]
    ms.geometry(out, "Skin", (0, 0, 0), vertices, faces, [1] * len(faces), 2, (0.3, 0.3, 0.4))
    out.lines = ms.fix_smoothing(out.lines)
    return out.text()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "scenes")
    os.makedirs(folder, exist_ok=True)
    for name, make in (("reef", reef), ("title", title), ("core", core), ("stars", stars),
                       ("tunnel", tunnel)):
        text = make()
        path = os.path.join(folder, name + ".wzr")
        with open(path, "w", newline="\n") as f:
            f.write(text)
        print("wrote %s (%d bytes)" % (path, len(text)))


if __name__ == "__main__":
    main()
