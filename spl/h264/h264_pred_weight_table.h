#pragma once
// pred_weight_table() (7.3.3.2) of a slice header. Weights not sent take
// the values the standard infers (2^denominator, offset 0).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "spl/h264/h264_syntax.h"

namespace SPL_H264 {

struct H264PredWeightTable {
  static constexpr uint32_t kMaxRefs = 32;

  uint8_t luma_log2_weight_denom = 0;
  uint8_t chroma_log2_weight_denom = 0;
  // [list][reference index]
  int32_t luma_weight_flag[2][kMaxRefs] = {};
  int16_t luma_weight[2][kMaxRefs] = {};
  int16_t luma_offset[2][kMaxRefs] = {};
  int32_t chroma_weight_flag[2][kMaxRefs] = {};
  int16_t chroma_weight[2][kMaxRefs][2] = {};  // [.][.][Cb, Cr]
  int16_t chroma_offset[2][kMaxRefs][2] = {};

  // lists: 1 for P and SP slices, 2 for B slices.
  // Back to a fresh structure's zeros when at most the first used[l]
  // references of list l were set.
  void ClearUsed(const uint8_t used[2]) {
    static_assert(offsetof(H264PredWeightTable, chroma_offset) + sizeof(chroma_offset) == sizeof(H264PredWeightTable),
                  "the tables come last, chroma_offset the last of them");
    std::memset(static_cast<void*>(this), 0, offsetof(H264PredWeightTable, luma_weight_flag));
    for (int32_t l = 0; l < 2; ++l) {
      // Most slices carry no table: nothing to clear, not even a call. Most
      // tables weigh a few references: the first kFewRefs are cleared by a
      // few fixed stores, whether set or zero already.
      if (used[l] == 0) continue;
      if (used[l] <= kFewRefs) ClearFirst<kFewRefs>(l);
      else ClearFirst<kMaxRefs>(l);
    }
  }

  static constexpr uint32_t kFewRefs = 8;
  // Zeros in the first n references of list l.
  template <uint32_t n>
  void ClearFirst(int32_t l) {
    std::fill_n(luma_weight_flag[l], n, 0);
    std::fill_n(luma_weight[l], n, 0);
    std::fill_n(luma_offset[l], n, 0);
    std::fill_n(chroma_weight_flag[l], n, 0);
    std::fill_n(chroma_weight[l][0], 2 * n, 0);
    std::fill_n(chroma_offset[l][0], 2 * n, 0);
  }

  template <class IO>
  void Syntax(IO& io, int32_t lists, uint32_t chromaArrayType, const uint32_t numRefIdxActiveMinus1[2]) {
    static constexpr const char* kLumaFlag[2] = {"luma_weight_l0_flag", "luma_weight_l1_flag"};
    static constexpr const char* kLumaWeight[2] = {"luma_weight_l0", "luma_weight_l1"};
    static constexpr const char* kLumaOffset[2] = {"luma_offset_l0", "luma_offset_l1"};
    static constexpr const char* kChromaFlag[2] = {"chroma_weight_l0_flag", "chroma_weight_l1_flag"};
    static constexpr const char* kChromaWeight[2] = {"chroma_weight_l0", "chroma_weight_l1"};
    static constexpr const char* kChromaOffset[2] = {"chroma_offset_l0", "chroma_offset_l1"};
    io.UE(luma_log2_weight_denom, "luma_log2_weight_denom", 0, 7);
    if (chromaArrayType != 0) io.UE(chroma_log2_weight_denom, "chroma_log2_weight_denom", 0, 7);
    for (int32_t l = 0; l < lists && l < 2; ++l) {
      for (uint32_t r = 0; r <= numRefIdxActiveMinus1[l] && r < kMaxRefs && io.Ok(); ++r) {
        const auto i = static_cast<int32_t>(r);
        io.Flag(luma_weight_flag[l][r], {kLumaFlag[l], i});
        if (luma_weight_flag[l][r]) {
          io.SE(luma_weight[l][r], {kLumaWeight[l], i}, -128, 127);
          io.SE(luma_offset[l][r], {kLumaOffset[l], i}, -128, 127);
        } else {
          io.Infer(luma_weight[l][r], 1 << luma_log2_weight_denom);
          io.Infer(luma_offset[l][r], 0);
        }
        if (chromaArrayType == 0) continue;
        io.Flag(chroma_weight_flag[l][r], {kChromaFlag[l], i});
        for (int32_t j = 0; j < 2; ++j) {
          if (chroma_weight_flag[l][r]) {
            io.SE(chroma_weight[l][r][j], {kChromaWeight[l], i, j}, -128, 127);
            io.SE(chroma_offset[l][r][j], {kChromaOffset[l], i, j}, -128, 127);
          } else {
            io.Infer(chroma_weight[l][r][j], 1 << chroma_log2_weight_denom);
            io.Infer(chroma_offset[l][r][j], 0);
          }
        }
      }
    }
  }
};

}  // namespace SPL_H264
