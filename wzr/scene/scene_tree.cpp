/*
 * Walks the node tree recursively for searches and numbering, and keeps hash maps that answer the
 * same searches while the tree is still growing. SceneTreeIndexC stores a recorded node's parent,
 * its position among its siblings and its depth, and maps a name or id to the first node in
 * pre-order that has it. A node must be recorded right after it is appended, and its parent before
 * it, because positions come from running counts and depth from the parent's entry. Names and ids
 * are copied at that moment, so later renaming, renumbering or removal does not reach the maps.
 */
#include "wzr/scene/scene_tree.h"

#include <algorithm>

SceneObjectC* find_node_by_name(const SceneObjectList& roots, std::string_view name) {
  for (const auto& node : roots) {
    if (node->get_name() == name) {
      return node.get();
    }
    if (SceneObjectC* found = find_node_by_name(node->get_children(), name)) {
      return found;
    }
  }
  return nullptr;
}

SceneObjectC* find_node_by_id(const SceneObjectList& roots, std::int32_t id) {
  for (const auto& node : roots) {
    if (node->get_item_id() == id) {
      return node.get();
    }
    if (SceneObjectC* found = find_node_by_id(node->get_children(), id)) {
      return found;
    }
  }
  return nullptr;
}

void assign_item_ids(const SceneObjectList& roots, WzrImporterC* owner) {
  std::int32_t next = 0;
  for_each_node(roots, [&](SceneObjectC* node) {
    // A root with two children, followed by a second root, gives the ids 0, 1, 2 and 3.
    node->set_item_id(next++);
    node->set_owner(owner);
  });
}

void SceneTreeIndexC::add(SceneObjectC* node, SceneObjectC* parent) {
  Placement placement{parent, 0, 1};
  if (parent == nullptr) {
    placement.index = root_count_++;
  } else {
    placement.index = child_counts_[parent]++;
    placement.depth = depth(parent) + 1;
  }
  placements_[node] = placement;
  // A node added later can still come first in pre-order: below an earlier node.
  auto [by_name, new_name] = by_name_.try_emplace(node->get_name(), node);
  // With roots A and B recorded, a node also named B added below A has the path 0, 0 against the
  // root's path 1, so it takes over the name.
  if (!new_name && precedes(node, by_name->second)) {
    by_name->second = node;
  }
  auto [by_id, new_id] = by_id_.try_emplace(node->get_item_id(), node);
  if (!new_id && precedes(node, by_id->second)) {
    by_id->second = node;
  }
}

bool SceneTreeIndexC::place(SceneObjectList& roots, std::unique_ptr<SceneObjectC> node,
                            SceneObjectC* parent) {
  // Taken before the move below empties node, because add still needs the object.
  SceneObjectC* const added = node.get();
  const bool too_deep = parent != nullptr && depth(parent) >= kMaxTreeDepth;
  if (too_deep) {
    parent = nullptr;
  }
  if (parent != nullptr) {
    parent->add_child(std::move(node));
  } else {
    roots.push_back(std::move(node));
  }
  add(added, parent);
  return !too_deep;
}

SceneObjectC* SceneTreeIndexC::find_by_name(std::string_view name) const {
  const auto found = by_name_.find(std::string(name));
  return found == by_name_.end() ? nullptr : found->second;
}

SceneObjectC* SceneTreeIndexC::find_by_id(std::int32_t id) const {
  const auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

int SceneTreeIndexC::depth(const SceneObjectC* node) const {
  const auto found = placements_.find(node);
  return found == placements_.end() ? 0 : found->second.depth;
}

std::vector<std::size_t> SceneTreeIndexC::path(const SceneObjectC* node) const {
  std::vector<std::size_t> indexes;
  while (node != nullptr) {
    const auto found = placements_.find(node);
    if (found == placements_.end()) {
      break;
    }
    // Positions are collected from the node upwards, so they must be reversed before paths can be
    // compared from the root.
    indexes.push_back(found->second.index);
    node = found->second.parent;
  }
  std::reverse(indexes.begin(), indexes.end());
  return indexes;
}

bool SceneTreeIndexC::precedes(const SceneObjectC* a, const SceneObjectC* b) const {
  // Pre-order is the lexicographic order of the child-index paths from the roots, an
  // ancestor (a prefix) coming first.
  const std::vector<std::size_t> pa = path(a);
  const std::vector<std::size_t> pb = path(b);
  return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}
