#pragma once
// The scaling-list loop of a parameter set: under the loop line one present
// flag per list, then per list an "if (...present_flag[i])" line with the
// list's entries, then the loop's "}". Lists 0..7 are always there; lists
// 8..11 (8x8 lists of 4:4:4 streams) are added, before the "}", only while
// the stream is 4:4:4. Entry j is the list's j-th coded entry.

#include <array>
#include <string>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/tree/syntax_tree.h"

class ScalingListLines {
 public:
  // `flagName`: "seq_scaling_list_present_flag" or "pic_scaling_list_present_flag".
  explicit ScalingListLines(std::string flagName) : flagName_(std::move(flagName)) {}

  // Inserts the lines of lists 0..7 and the closing "}" under `loop`.
  void Build(SyntaxTree& tree, TreeHandle loop);

  struct Shown {
    bool block = false;         // the scaling matrix is present
    bool eightByEight = false;  // the 8x8 lists are in use
    bool fourFourFour = false;  // lists 8..11 exist
  };
  template <class Record>
  void Update(SyntaxTree& tree, const Record& record, Shown shown) {
    ShowExtraLists(tree, shown.fourFourFour);
    for (int i = 0; i < Lists(); ++i) {
      const bool flag = ScalingListPresent(record, i) != 0;
      tree.SetBool(lists_[i].flag, ScalingListPresent(record, i), shown.block);
      const bool entries = shown.block && flag && (i < 6 || shown.eightByEight);
      tree.SetLineColour(lists_[i].condition, shown.block && flag);
      for (int j = 0; j < lists_[i].size; ++j) tree.SetInt(lists_[i].entries[j], ScalingListEntry(record, i, j), entries);
    }
    tree.SetLineColour(closing_, shown.block);
  }

  // Lists shown now: 8, or 12 while the stream is 4:4:4.
  int Lists() const { return extraShown_ ? avc_records::kAvcScalingLists : avc_records::kAvcScalingListsFixed; }

 private:
  struct List {
    TreeHandle flag = kTreeRoot;
    TreeHandle condition = kTreeRoot;
    std::array<TreeHandle, 64> entries{};
    int size = 0;
  };

  void AddLists(SyntaxTree& tree, int first, int last);
  void ShowExtraLists(SyntaxTree& tree, bool shown);

  std::string flagName_;
  TreeHandle loop_ = kTreeRoot;
  TreeHandle closing_ = kTreeRoot;
  bool extraShown_ = false;
  std::array<List, avc_records::kAvcScalingLists> lists_{};
};
