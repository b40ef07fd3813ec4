#pragma once
// The commands of one reference picture list's reordering loop: per command
// its idc line and the two branch lines with their element, all under the
// "do {" line, and the "} while (...)" line kept last. Commands that remain
// from the previous slice keep their items.

#include <vector>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/tree/syntax_tree.h"

class ReorderingLines {
 public:
  // Forgets the items (after the dumper was built again).
  void Reset();
  // Shows the first `count` commands of `list` under `loop`; `present`
  // colours the closing line.
  void Update(SyntaxTree& tree, TreeHandle loop, const avc_records::AvcReorderingRecord& list, int count,
              bool present);

  int Count() const { return static_cast<int>(commands_.size()); }

 private:
  struct Command {
    TreeHandle idc = kTreeRoot;
    TreeHandle shortTerm = kTreeRoot;  // the idc 0 or 1 branch line
    TreeHandle absDiff = kTreeRoot;
    TreeHandle longTerm = kTreeRoot;  // the idc 2 branch line
    TreeHandle longTermPicNum = kTreeRoot;
  };
  void RemoveCommand(SyntaxTree& tree, const Command& command);

  TreeHandle loop_ = kTreeRoot;
  TreeHandle closing_ = kTreeRoot;
  std::vector<Command> commands_;
};
