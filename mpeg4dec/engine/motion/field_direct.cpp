// Field direct mode of interlaced B macroblocks whose co-located macroblock
// was field predicted: each field's vectors are scaled from the co-located
// field vector by distances counted in fields, which depend on the field
// order and on the fields the co-located macroblock predicted from.
#include <algorithm>

#include "mpeg4dec/engine/vop/vop_decoder.h"
#include "spl/mpeg4/mpeg4_field_b_vops.h"

namespace mpeg4dec {

namespace {

// Indexed by 4 * top_field_first + 2 * (co-located top selector) + (bottom selector).
constexpr int32_t kTopFieldAdjust[8] = {0, 0, 1, 1, 0, 0, -1, -1};
constexpr int32_t kBottomFieldAdjust[8] = {-1, 0, -1, 0, 1, 0, 1, 0};

// As for frame direct: broken times must not scale a vector out of range.
constexpr int64_t kDirectVectorLimit = 1 << 16;
int32_t Limited(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kDirectVectorLimit, kDirectVectorLimit)); }

}  // namespace

int64_t FramesBetween(int64_t from, int64_t to, int64_t framePeriod) {
  return SPL_MPEG4::FramesBetween(from, to, framePeriod);
}

FieldDirectDistances FieldDirectAdjust(bool topFieldFirst, int32_t colocatedTopRef, int32_t colocatedBottomRef,
                                       int64_t trb, int64_t trd) {
  const size_t idx = static_cast<size_t>(4 * topFieldFirst + 2 * (colocatedTopRef & 1) + (colocatedBottomRef & 1));
  return {2 * trb + kTopFieldAdjust[idx], 2 * trd + kTopFieldAdjust[idx], 2 * trb + kBottomFieldAdjust[idx],
          2 * trd + kBottomFieldAdjust[idx]};
}

void VopDecoder::DeriveFieldDirectVectors(BMacroblock& b, const MotionVector& delta, size_t colocated) {
  const MacroblockMode& c = modes_[colocated];
  const MbVectorSet& cv = vectors_[colocated];
  const int32_t tr = c.forwardTopFieldRef & 1, br = c.forwardBottomFieldRef & 1;
  // Counted in frames: a frame of 1001 ticks (29.97 or 23.976 pictures a
  // second) is one frame as much as a frame of one tick.
  // FFmpeg's period (its first B-VOP's distance) where the layer has one, so
  // that pictures are FFmpeg's.
  const int64_t fieldPeriod = h_->fieldBVops.Period();
  const int64_t period = fieldPeriod > 0 ? fieldPeriod : h_->framePeriod.Ticks(h_->layer);
  // Distances that are not positive come only from damaged times: the
  // vectors they scale stay limited and a zero divisor counts as one, and
  // the picture is decoded all the same.
  const FieldDirectDistances d =
      FieldDirectAdjust(h_->vop.top_field_first != 0, tr, br, FramesBetween(pastTime_, currentTime_, period),
                        FramesBetween(pastTime_, futureTime_, period));
  auto scale = [&](const MotionVector& v, int64_t trb, int64_t trd, MotionVector& forward, MotionVector& backward) {
    trd = trd == 0 ? 1 : trd;
    auto f = [&](int32_t c, int32_t dd) { return Limited(c * trb / trd + dd); };
    auto bw = [&](int32_t c, int32_t dd, int32_t fv) {
      return dd != 0 ? Limited(int64_t{fv} - c) : Limited(c * (trb - trd) / trd);
    };
    const int32_t vy = v.y / 2;
    forward = {f(v.x, delta.x), f(vy, delta.y)};
    backward = {bw(v.x, delta.x, forward.x), bw(vy, delta.y, forward.y)};
    forward.y *= 2;
    backward.y *= 2;
  };
  b.fourMv = false;
  MotionVector top[2], bottom[2];
  scale(cv[kTopFieldVector + static_cast<size_t>(tr)], d.trbTop, d.trdTop, top[0], top[1]);
  scale(cv[kBottomFieldVector + static_cast<size_t>(br)], d.trbBottom, d.trdBottom, bottom[0], bottom[1]);
  b.forward.fill(FieldAverageMv(top[0], bottom[0]));
  b.backward.fill(FieldAverageMv(top[1], bottom[1]));
  // Forward from the fields the co-located macroblock used, backward each
  // field from the same field of the future reference.
  b.forward[kTopFieldVector + static_cast<size_t>(tr)] = top[0];
  b.forward[kBottomFieldVector + static_cast<size_t>(br)] = bottom[0];
  b.backward[kTopFieldVector] = top[1];
  b.backward[kBottomFieldVector + 1] = bottom[1];
  bMode_.fieldPrediction = 1;
  bMode_.forwardTopFieldRef = tr;
  bMode_.forwardBottomFieldRef = br;
  bMode_.backwardTopFieldRef = 0;
  bMode_.backwardBottomFieldRef = 1;
}

}  // namespace mpeg4dec
