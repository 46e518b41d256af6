// Scene files for the player effect's tests, written the way the exporter writes them:
// quads facing a camera, cameras, lights, materials with colour tracks, morphs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace wzrtest {

struct Rgb {
  float r, g, b;
};

inline std::string num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

inline std::string vec(float x, float y, float z) { return num(x) + " " + num(y) + " " + num(z); }

// The ticks per frame stay at 160 whatever the frame speed, so the speed alone sets the ticks per
// second: 30 gives 30 * 160 = 4800, 25 gives 4000.
inline std::string header(int frame_speed = 30, int first = 0, int last = 100) {
  return "*3DSMAX_ASCIIEXPORT\t200\n*SCENE {\n\t*SCENE_FIRSTFRAME " + std::to_string(first) +
         "\n\t*SCENE_LASTFRAME " + std::to_string(last) + "\n\t*SCENE_FRAMESPEED " +
         std::to_string(frame_speed) + "\n\t*SCENE_TICKSPERFRAME 160\n}\n";
}

// Unlit colours are exact when the ambient and specular tracks are black.
struct MaterialText {
  Rgb diffuse{0.8f, 0.2f, 0.2f};
  Rgb ambient{0.0f, 0.0f, 0.0f};
  Rgb specular{0.0f, 0.0f, 0.0f};
  std::string bitmap;  // texture path, none when empty
  float opacity = 1.0f;
};

// A material's number is its place in the list, and QuadText::material refers to that number, so
// reordering the list changes what quads refer to. An empty list still gives a block, with a count
// of 0.
inline std::string materials(const std::vector<MaterialText>& list) {
  std::string text = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT " + std::to_string(list.size()) + "\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const MaterialText& m = list[i];
    text += "\t*MATERIAL " + std::to_string(i) + " {\n";
    if (!m.bitmap.empty()) {
      text += "\t\t*MAP_DIFFUSE {\n\t\t\t*BITMAP \"" + m.bitmap + "\"\n\t\t}\n";
    }
    // Each track holds a single key, at time 0, so there is no second value for a colour to move
    // towards.
    text += "\t\t*CONTROL_MAT_DIFFUSE {\n\t\t\tKEY 0 " + vec(m.diffuse.r, m.diffuse.g, m.diffuse.b) +
            "\n\t\t}\n";
    text += "\t\t*CONTROL_MAT_AMBIENT {\n\t\t\tKEY 0 " + vec(m.ambient.r, m.ambient.g, m.ambient.b) +
            "\n\t\t}\n";
    text += "\t\t*CONTROL_MAT_SECULAR {\n\t\t\tKEY 0 " +
            vec(m.specular.r, m.specular.g, m.specular.b) + "\n\t\t}\n";
    text += "\t\t*CONTROL_MAT_OPACITY {\n\t\t\tKEY 0 " + num(m.opacity) + "\n\t\t}\n";
    text += "\t}\n";
  }
  return text + "}\n";
}

// Indented for use inside an object block. The defaults give a turn of 0 about z; the scale is
// fixed at 1, so a scaled node needs its own text in QuadText::tm.
inline std::string node_tm(float x, float y, float z, float axis_x = 0, float axis_y = 0,
                           float axis_z = 1, float angle = 0) {
  return "\t*NODE_TM {\n\t\t*TM_POS " + vec(x, y, z) + "\n\t\t*TM_ROTAXIS " +
         vec(axis_x, axis_y, axis_z) + "\n\t\t*TM_ROTANGLE " + num(angle) +
         "\n\t\t*TM_SCALE 1 1 1\n\t\t*TM_SCALEAXIS 0 0 1\n\t\t*TM_SCALEAXISANG 0\n\t\t*TM_FLIP 1\n\t}\n";
}

// A camera at eye looking at target (the scene's cameras look with z up).
inline std::string camera(const std::string& name, float ex, float ey, float ez, float tx,
                          float ty, float tz, float near_plane = 0.0f, float far_plane = 100.0f,
                          float fov = 0.7853982f) {
  // Eye and target are two transform blocks told apart by node name: "Cam" and "Cam.Target" for a
  // camera "Cam". No rotation is written, so the two positions alone give the direction. The
  // default field of view is a quarter of pi, 45 degrees.
  return "*CAMERAOBJECT {\n\t*NODE_NAME \"" + name + "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"" + name +
         "\"\n\t\t*TM_POS " + vec(ex, ey, ez) + "\n\t}\n\t*NODE_TM {\n\t\t*NODE_NAME \"" + name +
         ".Target\"\n\t\t*TM_POS " + vec(tx, ty, tz) +
         "\n\t}\n\t*CAMERA_SETTINGS {\n\t\t*CAMERA_NEAR " + num(near_plane) + "\n\t\t*CAMERA_FAR " +
         num(far_plane) + "\n\t\t*CAMERA_FOV " + num(fov) + "\n\t}\n}\n";
}

inline std::string light(const std::string& name, float x, float y, float z, Rgb colour = {1, 1, 1},
                         float intensity = 1.0f) {
  return "*LIGHTOBJECT {\n\t*NODE_NAME \"" + name + "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"" + name +
         "\"\n\t\t*TM_POS " + vec(x, y, z) + "\n\t}\n\t*LIGHT_SETTINGS {\n\t\t*LIGHT_COLOR " +
         vec(colour.r, colour.g, colour.b) + "\n\t\t*LIGHT_INTENS " + num(intensity) + "\n\t}\n}\n";
}

struct QuadText {
  std::string name = "Quad";
  std::string parent;
  float x = 0, y = 0, z = 0;  // node position
  float half = 1.0f;          // half size in x and z
  int material = 0;           // -1 writes no material reference
  Rgb wire{0.0f, 1.0f, 0.0f};
  bool vertex_colours = false;
  Rgb vertex_colour{0.0f, 0.0f, 1.0f};
  bool texture_vertices = false;
  // Copied in verbatim, so it brings its own tabs and final newline, as the result of
  // custom_attributes() does.
  std::string extra;  // statements appended inside the block (tracks, morphs)
  // When set, x, y and z go unused. It must be a whole *NODE_TM block, such as node_tm() returns
  // for a turned node.
  std::string tm;     // replaces the plain node transform when set
};

// A square in the node's xz plane, facing -y (towards a camera on the -y side).
inline std::string quad(const QuadText& q) {
  const float h = q.half;
  std::string text = "*GEOMOBJECT {\n\t*NODE_NAME \"" + q.name + "\"\n";
  if (!q.parent.empty()) {
    text += "\t*NODE_PARENT \"" + q.parent + "\"\n";
  }
  text += q.tm.empty() ? node_tm(q.x, q.y, q.z) : q.tm;
  text += "\t*MESH {\n\t\t*MESH_NUMVERTEX 4\n\t\t*MESH_NUMFACES 2\n\t\t*MESH_VERTEX_LIST {\n";
  // Seen from -y with x to the right and z up, the corners run counter-clockwise from the lower
  // left. With half = 1, the edge 0-1 is (2,0,0) and the diagonal 0-2 is (2,0,2); their cross
  // product (0,-4,0) points to -y.
  text += "\t\t\t*MESH_VERTEX 0 " + vec(-h, 0, -h) + "\n\t\t\t*MESH_VERTEX 1 " + vec(h, 0, -h) +
          "\n\t\t\t*MESH_VERTEX 2 " + vec(h, 0, h) + "\n\t\t\t*MESH_VERTEX 3 " + vec(-h, 0, h) +
          "\n\t\t}\n";
  // Both triangles start at corner 0 and share the diagonal 0-2, which gives them the same winding
  // and so the same facing.
  text +=
      "\t\t*MESH_FACE_LIST {\n\t\t\t*MESH_FACE 0: A: 0 B: 1 C: 2 SG: 1\n\t\t\t*MESH_FACE 1: A: 0 "
      "B: 2 C: 3 SG: 1\n\t\t}\n";
  // One texture vertex per corner, in corner order from (0,0) at the lower left to (1,1) at the
  // upper right; the texture faces repeat the mesh faces.
  if (q.texture_vertices) {
    text +=
        "\t\t*MESH_NUMTVERTEX 4\n\t\t*MESH_TVERTLIST {\n\t\t\t*MESH_TVERT 0 0 0 0\n\t\t\t*MESH_TVERT "
        "1 1 0 0\n\t\t\t*MESH_TVERT 2 1 1 0\n\t\t\t*MESH_TVERT 3 0 1 0\n\t\t}\n\t\t*MESH_NUMTVFACES "
        "2\n\t\t*MESH_TFACELIST {\n\t\t\t*MESH_TFACE 0 0 1 2\n\t\t\t*MESH_TFACE 1 0 2 3\n\t\t}\n";
  }
  if (q.vertex_colours) {
    const Rgb& c = q.vertex_colour;
    // A single colour entry serves all six face corners, so the whole square has one colour.
    text += "\t\t*MESH_NUMCVERTEX 1\n\t\t*MESH_CVERTLIST {\n\t\t\t*MESH_VERTCOL 0 " +
            vec(c.r, c.g, c.b) +
            "\n\t\t}\n\t\t*MESH_NUMCVFACES 2\n\t\t*MESH_CFACELIST {\n\t\t\t*MESH_CFACE 0 0 0 "
            "0\n\t\t\t*MESH_CFACE 1 0 0 0\n\t\t}\n";
  }
  text += "\t}\n";
  if (q.material >= 0) {
    text += "\t*MATERIAL_REF " + std::to_string(q.material) + "\n";
  }
  text += "\t*WIREFRAME_COLOR " + vec(q.wire.r, q.wire.g, q.wire.b) + "\n";
  text += q.extra;
  return text + "}\n";
}

// One custom attribute: a type text ("TYPE_INT", "TYPE_FLOAT", "TYPE_BOOL", "TYPE_COLOR",
// "TYPE_TEXMAP"; empty writes none, a float), its value or colour, and for texture maps
// the bitmap path.
struct AttributeText {
  std::string name;
  std::string type;
  float value = 0.0f;
  Rgb colour{0, 0, 0};
  std::string bitmap;
};

inline std::string custom_attributes(const std::vector<AttributeText>& list) {
  std::string text = "\t*CUSTOM_ATTRIBUTES {\n";
  for (const AttributeText& a : list) {
    text += "\t\t*CA_NAME \"" + a.name + "\" {\n";
    if (!a.type.empty()) {
      text += "\t\t\t*CA_TYPE \"" + a.type + "\"\n";
    }
    // The type picks which one of value, colour and bitmap is written; the other two are ignored.
    // An empty type takes the last branch, like the number types, where 3.0f is written as "3".
    if (a.type == "TYPE_COLOR") {
      text += "\t\t\t*CA_COLOR_VALUE " + vec(a.colour.r, a.colour.g, a.colour.b) + "\n";
    } else if (a.type == "TYPE_TEXMAP") {
      text += "\t\t\t*MAP_DIFFUSE {\n\t\t\t\t*BITMAP \"" + a.bitmap + "\"\n\t\t\t}\n";
    } else {
      text += "\t\t\t*CA_VALUE " + num(a.value) + "\n";
    }
    text += "\t\t}\n";
  }
  return text + "\t}\n";
}

// A node without a mesh that can serve as a parent: a quad names it in its parent field. An empty
// parent here writes no *NODE_PARENT line.
inline std::string helper(const std::string& name, const std::string& parent, float x, float y,
                          float z) {
  std::string text = "*HELPEROBJECT {\n\t*NODE_NAME \"" + name + "\"\n";
  if (!parent.empty()) {
    text += "\t*NODE_PARENT \"" + parent + "\"\n";
  }
  return text + "\t*HELPER_CLASS \"Dummy\"\n" + node_tm(x, y, z) + "}\n";
}

}  // namespace wzrtest
