#pragma once
// motion_vectors(s) with the prediction of the vectors from the previous
// macroblock's (PMV reconstruction).

#include <cstdint>

#include "outside/ostrevin/mpeg2_walker_bits.h"
#include "outside/ostrevin/mpeg2_walker_vlc.h"

namespace ostrevin {

// How many vectors a motion type carries and in what form.
struct MotionSyntax {
  int vectorCount;   // 1 or 2
  bool fieldFormat;  // field vectors: vertical in field lines, with a field select
  bool dualPrime;    // one vector plus a small differential per component
};

// frame_motion_type (frame pictures) or field_motion_type (field pictures)
// 1..3.
inline MotionSyntax MotionSyntaxOf(bool framePicture, int motionType) {
  if (motionType == 3) return {1, true, true};
  if (framePicture) return motionType == 1 ? MotionSyntax{2, true, false} : MotionSyntax{1, false, false};
  return motionType == 2 ? MotionSyntax{2, true, false} : MotionSyntax{1, true, false};
}

class MotionVectorPredictor {
 public:
  // Every prediction back to zero: at slice starts, after intra macroblocks
  // without concealment vectors and after P macroblocks without motion.
  void Reset() {
    for (auto& r : pmv_)
      for (auto& s : r) s[0] = s[1] = 0;
  }

  // Reads the vectors of direction s (0 forward, 1 backward) with their field
  // selects and dual-prime differentials; writes vectors[r][t] (r: first or
  // second vector, t: horizontal or vertical) as reconstructed, field
  // vectors in field units. fCode is f_code[s][t]. False on a code no table
  // has or an f_code that allows no vectors.
  bool Read(Mpeg2SliceBits& bits, int s, const MotionSyntax& syntax, const int fCode[2], bool framePicture,
            int32_t vectors[2][2]);

 private:
  const Mpeg2Vlc<11>& motionCode_ = MotionCodeVlc();
  int pmv_[2][2][2] = {};  // [r][s][t]
};

}  // namespace ostrevin
