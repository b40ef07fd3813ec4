#pragma once
// Splits an MPEG-1/MPEG-2 elementary stream into its coded pictures with
// the walk parameters of each, for the walker's tests and bench.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "outside/ostrevin/mpeg2_walker.h"

namespace ostrevin_test {

struct CodedPicture {
  ostrevin::Mpeg2WalkParams params;
  bool q_scale_type = false;
  int gop = 0;  // GOP headers met before the picture
  int temporal_reference = 0;
  size_t begin = 0, end = 0;  // the bytes from the first slice start code to the next non-slice one
};

std::vector<CodedPicture> SplitCodedPictures(const std::vector<uint8_t>& stream);

// The bit offsets, inside the bytes after its start code, where each slice
// of a picture starts and ends (the next start code).
struct SliceSpan {
  size_t begin = 0;  // offset of the byte after the slice start code
  size_t end = 0;
};
std::vector<SliceSpan> SlicesOf(const std::vector<uint8_t>& stream, const CodedPicture& picture);

}  // namespace ostrevin_test
