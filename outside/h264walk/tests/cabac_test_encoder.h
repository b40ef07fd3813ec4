#pragma once
// Test-only CABAC encoder: the arithmetic coder of the standard's encoding
// process (the mirror of the walker's engine) over a BitWriter, with the
// same context initialisation, so tests can write slice data bin by bin and
// check that the reader gets every bin and every element back.

#include <cstdint>
#include <vector>

#include "outside/h264walk/h264walk_cabac_engine.h"
#include "tests/support/bit_writer.h"

namespace h264walk_test {

class CabacTestEncoder {
 public:
  // intra: contexts of I and SI slices; else of cabacInitIdc.
  CabacTestEncoder(bool intra, int cabacInitIdc, int sliceQp);

  void Decision(int ctxIdx, int bin);
  void Bypass(int bin);
  // A 1 flushes the coder: end_of_slice_flag or the I_PCM bin of mb_type.
  void Terminate(int bin);
  // After Terminate(1) for I_PCM: pcm_alignment_zero_bits, the sample
  // bytes, and the coder started afresh (the contexts are kept).
  void Pcm(const std::vector<uint8_t>& samples);
  // end_of_slice_flag = 1 and the alignment zeros: the slice data's bytes.
  std::vector<uint8_t> Finish();

  h264walk::CabacState State(int ctxIdx) const { return states_[ctxIdx]; }

 private:
  void Start();
  void Renormalise();
  void PutBit(int bit);

  test_support::BitWriter w_;
  h264walk::CabacState states_[h264walk::kCabacContextCount];
  uint32_t low_ = 0;
  uint32_t range_ = 510;
  bool firstBit_ = true;
  int outstanding_ = 0;
};

}  // namespace h264walk_test
