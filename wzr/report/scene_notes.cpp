/*
 * Lists the mesh nodes that would stay undrawn for want of a material, by walking the tree and
 * looking up each item's mesh and material.
 */
#include "wzr/report/scene_notes.h"

#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"

std::vector<std::string> nodes_without_material(WzrImporterC& scene) {
  std::vector<std::string> names;
  const SceneObjectList* roots = scene.get_scenegraph();
  if (roots == nullptr) {
    return names;
  }
  for_each_node(*roots, [&](SceneObjectC* node) {
    if (node == nullptr || node->get_type() != SCENE_TYPE_ITEM) {
      return;
    }
    const auto* item = static_cast<SceneItemC*>(node);
    const MeshC* mesh = scene.get_geometry(item->get_mesh_index());
    // An out-of-range mesh index yields the empty mesh 0, so the face count leaves such nodes out.
    if (mesh != nullptr && mesh->get_face_index_count() > 0 &&
        scene.get_material(item->get_material_index()) == nullptr) {
      names.push_back(item->get_name());
    }
  });
  return names;
}
