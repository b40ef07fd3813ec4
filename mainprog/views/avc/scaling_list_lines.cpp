/*
 * Inserts and removes the lines of a scaling-list loop. Build lays down the fixed lists and the
 * closing brace; ShowExtraLists later adds or takes away the 4:4:4 lists, acting only when the
 * wanted state differs from the current one.
 */
#include "mainprog/views/avc/scaling_list_lines.h"

#include <fmt/format.h>

void ScalingListLines::Build(SyntaxTree& tree, TreeHandle loop) {
  loop_ = loop;
  extraShown_ = false;
  closing_ = kTreeRoot;
  lists_ = {};
  AddLists(tree, 0, avc_records::kAvcScalingListsFixed - 1);
  tree.AddChild(closing_, "}", loop_, true);
}

// Two passes, so that all flags of the range stand together ahead of the first condition line.
void ScalingListLines::AddLists(SyntaxTree& tree, int first, int last) {
  for (int i = first; i <= last; ++i)
    tree.AddChild(lists_[i].flag, fmt::format("{}[{}]", flagName_, i), loop_, false);
  for (int i = first; i <= last; ++i) {
    List& list = lists_[i];
    tree.AddChild(list.condition, fmt::format("if ({}[{}])", flagName_, i), loop_, true);
    // Lists 0 to 5 are 4x4 with 16 entries, the rest 8x8 with 64. The bracketed number is the
    // entry, not the list: list 6 runs from scaling_list_8x8[00] to [63].
    list.size = i < 6 ? 16 : 64;
    const char* name = i < 6 ? "scaling_list_4x4[{:02d}]" : "scaling_list_8x8[{:02d}]";
    for (int j = 0; j < list.size; ++j)
      tree.AddChild(list.entries[j], fmt::format(fmt::runtime(name), j), list.condition, false);
  }
}

void ScalingListLines::ShowExtraLists(SyntaxTree& tree, bool shown) {
  if (shown == extraShown_ || !tree.IsAttached() || loop_ == kTreeRoot) return;
  if (shown) {
    // The new lists go before the loop's "}", which stays last.
    tree.Remove(closing_);
    AddLists(tree, avc_records::kAvcScalingListsFixed, avc_records::kAvcScalingLists - 1);
    tree.AddChild(closing_, "}", loop_, true);
  } else {
    // Last list first and children before their condition line; clearing the List drops the dead
    // handles.
    for (int i = avc_records::kAvcScalingLists - 1; i >= avc_records::kAvcScalingListsFixed; --i) {
      List& list = lists_[i];
      for (int j = list.size - 1; j >= 0; --j) tree.Remove(list.entries[j]);
      tree.Remove(list.condition);
      tree.Remove(list.flag);
      list = List{};
    }
  }
  extraShown_ = shown;
}
