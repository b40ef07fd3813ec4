#pragma once
// HeaderTreeTarget: the two-column tree a codec view's header dumpers write
// into (element name and value, a bold flag for construct lines, a colour per
// line). It lives on the view's side and is used by one thread at a time,
// under the view's lock; the user interface only ever sees its snapshots.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mainprog/views/tree/tree_snapshot.h"
#include "platform/gui/colorref.h"

struct TreeItem {
  std::string name;
  std::string value;  // empty after insertion
  bool structural = false;
  COLORREF colour = 0;  // the present colour after insertion
  TreeHandle parent = kTreeRoot;
  std::vector<TreeHandle> children;  // in insertion order
};

class HeaderTreeTarget {
 public:
  // `presentColour` and `absentColour`: the window-text and grey-text colours
  // of the palette the tree is shown with.
  HeaderTreeTarget(COLORREF presentColour, COLORREF absentColour);

  HeaderTreeTarget(const HeaderTreeTarget&) = delete;
  HeaderTreeTarget& operator=(const HeaderTreeTarget&) = delete;

  COLORREF PresentColour() const { return presentColour_; }
  COLORREF AbsentColour() const { return absentColour_; }

  // A new last child of `parent` (kTreeRoot for the root level) with an empty
  // value in the present colour. An unknown or deleted parent inserts nothing
  // and answers kTreeRoot.
  TreeHandle InsertNodeItem(std::string_view name, TreeHandle parent, bool structural);
  // Removes the item and everything below it; an unknown or deleted handle
  // (kTreeRoot included) changes nothing.
  void DeleteNodeItem(TreeHandle item);
  // Removes every item; handles given out so far stay unused.
  void DeleteAllItems();

  // Value and colour of an item; unknown handles are ignored.
  void SetValue(TreeHandle item, std::string_view value, COLORREF colour);
  void SetColour(TreeHandle item, COLORREF colour);

  const TreeItem* Find(TreeHandle item) const;
  const std::vector<TreeHandle>& RootItems() const { return roots_; }
  size_t Size() const { return items_.size(); }
  // Counts every change of names, values, colours and structure.
  uint64_t ChangeCount() const { return changes_; }

  // The whole tree as rows, depth first.
  TreeSnapshotPtr Snapshot() const;

 private:
  std::vector<TreeHandle>& ChildrenOf(TreeHandle parent);

  COLORREF presentColour_;
  COLORREF absentColour_;
  std::unordered_map<TreeHandle, TreeItem> items_;
  std::vector<TreeHandle> roots_;
  TreeHandle lastHandle_ = kTreeRoot;
  uint64_t changes_ = 0;
};
