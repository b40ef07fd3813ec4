/*
 * Evaluates each context's linear (m, n) model at the slice's QP and packs the result as its
 * starting state.
 */
#include "outside/h264walk/h264walk_cabac_engine.h"

#include <algorithm>

namespace h264walk {

void InitCabacStates(CabacState* states, bool intra, int cabacInitIdc, int sliceQp) {
  const CabacInitValue* values = intra ? CabacInitValuesI() : CabacInitValuesPB(cabacInitIdc);
  const int qp = std::clamp(sliceQp, 0, 51);
  for (int i = 0; i < kCabacContextCount; ++i) {
    const int pre = std::clamp(((values[i].m * qp) >> 4) + values[i].n, 1, 126);
    // The clamp keeps pStateIdx within 0..62: pre 1 packs to 124, 63 to 0, 64 to 1, 126 to 125.
    states[i] = static_cast<CabacState>(pre <= 63 ? (63 - pre) * 2 : (pre - 64) * 2 + 1);
  }
}

}  // namespace h264walk
