#pragma once
// Small MPEG-2 streams written bit by bit with the syntax no encoder at hand
// writes: a P field pair with field, 16x8 and dual-prime prediction, and P
// frame pictures of an interlaced sequence with field and dual-prime
// prediction. The expected walk of each is worked out in the walker's tests.

#include <cstdint>
#include <vector>

namespace ostrevin_test {

// Six intra blocks with their DC only (sizes 0) and the end of block.
inline constexpr const char* kIntraDcOnly420 = "100 10 100 10 100 10 100 10 00 10 00 10";

// A 48 x 64 interlaced sequence: an intra frame, then a P field pair whose
// fields are 3 x 2 macroblocks each: field prediction, a skip, dual prime;
// then 16x8 prediction, a skip, field prediction.
std::vector<uint8_t> FieldPairStream();

// A 48 x 32 interlaced sequence: an intra frame with concealment vectors,
// then a P frame with field, dual-prime and frame prediction and a skip.
std::vector<uint8_t> FramePicturesStream();

}  // namespace ostrevin_test
