/*
 * Grows or shrinks a run of tree lines at its end, so the lines in front keep their handles. A
 * handle equal to kTreeRoot means that there is no closing line.
 */
#include "mainprog/views/tree/dynamic_lines.h"

void DynamicLines::Resize(SyntaxTree& tree, TreeHandle parent, int count,
                          const std::function<std::string(int)>& nameOf) {
  if (!tree.IsAttached()) return;
  if (count < 0) count = 0;
  // Without a closing line only a changed parent is noticed here, so Reset is needed after the
  // tree was cleared.
  if (parent != parent_ || (closing_ != kTreeRoot && !tree.Holds(closing_))) {
    // A new parent, or the old lines are gone: start again.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) tree.Remove(*it);
    tree.Remove(closing_);
    entries_.clear();
    closing_ = kTreeRoot;
    parent_ = parent;
  }
  const size_t wanted = static_cast<size_t>(count);
  // An unchanged count is not enough: a first call with 0 entries must still add the closing line.
  if (wanted == entries_.size() && (closingText_.empty() || closing_ != kTreeRoot)) return;
  while (entries_.size() > wanted) {
    tree.Remove(entries_.back());
    entries_.pop_back();
  }
  if (entries_.size() < wanted) {
    // New entries go after the old ones; the closing line moves behind them.
    tree.Remove(closing_);
    closing_ = kTreeRoot;
    while (entries_.size() < wanted) {
      TreeHandle item = kTreeRoot;
      // The size before the insertion is the new entry's index, so names continue where the old
      // ones end.
      tree.AddChild(item, nameOf(static_cast<int>(entries_.size())), parent, false);
      entries_.push_back(item);
    }
  }
  if (!closingText_.empty() && closing_ == kTreeRoot) tree.AddChild(closing_, closingText_, parent, true);
}

void DynamicLines::Reset() {
  entries_.clear();
  closing_ = kTreeRoot;
  parent_ = kTreeRoot;
}
