/*
 * Maps the raw mb_type and sub_mb_type numbers to kind, shape and prediction lists. MbTypeOf picks
 * the numbering by slice kind, decodes the values that belong to that slice kind itself, and
 * passes the later ones, less their offset, to IntraType. SubMbTypeOf reads constant tables
 * instead. No state is kept between calls, and a number past the table's end returns false with
 * info untouched, so the result must be checked first.
 */
#include "outside/h264walk/h264walk_mb_types.h"

namespace h264walk {

namespace {

// Table 7-11 from mb_type 0 (I_NxN) to 25 (I_PCM).
MbTypeInfo IntraType(uint32_t t) {
  MbTypeInfo info;
  if (t == 0) {
    info.kind = MbKind::kINxN;
  } else if (t == 25) {
    info.kind = MbKind::kIPcm;
  } else {
    info.kind = MbKind::kI16x16;
    // t - 1 counts the prediction mode fastest, then chroma, then luma: t = 18 gives 17, so mode
    // 17 % 4 = 1, chroma 4 % 3 = 1 and luma 15.
    info.i16_mode = static_cast<uint8_t>((t - 1) % 4);
    info.i16_cbp_chroma = static_cast<uint8_t>(((t - 1) / 4) % 3);
    info.i16_cbp_luma = t >= 13 ? 15 : 0;
  }
  return info;
}

// Table 7-14, B_L0_L0_16x8 (4) to B_Bi_Bi_8x16 (21): the two partitions'
// predictions, one pair for each 16x8/8x16 couple.
constexpr uint8_t kBPairs[9][2] = {
    {kPredL0, kPredL0}, {kPredL1, kPredL1}, {kPredL0, kPredL1}, {kPredL1, kPredL0}, {kPredL0, kPredBi},
    {kPredL1, kPredBi}, {kPredBi, kPredL0}, {kPredBi, kPredL1}, {kPredBi, kPredBi},
};

}  // namespace

bool MbTypeOf(SliceKind slice, uint32_t t, MbTypeInfo& info) {
  switch (slice) {
    case SliceKind::kI:
      if (t > 25) return false;
      info = IntraType(t);
      return true;
    case SliceKind::kSI:
      if (t > 26) return false;
      if (t == 0) {
        info = MbTypeInfo{};
        info.kind = MbKind::kSI;
      } else {
        info = IntraType(t - 1);
      }
      return true;
    case SliceKind::kP:
    case SliceKind::kSP:
      if (t > 30) return false;
      if (t >= 5) {
        // Intra values start after the five P ones, which is why the limit is 5 + 25 = 30.
        info = IntraType(t - 5);
        return true;
      }
      info = MbTypeInfo{};
      info.shape = t == 0 ? k16x16 : t == 1 ? k16x8 : t == 2 ? k8x16 : k8x8;
      info.pred[0] = info.pred[1] = kPredL0;
      info.ref0 = t == 4;
      return true;
    case SliceKind::kB:
      if (t > 48) return false;
      if (t >= 23) {
        info = IntraType(t - 23);
        return true;
      }
      info = MbTypeInfo{};
      if (t == 0) {
        info.kind = MbKind::kDirect16x16;
        info.shape = k8x8;
        info.pred[0] = info.pred[1] = kPredDirect;
      } else if (t <= 3) {
        info.shape = k16x16;
        // Values 1 to 3 equal kPredL0, kPredL1 and kPredBi, so the number itself is the
        // prediction.
        info.pred[0] = info.pred[1] = static_cast<uint8_t>(t);
      } else if (t <= 21) {
        info.shape = (t % 2 == 0) ? k16x8 : k8x16;
        // An even t and the odd one after it share an entry: 8 and 9 both read entry 2, list 0
        // then list 1.
        info.pred[0] = kBPairs[(t - 4) / 2][0];
        info.pred[1] = kBPairs[(t - 4) / 2][1];
      } else {
        // pred stays 0 here, since each 8x8 block has a sub_mb_type of its own.
        info.shape = k8x8;
      }
      return true;
  }
  return false;
}

bool SubMbTypeOf(bool bSlice, uint32_t t, SubMbTypeInfo& info) {
  // Tables 7-17 and 7-18.
  static constexpr SubMbTypeInfo kP[4] = {
      {kSub8x8, 1, kPredL0}, {kSub8x4, 2, kPredL0}, {kSub4x8, 2, kPredL0}, {kSub4x4, 4, kPredL0}};
  static constexpr SubMbTypeInfo kB[13] = {
      {kSub8x8, 4, kPredDirect}, {kSub8x8, 1, kPredL0}, {kSub8x8, 1, kPredL1}, {kSub8x8, 1, kPredBi},
      {kSub8x4, 2, kPredL0},     {kSub4x8, 2, kPredL0}, {kSub8x4, 2, kPredL1}, {kSub4x8, 2, kPredL1},
      {kSub8x4, 2, kPredBi},     {kSub4x8, 2, kPredBi}, {kSub4x4, 4, kPredL0}, {kSub4x4, 4, kPredL1},
      {kSub4x4, 4, kPredBi}};
  if (bSlice) {
    if (t > 12) return false;
    info = kB[t];
  } else {
    if (t > 3) return false;
    info = kP[t];
  }
  return true;
}

}  // namespace h264walk
