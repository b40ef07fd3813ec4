#pragma once
// Test-only writer of the CABAC syntax elements of the macroblock layer:
// each element's bin string and the context of each bin written out from
// the standard's binarization and context tables, with the neighbour-
// dependent ctxIdxInc given by the test, so the reader's own derivations
// are checked against them.

#include <cstdint>
#include <vector>

#include "outside/h264walk/tests/cabac_test_encoder.h"

namespace h264walk_test {

class CabacSyntaxWriter {
 public:
  explicit CabacSyntaxWriter(CabacTestEncoder& enc) : enc_(enc) {}

  // mb_type in the slice type's numbering; inc is bin 0's ctxIdxInc (the
  // SI prefix's for SI slices, whose I suffix takes suffixInc). I_PCM
  // flushes the coder: follow it with CabacTestEncoder::Pcm.
  void MbTypeI(int value, int inc);
  void MbTypeSI(int value, int inc, int suffixInc);
  void MbTypeP(int value);
  void MbTypeB(int value, int inc);
  void SubMbTypeP(int value);
  void SubMbTypeB(int value);
  void RefIdx(int value, int inc);
  void Mvd(int value, int comp, int inc);
  void MbQpDelta(int value, int inc);
  void IntraChromaPredMode(int value, int inc);
  void RemIntraPredMode(int value);
  // coded_block_pattern: incs of the four luma bins and of the two chroma
  // bins (the chroma part is written when chromaIncs is not null).
  void CodedBlockPattern(int value, const int lumaIncs[4], const int* chromaIncs);
  // residual_block_cabac of the coefficients coeffs[start..end]; the block
  // contexts are those of ctxBlockCat cat; cbfInc < 0: no coded_block_flag.
  void Residual(const std::vector<int>& coeffs, int start, int end, int cat, bool field, int cbfInc,
                int numC8x8);

 private:
  // A bin string with each bin's ctxIdx; -1 stands for the terminate bin.
  void Bins(const std::vector<int>& bins, const std::vector<int>& ctx);
  void IntraSuffix(int value, int offset, int inc, bool prefixTable);
  void ExpGolomb(uint32_t value, int k);

  CabacTestEncoder& enc_;
};

}  // namespace h264walk_test
