#pragma once
// Constants of the fixed-point forward DCT shared by its plain and SIMD
// versions. The column pass keeps 16-bit values (inputs shifted left by 3,
// the odd part by 4) and multiplies with PMULHW-style high halves; the row
// pass multiplies with 32-bit accumulation against a table per row group.

#include <cstdint>

namespace vqm_dct {

constexpr int16_t kTan1 = 13036;    // tan(π/16)·2¹⁶
constexpr int16_t kTan2 = 27146;    // tan(2π/16)·2¹⁶
constexpr int16_t kTan3m1 = -21746; // tan(3π/16)·2¹⁶ − 2¹⁶
constexpr int16_t kCos4 = 23170;    // cos(π/4)·2¹⁵
constexpr int kColumnShift = 3;
constexpr int32_t kRowRounding = 1 << 19;
constexpr int kRowShift = 16;   // after the multiply-adds
constexpr int kFinalShift = 4;  // after packing to 16 bits

// Row coefficients: [group][u][x], group 0 for rows 0 and 4, 1 for rows 1
// and 7, 2 for rows 2 and 6, 3 for rows 3 and 5. Each group folds in the
// scale the column pass left on its rows.
struct RowTable {
  alignas(16) int16_t c[4][8][8];
};
const RowTable& RowCoefficients();

constexpr int kRowGroup[8] = {0, 1, 2, 3, 0, 3, 2, 1};

}  // namespace vqm_dct
