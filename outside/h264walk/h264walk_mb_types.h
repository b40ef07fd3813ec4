#pragma once
// The meanings of mb_type (Tables 7-11, 7-13, 7-14) and sub_mb_type (Tables
// 7-17, 7-18): kind, partitions and which lists each partition predicts
// from.

#include <cstdint>

#include "outside/h264walk/h264walk_entropy.h"
#include "outside/h264walk/h264walk_mb_state.h"

namespace h264walk {

// Prediction of a partition: bit 0 list 0, bit 1 list 1; kDirect for direct.
inline constexpr uint8_t kPredL0 = 1, kPredL1 = 2, kPredBi = 3, kPredDirect = 4;

// Partition shapes as the record numbers them (partition_mode 0..3 and
// sub_partition_mode 0..3).
enum Shape : uint8_t { k16x16 = 0, k16x8 = 1, k8x16 = 2, k8x8 = 3 };
enum SubShape : uint8_t { kSub8x8 = 0, kSub8x4 = 1, kSub4x8 = 2, kSub4x4 = 3, kSubNone = 4 };

struct MbTypeInfo {
  MbKind kind = MbKind::kInter;
  uint8_t shape = k16x16;     // inter: Shape
  uint8_t pred[2] = {};       // inter 16x16/16x8/8x16: each partition's prediction
  bool ref0 = false;          // P_8x8ref0
  // I_16x16: Intra16x16PredMode, CodedBlockPatternChroma and Luma.
  uint8_t i16_mode = 0, i16_cbp_chroma = 0, i16_cbp_luma = 0;
};

// The meaning of mb_type as the slice kind numbers it; false for a value
// out of the table.
bool MbTypeOf(SliceKind slice, uint32_t mb_type, MbTypeInfo& info);

struct SubMbTypeInfo {
  uint8_t shape = kSub8x8;  // SubShape
  uint8_t parts = 1;        // NumSubMbPart
  uint8_t pred = kPredL0;   // kPredL0/L1/Bi or kPredDirect
};

// The meaning of sub_mb_type in a P (or SP) or B slice; false out of range.
bool SubMbTypeOf(bool bSlice, uint32_t sub_mb_type, SubMbTypeInfo& info);

}  // namespace h264walk
