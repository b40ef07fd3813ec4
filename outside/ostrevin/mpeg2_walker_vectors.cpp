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

bool MotionVectorPredictor::Read(Mpeg2SliceBits& stream, int s, const MotionSyntax& syntax, const int fCode[2],
                                 bool framePicture, int32_t vectors[2][2]) {
  if (fCode[0] < 1 || fCode[0] > 9 || fCode[1] < 1 || fCode[1] > 9) return false;
  // A local copy stays in registers: the stores of the vectors could
  // otherwise alias the reader's fields.
  Mpeg2SliceBits bits = stream;
  for (int r = 0; r < syntax.vectorCount; ++r) {
    if (syntax.fieldFormat && !syntax.dualPrime) bits.Skip(1);  // motion_vertical_field_select
    for (int t = 0; t < 2; ++t) {
      // A field vector of a frame picture is predicted from, and stored back
      // into, the frame-unit prediction.
      const bool halve = syntax.fieldFormat && t == 1 && framePicture;
      int vector;
      if (!ReadComponent(bits, motionCode_, fCode[t], halve ? pmv_[r][s][t] >> 1 : pmv_[r][s][t], vector)) {
        stream = bits;
        return false;
      }
      if (syntax.dualPrime) SkipDualPrimeDifferential(bits);
      const int prediction = halve ? vector * 2 : vector;
      pmv_[r][s][t] = prediction;
      // A single vector predicts the second vector as well.
      if (syntax.vectorCount == 1) pmv_[1][s][t] = prediction;
      vectors[r][t] = vector;
    }
  }
  stream = bits;
  return true;
}

}  // namespace ostrevin
