/*
 * Keeps a record of the items a dumper has put into a shared tree, so that it can refresh and
 * delete those and no others. Insertion goes through AddItem, which files the handle in an ordered
 * list and in a map from handle to list position; the value and colour setters look the handle up
 * there before they touch the control. An attached dumper still uses its control in the
 * destructor, so the control must outlive it or Clear must run first.
 */
#include "mainprog/views/tree/syntax_tree.h"

#include <fmt/format.h>

#include <string>

// Builds nothing yet: Build is pure virtual and out of reach of a base constructor, so the caller
// runs it afterwards.
SyntaxTree::SyntaxTree(HeaderTreeTarget* control) : control_(control) {}
SyntaxTree::SyntaxTree() = default;

SyntaxTree::~SyntaxTree() { DeleteAll(); }

void SyntaxTree::Attach(HeaderTreeTarget* control, TreeHandle parent, int index) {
  SetControl(control);
  Build(parent, index);
}

void SyntaxTree::Clear() {
  DeleteAll();
  // DeleteAll has to come first, since it needs control_ to reach the tree.
  openBlock_ = closing_ = kTreeRoot;
  control_ = nullptr;
}

void SyntaxTree::DeleteAll() {
  if (control_)
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) control_->DeleteNodeItem(*it);
  items_.clear();
  positions_.clear();
}

TreeHandle SyntaxTree::AddItem(TreeHandle& slot, std::string_view text, TreeHandle parent, bool structural) {
  if (!control_) return slot;
  const TreeHandle item = control_->InsertNodeItem(text, parent, structural);
  slot = item;
  // A refused insertion leaves kTreeRoot in the slot and is not recorded, so later setters ignore
  // that slot.
  if (item != kTreeRoot) positions_[item] = items_.insert(items_.end(), item);
  return item;
}

TreeHandle SyntaxTree::AddChild(TreeHandle& slot, std::string_view name, TreeHandle parentItem, bool structural) {
  return AddItem(slot, name, parentItem, structural);
}

TreeHandle SyntaxTree::OpenBlock(std::string_view name, TreeHandle parent, int index) {
  if (!control_) return kTreeRoot;
  std::string text = index == -1 ? std::string() : fmt::format("[{:02d}]", index);
  text.append(name).append("() {");
  return AddItem(openBlock_, text, parent, true);
}

// Call it after the block's other lines: the brace is appended as the last child at that moment.
TreeHandle SyntaxTree::CloseBlock() { return AddItem(closing_, "}", openBlock_, true); }

TreeHandle SyntaxTree::AddCloseBrace(TreeHandle& slot, TreeHandle parentItem, bool present) {
  const TreeHandle item = AddItem(slot, "}", parentItem, true);
  SetLineColour(item, present);
  return item;
}

void SyntaxTree::Remove(TreeHandle item) {
  const auto it = positions_.find(item);
  if (it == positions_.end()) return;
  if (control_) control_->DeleteNodeItem(item);
  items_.erase(it->second);
  positions_.erase(it);
}

void SyntaxTree::SetValue(TreeHandle item, std::string_view text, bool present) {
  if (!control_ || !Holds(item)) return;
  if (present)
    control_->SetValue(item, text, control_->PresentColour());
  else
    control_->SetValue(item, "na", control_->AbsentColour());
}

void SyntaxTree::SetInt(TreeHandle item, int value, bool present) {
  SetValue(item, present ? fmt::format("{}", value) : std::string(), present);
}

void SyntaxTree::SetIntPair(TreeHandle item, int value, int derived, bool present) {
  SetValue(item, present ? fmt::format("{} ({})", value, derived) : std::string(), present);
}

void SyntaxTree::SetBool(TreeHandle item, int value, bool present) {
  // Any nonzero value counts as true, so 2 shows "1 (true)".
  SetValue(item, value ? "1 (true)" : "0 (false)", present);
}

void SyntaxTree::SetValueName(TreeHandle item, int value, std::string_view name, bool present) {
  SetValue(item, present ? fmt::format("{} ({})", value, name) : std::string(), present);
}

void SyntaxTree::SetString(TreeHandle item, std::string_view text, bool present) { SetValue(item, text, present); }

void SyntaxTree::SetLineColour(TreeHandle item, bool present) {
  if (!control_ || !Holds(item)) return;
  control_->SetColour(item, present ? control_->PresentColour() : control_->AbsentColour());
}
