// Direct mode of B macroblocks: the forward and backward vectors scaled from
// the co-located macroblock of the future reference by the temporal
// distances, plus the coded delta.
#include <algorithm>

#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

// Broken times can scale a vector far past any picture; keeping the result
// inside this range keeps the position arithmetic of the kernels in range
// (they clamp positions to the reference area anyway).
constexpr int64_t kDirectVectorLimit = 1 << 16;

int32_t Limited(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kDirectVectorLimit, kDirectVectorLimit)); }

}  // namespace

void VopDecoder::DeriveDirectVectors(BMacroblock& b, const MotionVector& delta, size_t colocated) {
  const MacroblockMode& mode = modes_[colocated];
  // Field direct counts its distances in frames and decodes whatever times
  // the VOPs carry.
  if (interlaced_ && mode.fieldPrediction) {
    DeriveFieldDirectVectors(b, delta, colocated);
    return;
  }
  // TRD: from the past to the future reference; TRB: from the past
  // reference to this B-VOP.
  const int64_t trd = futureTime_ - pastTime_, trb = currentTime_ - pastTime_;
  if (trd == 0) {
    Fail();
    return;
  }
  // A transparent co-located macroblock decoded no vectors: like an intra
  // one it counts as the zero vector.
  const bool intra = mode.Intra() || (shapeVop_ && mode.shapeStatus == kShapeTransparent);
  b.fourMv = mode.fourMv && !intra;
  const MbVectorSet& colocatedVectors = vectors_[colocated];
  auto forward = [&](int32_t c, int32_t d) { return Limited(c * trb / trd + d); };
  auto backward = [&](int32_t c, int32_t d, int32_t f) {
    return d != 0 ? Limited(int64_t{f} - c) : Limited(c * (trb - trd) / trd);
  };
  for (size_t e = 0; e <= 4; ++e) {
    const MotionVector c = intra ? MotionVector{} : colocatedVectors[e];
    // A transparent block of a four-vector co-located macroblock has no
    // vector to scale.
    if (c == kNoVectorMarker) {
      Fail();
      return;
    }
    // Mostly the five co-located vectors are one: the same vector scales
    // the same way, without the divisions.
    if (e > 0 && c == (intra ? MotionVector{} : colocatedVectors[e - 1])) {
      b.forward[e] = b.forward[e - 1];
      b.backward[e] = b.backward[e - 1];
      continue;
    }
    MotionVector& f = b.forward[e];
    f = {forward(c.x, delta.x), forward(c.y, delta.y)};
    b.backward[e] = {backward(c.x, delta.x, f.x), backward(c.y, delta.y, f.y)};
  }
}

}  // namespace mpeg4dec
