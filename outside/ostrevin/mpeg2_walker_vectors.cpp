#include "outside/ostrevin/mpeg2_walker_vectors.h"

#include <cstdlib>

#include "outside/ostrevin/mpeg2_walker_vlc.h"

namespace ostrevin {
namespace {

// One component: motion_code, motion_residual, and the wrap into the range
// f_code allows. False on a code the table lacks.
bool ReadComponent(Mpeg2SliceBits& bits, const Mpeg2Vlc<11>& motionCode, int fCode, int prediction, int& vector) {
  const Mpeg2VlcEntry& e = motionCode.entries[bits.Peek(11)];
  if (!e.length) return false;
  bits.Skip(e.length);
  const int code = e.value;
  const int rSize = fCode - 1;
  int delta = code;
  if (rSize != 0 && code != 0) {
    const int residual = static_cast<int>(bits.Read(rSize));
    delta = ((std::abs(code) - 1) << rSize) + residual + 1;
    if (code < 0) delta = -delta;
  }
  const int f = 1 << rSize;
  vector = prediction + delta;
  if (vector < -16 * f) vector += 32 * f;
  if (vector > 16 * f - 1) vector -= 32 * f;
  return true;
}

// dmvector: 0, '10' +1, '11' -1; only its length matters here.
void SkipDualPrimeDifferential(Mpeg2SliceBits& bits) { bits.Skip(bits.Peek(1) ? 2 : 1); }

}  // namespace

MotionSyntax MotionSyntaxOf(bool framePicture, int motionType) {
  if (motionType == 3) return {1, true, true};
  if (framePicture) return motionType == 1 ? MotionSyntax{2, true, false} : MotionSyntax{1, false, false};
  return motionType == 2 ? MotionSyntax{2, true, false} : MotionSyntax{1, true, false};
}

bool MotionVectorPredictor::Read(Mpeg2SliceBits& bits, int s, const MotionSyntax& syntax, const int fCode[2],
                                 bool framePicture, int32_t vectors[2][2]) {
  if (fCode[0] < 1 || fCode[0] > 9 || fCode[1] < 1 || fCode[1] > 9) return false;
  for (int r = 0; r < syntax.vectorCount; ++r) {
    if (syntax.fieldFormat && !syntax.dualPrime) bits.Skip(1);  // motion_vertical_field_select
    for (int t = 0; t < 2; ++t) {
      // A field vector of a frame picture is predicted from, and stored back
      // into, the frame-unit prediction.
      const bool halve = syntax.fieldFormat && t == 1 && framePicture;
      int vector;
      if (!ReadComponent(bits, motionCode_, fCode[t], halve ? pmv_[r][s][t] >> 1 : pmv_[r][s][t], vector)) return false;
      if (syntax.dualPrime) SkipDualPrimeDifferential(bits);
      pmv_[r][s][t] = halve ? vector * 2 : vector;
      vectors[r][t] = vector;
    }
  }
  if (syntax.vectorCount == 1) {
    pmv_[1][s][0] = pmv_[0][s][0];
    pmv_[1][s][1] = pmv_[0][s][1];
  }
  return true;
}

}  // namespace ostrevin
