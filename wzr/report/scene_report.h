// The text and JSON summary of an imported scene that `korv wzr FILE [--json]
// [--at TICKS]` prints: root items, every node, meshes, cameras, lights, materials,
// timing and totals, and with a time every node's, camera's and light's evaluated
// placement at that scene tick. The toolbox asks for it through the module's scene
// report (animation/plugin/scene_report.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class WzrImporterC;

// Evaluates the scene at *at (scene ticks) when given; that moves morphing meshes.
std::string describe_scene(WzrImporterC& importer, bool json, std::optional<std::int32_t> at);
