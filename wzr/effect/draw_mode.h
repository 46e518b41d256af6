// The WZR Player's drawing modes: the values of its "Mode" attribute as documents store
// them, and the names the attribute lists them by. The draw code, the attribute gizmo
// and korv view take both from here; docs/wzr-player.md says what each mode draws.
#pragma once

#include <cstdint>

enum WzrDrawModeE : std::int32_t {
  WZR_MODE_WIRE_OWN_COLOUR = 0,         // edges, each node in its own wire colour
  WZR_MODE_WIRE = 1,                    // edges in the effect's wire colour
  WZR_MODE_WIRE_HIDDEN_REMOVED = 2,     // as WZR_MODE_WIRE, hidden edges removed
  WZR_MODE_MATERIAL = 3,                // filled with the lit, textured material
  WZR_MODE_CARTOON = 4,                 // the node's edges over the material's fill
  WZR_MODE_FLAT = 5,                    // as WZR_MODE_MATERIAL, one normal per face
  WZR_MODE_MATERIAL_VERTEX_COLOUR = 6,  // as WZR_MODE_MATERIAL, vertex colours as material
  WZR_MODE_VERTEX_COLOUR = 7,           // the vertex colours
  WZR_MODE_DIFFUSE_OPACITY = 8,         // the material's diffuse colour and opacity
  WZR_MODE_COUNT = 9,
};

inline constexpr const char* kWzrDrawModeNames[WZR_MODE_COUNT] = {
    "VA Wireframe (colored)", "VA Wireframe (wirecolor)", "VA Wireframe (fill+wirecolor)",
    "VA Material",            "VA Cartoon",               "Flat",
    "Material+Vertex Color",  "Vertex Color",             "VA Diffuse+Opacity"};

// An animated "Mode" can hold any value; only these draw meshes.
constexpr bool is_wzr_draw_mode(std::int32_t mode) { return mode >= 0 && mode < WZR_MODE_COUNT; }
