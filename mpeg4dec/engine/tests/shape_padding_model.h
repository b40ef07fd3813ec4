#pragma once
// A plain model of shape padding, written from the rules alone and with
// nothing of the engine's code, for the tests that check padded planes.

#include <cstdint>
#include <vector>

namespace mpeg4dec_test {

// A plane with its own mask (non-zero opaque), padded as a whole after the
// fact in blocks of bw x bh: boundary blocks by searching the nearest
// opaque samples, then transparent blocks from the first non-transparent
// neighbour of left, above, right and below, else grey.
struct ModelPlane {
  int width = 0, height = 0;
  std::vector<uint8_t> samples, mask;
  uint8_t& At(int x, int y) { return samples[y * width + x]; }
  bool Opaque(int x, int y) const { return mask[y * width + x] != 0; }
};

void ModelPadPlane(ModelPlane& p, int bw, int bh, uint8_t grey);
// The same for an interlaced plane: each field on its own, its blocks
// bw x bh / 2 of the field's rows.
void ModelPadPlaneFields(ModelPlane& p, int bw, int bh, uint8_t grey);

// The chroma mask of a luma mask (255 opaque): progressive, or field-wise.
std::vector<uint8_t> ModelChromaMask(const std::vector<uint8_t>& luma, int width, int height, bool fields);

}  // namespace mpeg4dec_test
