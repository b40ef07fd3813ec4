/*
 * Build inserts the rows of kLines between the opening line and the closing brace and stores their
 * handles in items_, index for index; Update walks the same table to refresh them from a header.
 * The entry lines are not in the table: Update resizes them to the header's count and then fills
 * in their values. Build has to run on an attached dumper before Update has lines to show.
 */
#pragma once
// A small dumper in the form every header dumper takes: its lines as one
// table walked by Build and Update, a block of lines shown only when a flag
// is set, and dynamic lines kept before their closing "}".

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "mainprog/views/names/syntax_value_names.h"
#include "mainprog/views/tree/dynamic_lines.h"
#include "mainprog/views/tree/syntax_lines.h"

struct SampleHeader {
  int level_idc = 0;
  int chroma_format_idc = 0;
  int bit_depth_minus8 = 0;
  int cropping_flag = 0;
  int crop_left = 0;
  int crop_right = 0;
  int num_entries = 0;
  std::array<int, 8> entry{};
};

class SampleDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override {
    if (OpenBlock("sample_header", parent, index) == kTreeRoot) return;
    // The explicit template argument lets the arrays convert to spans, which deduction would not
    // do.
    BuildLines<SampleHeader>(*this, kLines, items_, OpenBlockItem());
    CloseBlock();
    entries_.Reset();
  }

  void Update(const SampleHeader& header) {
    UpdateLines<SampleHeader>(*this, kLines, items_, header);
    // Keeps the index within entry: a num_entries of 12 gives 8 lines and -1 gives none, while the
    // num_entries line still shows the number as it is.
    const int count = std::clamp(header.num_entries, 0, static_cast<int>(header.entry.size()));
    entries_.Resize(*this, items_[kForEntries], count, [](int i) {
      char name[32];
      std::snprintf(name, sizeof name, "entry[%03d]", i);
      return std::string(name);
    });
    // Runs to the lines that exist, not to count: on a detached dumper there are none.
    for (int i = 0; i < entries_.Count(); ++i) SetInt(entries_.Entry(i), header.entry[static_cast<size_t>(i)], true);
    SetLineColour(entries_.Closing(), true);
    SetLineColour(ClosingItem(), true);
  }

  const DynamicLines& Entries() const { return entries_; }

 private:
  static bool Cropping(const SampleHeader& h) { return h.cropping_flag != 0; }

  // Positions in kLines, counted from 0; a row added or removed above either one means changing
  // these numbers too.
  static constexpr int kIfCropping = 4;
  static constexpr int kForEntries = 9;
  static constexpr SyntaxLine<SampleHeader> kLines[] = {
      {"level_idc", kElement, kInBlock, nullptr, &syntax_show::Int<&SampleHeader::level_idc>},
      {"chroma_format_idc", kElement, kInBlock, nullptr,
       &syntax_show::Named<&SampleHeader::chroma_format_idc, syntax_names::ChromaFormatNames>},
      {"bit_depth_minus8", kElement, kInBlock, nullptr, &syntax_show::IntPlus<&SampleHeader::bit_depth_minus8, 8>},
      {"cropping_flag", kElement, kInBlock, nullptr, &syntax_show::Bool<&SampleHeader::cropping_flag>},
      {"if (cropping_flag) {", kConstruct, kInBlock, &Cropping, nullptr},
      {"crop_left", kElement, kIfCropping, &Cropping, &syntax_show::Int<&SampleHeader::crop_left>},
      {"crop_right", kElement, kIfCropping, &Cropping, &syntax_show::Int<&SampleHeader::crop_right>},
      {"}", kConstruct, kIfCropping, &Cropping, nullptr},
      {"num_entries", kElement, kInBlock, nullptr, &syntax_show::Int<&SampleHeader::num_entries>},
      {"for (i = 0; i < num_entries; i++) {", kConstruct, kInBlock, nullptr, nullptr},
  };

  // Hides the private list of the same name in SyntaxTree, which separately records every inserted
  // item for deletion.
  std::array<TreeHandle, std::size(kLines)> items_{};
  DynamicLines entries_{"}"};
};
