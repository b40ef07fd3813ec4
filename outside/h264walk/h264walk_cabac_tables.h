#pragma once
// The tables of the CABAC arithmetic coder: the LPS sub-range per state and
// quantised range, and the state transitions after an MPS or an LPS, on
// states packed as pStateIdx * 2 + valMPS.

#include <array>
#include <cstddef>
#include <cstdint>

namespace h264walk {

// rangeTabLPS[pStateIdx][qCodIRangeIdx].
inline constexpr uint8_t kCabacRangeTabLps[64][4] = {
    {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205}, {116, 142, 169, 195},
    {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166}, {95, 116, 137, 158},  {90, 110, 130, 150},
    {85, 104, 123, 142},  {81, 99, 117, 135},   {77, 94, 111, 128},   {73, 89, 105, 122},   {69, 85, 100, 116},
    {66, 80, 95, 110},    {62, 76, 90, 104},    {59, 72, 86, 99},     {56, 69, 81, 94},     {53, 65, 77, 89},
    {51, 62, 73, 85},     {48, 59, 69, 80},     {46, 56, 66, 76},     {43, 53, 63, 72},     {41, 50, 59, 69},
    {39, 48, 56, 65},     {37, 45, 54, 62},     {35, 43, 51, 59},     {33, 41, 48, 56},     {32, 39, 46, 53},
    {30, 37, 43, 50},     {29, 35, 41, 48},     {27, 33, 39, 45},     {26, 31, 37, 43},     {24, 30, 35, 41},
    {23, 28, 33, 39},     {22, 27, 32, 37},     {21, 26, 30, 35},     {20, 24, 29, 33},     {19, 23, 27, 31},
    {18, 22, 26, 30},     {17, 21, 25, 28},     {16, 20, 23, 27},     {15, 19, 22, 25},     {14, 18, 21, 24},
    {14, 17, 20, 23},     {13, 16, 19, 22},     {12, 15, 18, 21},     {12, 14, 17, 20},     {11, 14, 16, 19},
    {11, 13, 15, 18},     {10, 12, 15, 17},     {10, 12, 14, 16},     {9, 11, 13, 15},      {9, 11, 12, 14},
    {8, 10, 12, 14},      {8, 9, 11, 13},       {7, 9, 11, 12},       {7, 9, 10, 12},       {7, 8, 10, 11},
    {6, 8, 9, 11},        {6, 7, 9, 10},        {6, 7, 8, 9},         {2, 2, 2, 2}};

// transIdxLPS[pStateIdx]; transIdxMPS is pStateIdx + 1 up to 62.
inline constexpr uint8_t kCabacTransIdxLps[64] = {
    0,  0,  1,  2,  2,  4,  4,  5,  6,  7,  8,  9,  9,  11, 11, 12, 13, 13, 15, 15, 16, 16,
    18, 18, 19, 19, 21, 21, 22, 22, 23, 24, 24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30,
    31, 32, 32, 33, 33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63};

// codIRange's place in the engine's 64-bit registers: bits 55..63.
inline constexpr int kCabacRangeShift = 55;

namespace cabac_detail {

constexpr std::array<uint8_t, 128> MakeNextMps() {
  std::array<uint8_t, 128> t{};
  for (int s = 0; s < 128; ++s) {
    const int p = s >> 1;
    const int next = p < 62 ? p + 1 : p;
    t[static_cast<size_t>(s)] = static_cast<uint8_t>(next * 2 + (s & 1));
  }
  return t;
}

constexpr std::array<uint8_t, 128> MakeNextLps() {
  std::array<uint8_t, 128> t{};
  for (int s = 0; s < 128; ++s) {
    const int p = s >> 1;
    // The most probable symbol swaps when the LPS comes at the even state.
    const int mps = p == 0 ? 1 - (s & 1) : (s & 1);
    t[static_cast<size_t>(s)] = static_cast<uint8_t>(kCabacTransIdxLps[p] * 2 + mps);
  }
  return t;
}

// What a decision looks up, by the packed state and the range's top bits
// (4 + qCodIRangeIdx at the engine's scale, see kCabacRangeShift): the
// LPS sub-range already at the range's scale, negated so that the MPS
// sub-range is one addition into a register of its own, and the shift
// that normalises it, and the next states. One object, so that one base
// address serves every look-up of a bin.
struct CabacDecisionTables {
  uint64_t negLps[4 * 128 + 4];  // at [4 * state + top], top 4..7: entries 0..3 unused
  uint8_t lpsShift[4 * 128 + 4];
  uint8_t nextMps[128];
  uint8_t nextLps[128];
};

constexpr CabacDecisionTables MakeDecisionTables() {
  CabacDecisionTables t{};
  for (int s = 0; s < 128; ++s)
    for (int q = 0; q < 4; ++q) {
      const int lps = kCabacRangeTabLps[s >> 1][q];
      int shift = 0;
      while ((lps << shift) < 256) ++shift;
      t.negLps[4 * s + 4 + q] = 0 - (static_cast<uint64_t>(lps) << kCabacRangeShift);
      t.lpsShift[4 * s + 4 + q] = static_cast<uint8_t>(shift);
    }
  const std::array<uint8_t, 128> mps = MakeNextMps(), lps = MakeNextLps();
  for (size_t s = 0; s < 128; ++s) {
    t.nextMps[s] = mps[s];
    t.nextLps[s] = lps[s];
  }
  return t;
}

}  // namespace cabac_detail

inline constexpr std::array<uint8_t, 128> kCabacNextStateMps = cabac_detail::MakeNextMps();
inline constexpr std::array<uint8_t, 128> kCabacNextStateLps = cabac_detail::MakeNextLps();
alignas(64) inline constexpr cabac_detail::CabacDecisionTables kCabacDecisionTables =
    cabac_detail::MakeDecisionTables();

// ctxIdxInc of significant_coeff_flag in 8x8 blocks by scanning position,
// frame coded ([0]) and field coded ([1]), and of
// last_significant_coeff_flag (both).
inline constexpr uint8_t kCabacSignificant8x8Inc[2][63] = {
    {0,  1,  2,  3,  4,  5,  5,  4,  4,  3,  3,  4,  4,  4,  5,  5,  4,  4,  4,  4,  3,
     3,  6,  7,  7,  7,  8,  9,  10, 9,  8,  7,  7,  6,  11, 12, 13, 11, 6,  7,  8,  9,
     14, 10, 9,  8,  6,  11, 12, 13, 11, 6,  9,  14, 10, 9,  11, 12, 13, 11, 14, 10, 12},
    {0,  1,  1,  2,  2,  3,  3,  4,  5,  6,  7,  7,  7,  8,  4,  5,  6,  9,  10, 10, 8,
     11, 12, 11, 9,  9,  10, 10, 8,  11, 12, 11, 9,  9,  10, 10, 8,  11, 12, 11, 9,  9,
     10, 10, 8,  13, 13, 9,  9,  10, 10, 8,  13, 13, 9,  9,  10, 10, 14, 14, 14, 14, 14}};
inline constexpr uint8_t kCabacLast8x8Inc[63] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8};

}  // namespace h264walk
