#pragma once
// The form the six MPEG-2 header dumps share: a block whose lines are one
// table, walked by Build and Update; a dump with lines beyond the table
// (the quantiser matrices) adds them in BuildMore and fills them in
// UpdateMore.

#include <span>
#include <string_view>
#include <vector>

#include "mainprog/views/tree/syntax_lines.h"

template <class Record>
class Mpeg2HeaderDumper : public SyntaxTree {
 public:
  Mpeg2HeaderDumper(std::string_view name, std::span<const SyntaxLine<Record>> lines)
      : name_(name), lines_(lines), items_(lines.size()) {}

  void Build(TreeHandle parent, int index) override {
    if (OpenBlock(name_, parent, index) == kTreeRoot) return;
    BuildLines<Record>(*this, lines_, items_, OpenBlockItem());
    BuildMore();
    CloseBlock();
  }

  // Null records, and records while detached, are ignored.
  void Update(const Record* record) {
    if (!record || !IsAttached()) return;
    UpdateLines<Record>(*this, lines_, items_, *record);
    UpdateMore(*record);
    SetLineColour(ClosingItem(), true);
  }

 protected:
  virtual void BuildMore() {}
  virtual void UpdateMore(const Record&) {}
  TreeHandle Item(int line) const { return items_[static_cast<size_t>(line)]; }

 private:
  std::string_view name_;
  std::span<const SyntaxLine<Record>> lines_;
  std::vector<TreeHandle> items_;
};
