/*
 * Keeps the tree lines of one reordering loop in step with the slice being shown. Update first
 * drops everything if the loop line changed or the closing line is gone, then trims or appends
 * commands at the end, and last writes values and colours into all of them. Because the number of
 * items changes only at the tail, stepping between slices with equal counts inserts and removes
 * nothing.
 */
#include "mainprog/views/avc/reordering_lines.h"

#include <fmt/format.h>

#include <algorithm>

// Removes nothing from a tree, it only drops the handles. With closing_ at kTreeRoot the next
// Update inserts a closing line even for zero commands.
void ReorderingLines::Reset() {
  loop_ = closing_ = kTreeRoot;
  commands_.clear();
}

// Reverse of the insertion order, so each element goes before the branch line it hangs under.
void ReorderingLines::RemoveCommand(SyntaxTree& tree, const Command& c) {
  tree.Remove(c.longTermPicNum);
  tree.Remove(c.longTerm);
  tree.Remove(c.absDiff);
  tree.Remove(c.shortTerm);
  tree.Remove(c.idc);
}

void ReorderingLines::Update(SyntaxTree& tree, TreeHandle loop, const avc_records::AvcReorderingRecord& list,
                             int count, bool present) {
  if (!tree.IsAttached()) return;
  // Keeps the indices used below within the record's command limit.
  count = std::clamp(count, 0, avc_records::kAvcReorderingCommands);
  if (loop != loop_ || (closing_ != kTreeRoot && !tree.Holds(closing_))) {
    // A new loop line, or the old lines are gone: start again.
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) RemoveCommand(tree, *it);
    tree.Remove(closing_);
    commands_.clear();
    closing_ = kTreeRoot;
    loop_ = loop;
  }
  const size_t wanted = static_cast<size_t>(count);
  while (commands_.size() > wanted) {
    RemoveCommand(tree, commands_.back());
    commands_.pop_back();
  }
  if (commands_.size() < wanted || closing_ == kTreeRoot) {
    // New commands go after the old ones; the closing line moves behind them.
    tree.Remove(closing_);
    while (commands_.size() < wanted) {
      Command c;
      // The size grows with each push_back, so it is the new command's index: after two kept
      // commands the next line is [02].
      tree.AddChild(c.idc, fmt::format("reordering_of_pic_nums_idc[{:02d}]", commands_.size()), loop_, false);
      tree.AddChild(c.shortTerm, "if (reordering_of_pic_nums_idc == 0 || reordering_of_pic_nums_idc == 1)", loop_,
                    true);
      tree.AddChild(c.absDiff, "abs_diff_pic_num_minus1", c.shortTerm, false);
      tree.AddChild(c.longTerm, "else if (reordering_of_pic_nums_idc == 2)", loop_, true);
      tree.AddChild(c.longTermPicNum, "long_term_pic_num", c.longTerm, false);
      commands_.push_back(c);
    }
    closing_ = kTreeRoot;
    tree.AddChild(closing_, "} while (reordering_of_pic_nums_idc != 3)", loop_, true);
  }
  for (size_t k = 0; k < commands_.size(); ++k) {
    const Command& c = commands_[k];
    // An idc of 3 ends the loop and matches neither branch, so both branch lines and their
    // elements are shown as absent while the idc line itself stays present.
    const int idc = list.reordering_of_pic_nums_idc[k];
    const bool shortTerm = idc == 0 || idc == 1;
    tree.SetInt(c.idc, idc, true);
    tree.SetLineColour(c.shortTerm, shortTerm);
    tree.SetInt(c.absDiff, list.abs_diff_pic_num_minus1[k], shortTerm);
    tree.SetLineColour(c.longTerm, idc == 2);
    tree.SetInt(c.longTermPicNum, list.long_term_pic_num[k], idc == 2);
  }
  tree.SetLineColour(closing_, present);
}
