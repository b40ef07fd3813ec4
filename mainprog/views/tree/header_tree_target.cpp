/*
 * Keeps a tree of named, coloured values in a map from handle to item, with the order of the lines
 * in child lists. Dumpers insert, change and delete by handle, and Snapshot flattens the state
 * into rows for a reader. Each real change raises a counter that goes out with the snapshot, so
 * two snapshots of one tree with equal counts have the same content.
 */
#include "mainprog/views/tree/header_tree_target.h"

#include <algorithm>

HeaderTreeTarget::HeaderTreeTarget(COLORREF presentColour, COLORREF absentColour)
    : presentColour_(presentColour), absentColour_(absentColour) {}

std::vector<TreeHandle>& HeaderTreeTarget::ChildrenOf(TreeHandle parent) {
  return parent == kTreeRoot ? roots_ : items_.at(parent).children;
}

TreeHandle HeaderTreeTarget::InsertNodeItem(std::string_view name, TreeHandle parent, bool structural) {
  // An unknown parent adds nothing and returns kTreeRoot, so the item never hangs loose.
  if (parent != kTreeRoot && !items_.count(parent)) return kTreeRoot;
  // The counter is not set back by deletions, so an old handle does not come to mean a new item.
  const TreeHandle handle = ++lastHandle_;
  TreeItem& item = items_[handle];
  item.name = name;
  item.structural = structural;
  item.colour = presentColour_;
  item.parent = parent;
  ChildrenOf(parent).push_back(handle);
  ++changes_;
  return handle;
}

void HeaderTreeTarget::DeleteNodeItem(TreeHandle handle) {
  const auto it = items_.find(handle);
  if (it == items_.end()) return;
  // Dumpers delete their items last inserted first, so the item is usually
  // its parent's last child: search from the back.
  std::vector<TreeHandle>& siblings = ChildrenOf(it->second.parent);
  // base() of a reverse iterator points one past the element found, hence the - 1. This unlinking
  // comes first, while the item and its parent handle still exist.
  siblings.erase(std::find(siblings.rbegin(), siblings.rend(), handle).base() - 1);
  std::vector<TreeHandle> doomed{handle};
  while (!doomed.empty()) {
    const TreeHandle h = doomed.back();
    doomed.pop_back();
    auto node = items_.find(h);
    // The child handles are copied before the node goes, since its child list is erased with it.
    doomed.insert(doomed.end(), node->second.children.begin(), node->second.children.end());
    items_.erase(node);
  }
  ++changes_;
}

void HeaderTreeTarget::DeleteAllItems() {
  if (items_.empty()) return;
  items_.clear();
  roots_.clear();
  ++changes_;
}

void HeaderTreeTarget::SetValue(TreeHandle handle, std::string_view value, COLORREF colour) {
  const auto it = items_.find(handle);
  if (it == items_.end()) return;
  // Writing the same text and colour again leaves the counter alone, so a refresh without news
  // does not look like a change.
  if (it->second.value == value && it->second.colour == colour) return;
  it->second.value = value;
  it->second.colour = colour;
  ++changes_;
}

void HeaderTreeTarget::SetColour(TreeHandle handle, COLORREF colour) {
  const auto it = items_.find(handle);
  if (it == items_.end() || it->second.colour == colour) return;
  it->second.colour = colour;
  ++changes_;
}

const TreeItem* HeaderTreeTarget::Find(TreeHandle handle) const {
  const auto it = items_.find(handle);
  return it == items_.end() ? nullptr : &it->second;
}

TreeSnapshotPtr HeaderTreeTarget::Snapshot() const {
  auto snapshot = std::make_shared<TreeSnapshot>();
  snapshot->changeCount = changes_;
  snapshot->rows.reserve(items_.size());
  // Depth first without recursion: a stack of (sibling list, next index).
  struct Level {
    const std::vector<TreeHandle>* siblings;
    size_t next;
  };
  // The stack depth gives the row's depth: root lines are read with one level on the stack, which
  // gives 0.
  std::vector<Level> stack{{&roots_, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.siblings->size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before a child level is pushed, because the push may move the stack's
    // storage and leave level dangling.
    const TreeHandle handle = (*level.siblings)[level.next++];
    const TreeItem& item = items_.at(handle);
    snapshot->rows.push_back(TreeRow{handle, item.parent, static_cast<int>(stack.size()) - 1, item.name, item.value,
                                     item.structural, item.colour});
    if (!item.children.empty()) stack.push_back({&item.children, 0});
  }
  return snapshot;
}
