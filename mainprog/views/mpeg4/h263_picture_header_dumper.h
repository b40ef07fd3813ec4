#pragma once
// H263PictureHeaderInfo() of the current short-header picture: PTYPE and,
// with PLUSPTYPE, its options, the custom picture format and clock.

#include <array>

#include "mainprog/views/tree/syntax_tree.h"
#include "mpeg4dec/engine/frame_info.h"

class H263PictureHeaderDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const mpeg4dec::ShortHeaderSummary* header);

 private:
  std::array<TreeHandle, 37> items_{};
};

// The picture clock in Hz: 1,800,000 / ((1000 + (code != 0)) × divisor),
// 0 for a divisor of 0.
int H263PictureClock(int32_t clockConversionCode, int32_t clockDivisor);
