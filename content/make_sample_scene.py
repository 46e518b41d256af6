#!/usr/bin/env python3
"""Writes sample_scene.wzr, the scene `korv view` shows in the run command.

A camera circles twice around a lit, coloured set piece: a floor of tiles, four pillars
in four materials (one of them changing colour), a cube that spins above them, and in
the middle a vertex-coloured ball that morphs into a star and a flattened disc and
back. Around them, one node of each item kind steered by custom attributes: a star
field overhead, sparkles circling the ball (billboards), a rippling pool (a warp), a
fountain of flares (a stream), markers on the floor (a cross array) and a picture
screen (a textured item). Ten seconds at 30 frames per second. Python 3, nothing
beyond the standard library:

    python3 content/make_sample_scene.py [OUTPUT]
"""

import math
import os
import sys

FRAME_SPEED = 30
TICKS_PER_FRAME = 160
LAST_FRAME = 300


def ticks(frame):
    return int(round(frame * TICKS_PER_FRAME))


def num(value):
    text = "%.4f" % value
    return "0.0000" if text == "-0.0000" else text


def vec(*values):
    return "\t".join(num(v) for v in values)


class SceneText:
    def __init__(self):
        self.lines = []

    def add(self, depth, text):
        self.lines.append("\t" * depth + text)

    def text(self):
        return "\n".join(self.lines) + "\n"


def node_tm(out, depth, name, position=(0, 0, 0), axis=(0, 0, 1), angle=0.0, scale=1.0):
    out.add(depth, "*NODE_TM {")
    out.add(depth + 1, '*NODE_NAME "%s"' % name)
    out.add(depth + 1, "*TM_POS " + vec(*position))
    out.add(depth + 1, "*TM_ROTAXIS " + vec(*axis))
    out.add(depth + 1, "*TM_ROTANGLE " + num(angle))
    out.add(depth + 1, "*TM_SCALE " + vec(scale, scale, scale))
    out.add(depth + 1, "*TM_SCALEAXIS " + vec(0, 0, 1))
    out.add(depth + 1, "*TM_SCALEAXISANG 0.0000")
    out.add(depth + 1, "*TM_FLIP 1.0000")
    out.add(depth, "}")


def mesh(out, depth, vertices, faces, groups, colours=None, colour_faces=None):
    """faces: vertex index triples, outward normals by (b - a) x (c - a)."""
    out.add(depth, "*MESH {")
    out.add(depth + 1, "*MESH_NUMVERTEX %d" % len(vertices))
    out.add(depth + 1, "*MESH_NUMFACES %d" % len(faces))
    out.add(depth + 1, "*MESH_VERTEX_LIST {")
    for i, v in enumerate(vertices):
        out.add(depth + 2, "*MESH_VERTEX %d\t%s" % (i, vec(*v)))
    out.add(depth + 1, "}")
    out.add(depth + 1, "*MESH_FACE_LIST {")
    for i, (a, b, c) in enumerate(faces):
        out.add(depth + 2, "*MESH_FACE %d:    A: %d B: %d C: %d AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING %d"
                % (i, a, b, c, groups[i]))
    out.add(depth + 1, "}")
    if colours:
        out.add(depth + 1, "*MESH_NUMCVERTEX %d" % len(colours))
        out.add(depth + 1, "*MESH_CVERTLIST {")
        for i, c in enumerate(colours):
            out.add(depth + 2, "*MESH_VERTCOL %d\t%s" % (i, vec(*c)))
        out.add(depth + 1, "}")
        out.add(depth + 1, "*MESH_NUMCVFACES %d" % len(colour_faces))
        out.add(depth + 1, "*MESH_CFACELIST {")
        for i, (a, b, c) in enumerate(colour_faces):
            out.add(depth + 2, "*MESH_CFACE %d\t%d\t%d\t%d" % (i, a, b, c))
        out.add(depth + 1, "}")
    out.add(depth, "}")


def fix_smoothing(out_lines):
    # The exporter writes the smoothing group as "SG:"; the faces above say it once.
    return [line.replace("*MESH_SMOOTHING", "SG:") for line in out_lines]


def box(size_x, size_y, size_z, base_z=0.0):
    """A box standing on base_z, centred on x and y; one smoothing group per side."""
    x, y = size_x / 2.0, size_y / 2.0
    z0, z1 = base_z, base_z + size_z
    vertices = [(-x, -y, z0), (x, -y, z0), (x, y, z0), (-x, y, z0),
                (-x, -y, z1), (x, -y, z1), (x, y, z1), (-x, y, z1)]
    sides = [((0, 3, 2, 1), 1), ((4, 5, 6, 7), 2), ((0, 1, 5, 4), 4),
             ((1, 2, 6, 5), 8), ((2, 3, 7, 6), 16), ((3, 0, 4, 7), 32)]
    faces, groups = [], []
    for (a, b, c, d), group in sides:
        faces += [(a, b, c), (a, c, d)]
        groups += [group, group]
    return vertices, faces, groups


def sphere_grid(rings, segments, radius_at):
    """Vertices of a sphere-like surface: radius_at(ring, segment) scales the unit
    sphere; poles are single vertices."""
    vertices = [(0.0, 0.0, radius_at(0, 0))]
    for r in range(1, rings):
        theta = math.pi * r / rings
        for s in range(segments):
            phi = 2.0 * math.pi * s / segments
            k = radius_at(r, s)
            vertices.append((k * math.sin(theta) * math.cos(phi),
                             k * math.sin(theta) * math.sin(phi),
                             k * math.cos(theta)))
    vertices.append((0.0, 0.0, -radius_at(rings, 0)))
    return vertices


def sphere_faces(rings, segments):
    faces = []
    last = 1 + (rings - 1) * segments

    def ring_vertex(r, s):
        return 1 + (r - 1) * segments + s % segments

    for s in range(segments):
        faces.append((0, ring_vertex(1, s), ring_vertex(1, s + 1)))
    for r in range(1, rings - 1):
        for s in range(segments):
            a, b = ring_vertex(r, s), ring_vertex(r, s + 1)
            c, d = ring_vertex(r + 1, s + 1), ring_vertex(r + 1, s)
            faces += [(a, d, c), (a, c, b)]
    for s in range(segments):
        faces.append((last, ring_vertex(rings - 1, s + 1), ring_vertex(rings - 1, s)))
    return faces


def material_block(out, index, keys, specular, shine, opacity=None):
    """keys: (frame, (r, g, b)) diffuse keys; the ambient colour is the first of them."""
    ambient = keys[0][1]
    out.add(1, "*MATERIAL %d {" % index)
    out.add(2, '*MATERIAL_NAME "Material #%d"' % index)
    out.add(2, "*MATERIAL_SHINE " + num(shine))
    out.add(2, "*CONTROL_MAT_DIFFUSE {")
    for frame, colour in keys:
        out.add(3, "*CONTROL_TCB_POINT3_KEY %d\t%s\t0.0\t0.0\t0.0\t0.0\t0.0" % (ticks(frame), vec(*colour)))
    out.add(2, "}")
    out.add(2, "*CONTROL_MAT_AMBIENT {")
    out.add(3, "KEY 0\t" + vec(*ambient))
    out.add(2, "}")
    out.add(2, "*CONTROL_MAT_SECULAR {")
    out.add(3, "KEY 0\t" + vec(*specular))
    out.add(2, "}")
    if opacity is not None:
        out.add(2, "*CONTROL_MAT_OPACITY {")
        out.add(3, "KEY 0\t" + num(opacity))
        out.add(2, "}")
    out.add(1, "}")


def geometry(out, name, position, vertices, faces, groups, material, wire,
             colours=None, colour_faces=None, animation=None, morph=None):
    out.add(0, "*GEOMOBJECT {")
    out.add(1, '*NODE_NAME "%s"' % name)
    node_tm(out, 1, name, position)
    mesh(out, 1, vertices, faces, groups, colours, colour_faces)
    out.add(1, "*MATERIAL_REF %d" % material)
    out.add(1, "*WIREFRAME_COLOR " + vec(*wire))
    if animation:
        animation(out)
    if morph:
        morph(out)
    out.add(0, "}")


def custom_attributes(out, depth, attributes):
    """attributes: (name, type, value); value is a number, an (r, g, b) colour for
    TYPE_COLOR, a bitmap path for TYPE_TEXMAP, or a list of (frame, value) keys for an
    animated float."""
    out.add(depth, "*CUSTOM_ATTRIBUTES {")
    for name, kind, value in attributes:
        out.add(depth + 1, '*CA_NAME "%s" {' % name)
        out.add(depth + 2, '*CA_TYPE "%s"' % kind)
        if kind == "TYPE_COLOR":
            out.add(depth + 2, "*CA_COLOR_VALUE " + vec(*value))
        elif kind == "TYPE_TEXMAP":
            out.add(depth + 2, "*MAP_DIFFUSE {")
            out.add(depth + 3, '*BITMAP "%s"' % value)
            out.add(depth + 2, "}")
        elif isinstance(value, list):
            out.add(depth + 2, "*CA_VALUE " + num(value[0][1]))
            out.add(depth + 2, "*CONTROL_FLOAT_LINEAR {")
            for frame, key in value:
                out.add(depth + 3, "*CONTROL_FLOAT_KEY %d\t%s" % (ticks(frame), num(key)))
            out.add(depth + 2, "}")
        else:
            out.add(depth + 2, "*CA_VALUE " + num(value))
        out.add(depth + 1, "}")
    out.add(depth, "}")


def kind_node(out, name, position, material, attributes, vertices=(), faces=(),
              texture_vertices=None, scale=1.0, animation=None, wire=(0.9, 0.9, 0.9), groups=None):
    """A node of an item kind ("billboard->Name"); faces may be empty for the kinds that
    only use the vertices, and the whole mesh may be empty for those that use none."""
    out.add(0, "*GEOMOBJECT {")
    out.add(1, '*NODE_NAME "%s"' % name)
    node_tm(out, 1, name, position, scale=scale)
    if vertices:
        mesh(out, 1, list(vertices), list(faces), groups or [1] * len(faces))
        if texture_vertices:
            # The mesh block is closed: the texture lists go inside it.
            closing = out.lines.pop()
            out.add(2, "*MESH_NUMTVERTEX %d" % len(texture_vertices))
            out.add(2, "*MESH_TVERTLIST {")
            for i, (u, v) in enumerate(texture_vertices):
                out.add(3, "*MESH_TVERT %d\t%s" % (i, vec(u, v, 0)))
            out.add(2, "}")
            out.add(2, "*MESH_NUMTVFACES %d" % len(faces))
            out.add(2, "*MESH_TFACELIST {")
            for i, (a, b, c) in enumerate(faces):
                out.add(3, "*MESH_TFACE %d\t%d\t%d\t%d" % (i, a, b, c))
            out.add(2, "}")
            out.lines.append(closing)
    out.add(1, "*MATERIAL_REF %d" % material)
    out.add(1, "*WIREFRAME_COLOR " + vec(*wire))
    if animation:
        animation(out)
    custom_attributes(out, 1, attributes)
    out.add(0, "}")


def grid(size_x, size_y, cells_x, cells_y, z=0.0):
    """A flat grid centred on the origin in the xy plane, faces up."""
    vertices = [(-size_x / 2 + size_x * i / cells_x, -size_y / 2 + size_y * j / cells_y, z)
                for j in range(cells_y + 1) for i in range(cells_x + 1)]
    faces = []
    for j in range(cells_y):
        for i in range(cells_x):
            a = j * (cells_x + 1) + i
            faces += [(a, a + 1, a + cells_x + 2), (a, a + cells_x + 2, a + cells_x + 1)]
    return vertices, faces


def item_kinds(out):
    # A star field high overhead: 2000 pale points, no mesh of its own.
    kind_node(out, "PNOISE->Stars", (0, 0, 48), 6,
              [("scale_x", "TYPE_INT", 90), ("scale_y", "TYPE_INT", 90), ("scale_z", "TYPE_INT", 22),
               ("seed", "TYPE_INT", 4), ("density", "TYPE_INT", 2000),
               ("color_", "TYPE_COLOR", (0.85, 0.9, 1.0))])
    # Sixteen golden sparkles in a ring around the ball, turned into diamonds.
    ring = [(2.6 * math.cos(2 * math.pi * k / 16), 2.6 * math.sin(2 * math.pi * k / 16),
             1.4 + 0.5 * math.sin(4 * math.pi * k / 16)) for k in range(16)]
    kind_node(out, "billboard->Sparkles", (0, 0, 0), 7,
              [("color_on", "TYPE_BOOL", 1), ("color_", "TYPE_COLOR", (1.0, 0.8, 0.25)),
               ("size_x", "TYPE_FLOAT", 0.14), ("size_y", "TYPE_FLOAT", 0.14),
               ("angle", "TYPE_FLOAT", [(0, 0), (LAST_FRAME, 720)])], ring)
    # A pool of water rippling along x, in front of the pillars.
    vertices, faces = grid(7, 5, 28, 10)
    kind_node(out, "warp->Pool", (0, -7.5, 0.35), 3,
              [("_function", "TYPE_INT", 2), ("_param01", "TYPE_FLOAT", 0.25),
               ("_param02", "TYPE_FLOAT", 2.5), ("_speed", "TYPE_FLOAT", 3.0)], vertices, faces)
    # A fountain of flares climbing between the blue and green pillars; streams gather around
    # (-5, -5) of their node, so the node stands 5 units the other way, shrunk.
    kind_node(out, "stream->Fountain", (-6 + 5 * 0.3, 0 + 5 * 0.3, 0), 8,
              [("threads", "TYPE_INT", 5), ("flares", "TYPE_INT", 14), ("speed", "TYPE_INT", 60),
               ("size_x", "TYPE_INT", 1), ("size_y", "TYPE_INT", 1), ("angle", "TYPE_FLOAT", 45),
               ("length_", "TYPE_FLOAT", 24), ("radius_", "TYPE_FLOAT", 12),
               ("color_on", "TYPE_BOOL", 1), ("color_", "TYPE_COLOR", (0.45, 0.85, 1.0))],
              scale=0.3)
    # Green three-axis markers at every corner of a 6 x 6 grid behind the ball.
    vertices, faces = grid(6, 6, 6, 6)
    kind_node(out, "crossarray->Markers", (0, 8, 0.3), 9,
              [("type_", "TYPE_INT", 2), ("size_", "TYPE_FLOAT", 0.22),
               ("color_", "TYPE_COLOR", (0.3, 1.0, 0.45))], vertices, faces)
    # A screen standing at the back left, showing a picture.
    w, h = 4.0, 3.0
    vertices = [(-w / 2, 0, 0), (w / 2, 0, 0), (w / 2, 0, h), (-w / 2, 0, h)]
    kind_node(out, "texture->Screen", (-8, 8, 0.5), 6,
              [("texture", "TYPE_TEXMAP", "kelp4/pictures/caustics.png")], vertices,
              [(0, 1, 2), (0, 2, 3)], texture_vertices=[(0, 0), (1, 0), (1, 1), (0, 1)])


def build():
    out = SceneText()
    out.add(0, "*3DSMAX_ASCIIEXPORT\t200")
    out.add(0, '*COMMENT "Korvalin sample scene, written by content/make_sample_scene.py"')
    out.add(0, "*SCENE {")
    out.add(1, '*SCENE_FILENAME "sample_scene.max"')
    out.add(1, "*SCENE_FIRSTFRAME 0")
    out.add(1, "*SCENE_LASTFRAME %d" % LAST_FRAME)
    out.add(1, "*SCENE_FRAMESPEED %d" % FRAME_SPEED)
    out.add(1, "*SCENE_TICKSPERFRAME %d" % TICKS_PER_FRAME)
    out.add(0, "}")

    out.add(0, "*MATERIAL_LIST {")
    out.add(1, "*MATERIAL_COUNT 10")
    material_block(out, 0, [(0, (0.35, 0.38, 0.45))], (0.2, 0.2, 0.2), 0.2)       # floor
    material_block(out, 1, [(0, (0.85, 0.2, 0.15))], (0.9, 0.9, 0.9), 0.5)        # red
    material_block(out, 2, [(0, (0.2, 0.75, 0.3))], (0.9, 0.9, 0.9), 0.5)         # green
    material_block(out, 3, [(0, (0.2, 0.35, 0.9))], (0.9, 0.9, 0.9), 0.5)         # blue
    material_block(out, 4, [(0, (0.95, 0.75, 0.1)), (100, (0.95, 0.3, 0.8)),
                            (200, (0.2, 0.9, 0.9)), (300, (0.95, 0.75, 0.1))],
                   (1.0, 1.0, 1.0), 0.7)                                           # changing
    material_block(out, 5, [(0, (0.95, 0.85, 0.6))], (1.0, 1.0, 1.0), 0.8)        # ball
    # The item kinds colour themselves, but a lit scene shows their materials.
    material_block(out, 6, [(0, (1.0, 1.0, 1.0))], (0.0, 0.0, 0.0), 0.1)          # stars, screen
    material_block(out, 7, [(0, (1.0, 0.8, 0.25))], (1.0, 1.0, 1.0), 0.6)         # sparkles
    material_block(out, 8, [(0, (0.45, 0.85, 1.0))], (1.0, 1.0, 1.0), 0.6)        # fountain
    material_block(out, 9, [(0, (0.3, 1.0, 0.45))], (0.0, 0.0, 0.0), 0.1)         # markers
    out.add(0, "}")

    # The camera circles the set piece twice, rising and sinking, always looking at
    # the ball.
    out.add(0, "*CAMERAOBJECT {")
    out.add(1, '*NODE_NAME "Orbit"')
    out.add(1, '*CAMERA_TYPE Target')
    out.add(1, "*NODE_TM {")
    out.add(2, '*NODE_NAME "Orbit"')
    out.add(2, "*TM_POS " + vec(0, -14, 5))
    out.add(1, "}")
    out.add(1, "*NODE_TM {")
    out.add(2, '*NODE_NAME "Orbit.Target"')
    out.add(2, "*TM_POS " + vec(0, 0, 1.2))
    out.add(1, "}")
    out.add(1, "*CAMERA_SETTINGS {")
    out.add(2, "*TIMEVALUE 0")
    out.add(2, "*CAMERA_NEAR 0.0000")
    out.add(2, "*CAMERA_FAR 200.0000")
    out.add(2, "*CAMERA_FOV 0.8500")
    out.add(2, "*CAMERA_TDIST 14.0000")
    out.add(1, "}")
    out.add(1, "*TM_ANIMATION {")
    out.add(2, '*NODE_NAME "Orbit"')
    out.add(2, "*CONTROL_POS_TCB {")
    steps = 24
    for k in range(steps + 1):
        frame = LAST_FRAME * k / steps
        angle = -math.pi / 2 + 4.0 * math.pi * k / steps
        radius = 13.0 + 2.0 * math.cos(2.0 * math.pi * k / steps)
        height = 4.0 + 2.5 * math.sin(2.0 * math.pi * k / steps)
        out.add(3, "*CONTROL_TCB_POS_KEY %d\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                % (ticks(frame), vec(radius * math.cos(angle), radius * math.sin(angle), height)))
    out.add(2, "}")
    out.add(1, "}")
    out.add(0, "}")

    # A warm key light high on one side, a cool fill light low on the other that
    # circles once.
    out.add(0, "*LIGHTOBJECT {")
    out.add(1, '*NODE_NAME "Key"')
    out.add(1, "*LIGHT_TYPE Omni")
    out.add(1, "*NODE_TM {")
    out.add(2, '*NODE_NAME "Key"')
    out.add(2, "*TM_POS " + vec(8, -10, 14))
    out.add(1, "}")
    out.add(1, "*LIGHT_SETTINGS {")
    out.add(2, "*LIGHT_COLOR " + vec(1.0, 0.92, 0.8))
    out.add(2, "*LIGHT_INTENS 1.0000")
    out.add(1, "}")
    out.add(0, "}")
    out.add(0, "*LIGHTOBJECT {")
    out.add(1, '*NODE_NAME "Fill"')
    out.add(1, "*LIGHT_TYPE Omni")
    out.add(1, "*NODE_TM {")
    out.add(2, '*NODE_NAME "Fill"')
    out.add(2, "*TM_POS " + vec(-10, 6, 3))
    out.add(1, "}")
    out.add(1, "*LIGHT_SETTINGS {")
    out.add(2, "*LIGHT_COLOR " + vec(0.45, 0.55, 0.9))
    out.add(2, "*LIGHT_INTENS 1.0000")
    out.add(1, "}")
    out.add(1, "*TM_ANIMATION {")
    out.add(2, '*NODE_NAME "Fill"')
    out.add(2, "*CONTROL_POS_TCB {")
    for k in range(9):
        angle = math.pi * 0.75 + 2.0 * math.pi * k / 8
        out.add(3, "*CONTROL_TCB_POS_KEY %d\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                % (ticks(LAST_FRAME * k / 8), vec(11 * math.cos(angle), 11 * math.sin(angle), 3)))
    out.add(2, "}")
    out.add(1, "}")
    out.add(0, "}")

    # The floor: 20 x 20 tiles, one smoothing group.
    n, size = 20, 44.0
    vertices = [(-size / 2 + size * i / n, -size / 2 + size * j / n, 0.0)
                for j in range(n + 1) for i in range(n + 1)]
    faces = []
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i
            faces += [(a, a + 1, a + n + 2), (a, a + n + 2, a + n + 1)]
    geometry(out, "Floor", (0, 0, 0), vertices, faces, [1] * len(faces), 0, (0.4, 0.4, 0.5))

    # Four pillars at the corners of a square, the fourth changing colour.
    pillars = [((4, 4, 0), 1), ((-4, 4, 0), 2), ((-4, -4, 0), 3), ((4, -4, 0), 4)]
    for index, (position, material) in enumerate(pillars):
        vertices, faces, groups = box(1.2, 1.2, 2.5 + 0.6 * index)
        geometry(out, "Pillar%02d" % (index + 1), position, vertices, faces, groups, material,
                 (0.9, 0.9, 0.2))

    # A cube that floats above the ball and turns two and a half times about z while
    # tumbling about x.
    def spin(out):
        out.add(1, "*TM_ANIMATION {")
        out.add(2, '*NODE_NAME "Spinner"')
        out.add(2, "*CONTROL_POS_TCB {")
        for k in range(5):
            out.add(3, "*CONTROL_TCB_POS_KEY %d\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                    % (ticks(LAST_FRAME * k / 4), vec(0, 0, 4.2 + 0.5 * math.sin(math.pi * k))))
        out.add(2, "}")
        out.add(2, "*CONTROL_ROT_TCB {")
        out.add(3, "*CONTROL_TCB_ROT_KEY 0\t0.0000\t0.0000\t1.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000")
        out.add(3, "*CONTROL_TCB_ROT_KEY %d\t0.0000\t0.0000\t1.0000\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                % (ticks(150), num(2.5 * math.pi)))
        out.add(3, "*CONTROL_TCB_ROT_KEY %d\t1.0000\t0.0000\t0.0000\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                % (ticks(300), num(math.pi)))
        out.add(2, "}")
        out.add(1, "}")

    vertices, faces, groups = box(1.4, 1.4, 1.4, -0.7)
    geometry(out, "Spinner", (0, 0, 4.2), vertices, faces, groups, 4, (1.0, 0.5, 0.0), animation=spin)

    # The ball: a vertex-coloured sphere with three morph targets (sphere, star,
    # flattened disc) blended over the ten seconds.
    rings, segments = 16, 24

    def ball_radius(r, s):
        return 1.3

    def star_radius(r, s):
        return 1.0 + 0.8 * (0.5 + 0.5 * math.cos(6.0 * 2.0 * math.pi * s / segments)) \
            * math.sin(math.pi * r / rings)

    sphere = sphere_grid(rings, segments, ball_radius)
    star = sphere_grid(rings, segments, star_radius)
    disc = [(1.5 * x, 1.5 * y, 0.35 * z) for x, y, z in sphere]
    lift = 1.4
    sphere = [(x, y, z + lift) for x, y, z in sphere]
    star = [(x, y, z + lift) for x, y, z in star]
    disc = [(x, y, z + lift) for x, y, z in disc]
    faces = sphere_faces(rings, segments)
    colours = [(0.5 + 0.5 * math.cos(math.atan2(y, x)), 0.5 + 0.5 * math.sin(math.atan2(y, x)),
                0.5 + 0.4 * (z - lift) / 1.3) for x, y, z in sphere]

    def morph(out):
        out.add(1, "*MORPH {")
        keys = [(0, (1, 0, 0)), (60, (1, 0, 0)), (120, (0, 1, 0)), (170, (0, 1, 0)),
                (230, (0, 0, 1)), (270, (0, 0, 1)), (300, (1, 0, 0))]
        out.add(2, "*MORPH_NUMKEYS %d" % len(keys))
        out.add(2, "*MORPH_NUMVERTICES %d" % len(sphere))
        out.add(2, "*MORPH_CONTROLER {")
        for frame, weights in keys:
            out.add(3, "k x y %d 0 0 0 0 0 0 0 %s" % (ticks(frame), " ".join(num(w) for w in weights)))
        out.add(2, "}")
        for target in (sphere, star, disc):
            out.add(2, "*MORPH_VERTEX_LIST {")
            for i, v in enumerate(target):
                out.add(3, "*V %d\t%s" % (i, vec(*v)))
            out.add(2, "}")
        out.add(1, "}")

    geometry(out, "Ball", (0, 0, 0), sphere, faces, [1] * len(faces), 5, (0.2, 1.0, 0.4),
             colours=colours, colour_faces=faces, morph=morph)

    item_kinds(out)
    out.lines = fix_smoothing(out.lines)
    return out.text()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "sample_scene.wzr")
    text = build()
    with open(path, "w", newline="\n") as f:
        f.write(text)
    print("wrote %s (%d bytes)" % (path, len(text)))


if __name__ == "__main__":
    main()
