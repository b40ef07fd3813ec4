#pragma once
// Constants of the fast IDCT family, shared by its plain emulation and its
// SSE2 member.

#include <cstdint>

namespace mpeg4dec::fast_idct {

// Per-row coefficient sets C4, C2, C6, C1, C3, C5, C7: the cosines scaled
// for the row's place, so the column pass needs no further scaling.
inline constexpr int16_t kRowSets[4][7] = {
    {16384, 21407, 8867, 22725, 19266, 12873, 4520},
    {22725, 29692, 12299, 31521, 26722, 17855, 6270},
    {21407, 27969, 11585, 29692, 25172, 16819, 5906},
    {19266, 25172, 10426, 26722, 22654, 15137, 5315},
};
// Row r uses set kSetOfRow[r].
inline constexpr int kSetOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};
inline constexpr int kRowRounding = 2048;
inline constexpr int kRowShift = 12;

// Column pass: tangents of pi/16, pi/8, 3pi/16 (the last less one) and
// cos(pi/4) less one, in 16 fractional bits.
inline constexpr int16_t kTan1 = 13036, kTan2 = 27146, kTan3Minus1 = -21746, kCos4Minus1 = -19195;
inline constexpr int kColumnShift = 5;

}  // namespace mpeg4dec::fast_idct
