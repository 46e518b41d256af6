// Searching and numbering the node tree of an imported scene. Searches are depth-first
// in pre-order (a node before its children, children in order) over the root items,
// and the first match wins. SceneTreeIndexC answers the same searches in constant time
// while a tree is being built, so that huge scene files cannot make building quadratic.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "wzr/scene/scene_object.h"

// No real scene nests deeper; a node that would go deeper is put at the root instead.
inline constexpr int kMaxTreeDepth = 1000;

SceneObjectC* find_node_by_name(const SceneObjectList& roots, std::string_view name);
SceneObjectC* find_node_by_id(const SceneObjectList& roots, std::int32_t id);
// Gives every node its pre-order number from 0 and sets its owner.
void assign_item_ids(const SceneObjectList& roots, WzrImporterC* owner);
// Visits every node in pre-order.
template <typename Visit>
void for_each_node(const SceneObjectList& roots, Visit&& visit) {
  for (const auto& node : roots) {
    visit(node.get());
    for_each_node(node->get_children(), visit);
  }
}

class SceneTreeIndexC {
 public:
  // Records a node just appended to the roots (parent null) or to parent's children.
  void add(SceneObjectC* node, SceneObjectC* parent);
  // Appends node to parent's children, or to roots when parent is null or already
  // kMaxTreeDepth levels deep, and records it. False when the depth put it at the root.
  bool place(SceneObjectList& roots, std::unique_ptr<SceneObjectC> node, SceneObjectC* parent);
  // The first node in pre-order with that name, or with that item id; null if none.
  SceneObjectC* find_by_name(std::string_view name) const;
  SceneObjectC* find_by_id(std::int32_t id) const;
  // 1 for a root item; 0 for a node the index does not know.
  int depth(const SceneObjectC* node) const;

 private:
  struct Placement {
    const SceneObjectC* parent;
    std::size_t index;
    int depth;
  };
  // True when a comes before b in pre-order.
  bool precedes(const SceneObjectC* a, const SceneObjectC* b) const;
  std::vector<std::size_t> path(const SceneObjectC* node) const;

  std::unordered_map<const SceneObjectC*, Placement> placements_;
  std::unordered_map<std::string, SceneObjectC*> by_name_;
  std::unordered_map<std::int32_t, SceneObjectC*> by_id_;
  std::size_t root_count_ = 0;
  std::unordered_map<const SceneObjectC*, std::size_t> child_counts_;
};
