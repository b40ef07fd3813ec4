/*
 * Computes the padding of samples outside an object in a plain, slow way, as expected values for
 * tests. Blocks holding part of the object are padded first, from their own opaque samples; wholly
 * transparent blocks then copy the edge of a neighbour. Each step reads a snapshot taken before
 * it, so results never depend on the visiting order. Interlaced planes are split into two field
 * planes that go through the same code and are woven back.
 */
#include "mpeg4dec/engine/tests/shape_padding_model.h"

#include <algorithm>

namespace mpeg4dec_test {

namespace {

bool BlockHasOpaque(const ModelPlane& p, int x0, int y0, int bw, int bh) {
  for (int y = y0; y < y0 + bh; ++y)
    for (int x = x0; x < x0 + bw; ++x)
      if (p.Opaque(x, y)) return true;
  return false;
}

// The block must hold at least one opaque sample, which ModelPadPlane checks; otherwise the
// vertical step would find no row to copy from. Rows are filled first, each transparent sample
// from its nearest opaque neighbours left and right, then rows without any opaque sample from the
// nearest filled rows above and below.
void ModelPadBlock(ModelPlane& p, int x0, int y0, int bw, int bh) {
  const ModelPlane original = p;
  std::vector<bool> rowHasOpaque(bh, false);
  for (int y = 0; y < bh; ++y) {
    for (int x = 0; x < bw; ++x) {
      if (original.Opaque(x0 + x, y0 + y)) {
        rowHasOpaque[y] = true;
        continue;
      }
      int left = -1, right = -1;
      for (int l = x - 1; l >= 0 && left < 0; --l)
        if (original.Opaque(x0 + l, y0 + y)) left = l;
      for (int r = x + 1; r < bw && right < 0; ++r)
        if (original.Opaque(x0 + r, y0 + y)) right = r;
      // -1 marks a missing side and cannot clash with a sample, which is 0 to 255. Two sides are
      // averaged with halves rounded up: 100 and 103 give 102.
      const int lv = left >= 0 ? original.samples[(y0 + y) * p.width + x0 + left] : -1;
      const int rv = right >= 0 ? original.samples[(y0 + y) * p.width + x0 + right] : -1;
      if (lv >= 0 && rv >= 0) p.At(x0 + x, y0 + y) = static_cast<uint8_t>((lv + rv + 1) / 2);
      else if (lv >= 0) p.At(x0 + x, y0 + y) = static_cast<uint8_t>(lv);
      else if (rv >= 0) p.At(x0 + x, y0 + y) = static_cast<uint8_t>(rv);
    }
  }
  // The vertical step needs the rows as already filled, but not the rows it fills itself.
  const ModelPlane horizontal = p;
  for (int y = 0; y < bh; ++y) {
    if (rowHasOpaque[y]) continue;
    int above = -1, below = -1;
    for (int a = y - 1; a >= 0 && above < 0; --a)
      if (rowHasOpaque[a]) above = a;
    for (int b = y + 1; b < bh && below < 0; ++b)
      if (rowHasOpaque[b]) below = b;
    for (int x = 0; x < bw; ++x) {
      const int av = above >= 0 ? horizontal.samples[(y0 + above) * p.width + x0 + x] : -1;
      const int bv = below >= 0 ? horizontal.samples[(y0 + below) * p.width + x0 + x] : -1;
      p.At(x0 + x, y0 + y) = static_cast<uint8_t>(av >= 0 && bv >= 0 ? (av + bv + 1) / 2 : (av >= 0 ? av : bv));
    }
  }
}

}  // namespace

void ModelPadPlane(ModelPlane& p, int bw, int bh, uint8_t grey) {
  const int cols = p.width / bw, rows = p.height / bh;
  std::vector<bool> transparent(cols * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      transparent[r * cols + c] = !BlockHasOpaque(p, c * bw, r * bh, bw, bh);
      if (!transparent[r * cols + c]) ModelPadBlock(p, c * bw, r * bh, bw, bh);
    }
  // Transparent blocks read only from this copy and the flags are not updated, so padding reaches
  // just one block out; blocks further away become grey.
  const ModelPlane source = p;
  auto src = [&](int x, int y) { return source.samples[y * p.width + x]; };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!transparent[r * cols + c]) continue;
      const int x0 = c * bw, y0 = r * bh;
      for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
          uint8_t v = grey;
          // The first opaque-holding neighbour wins, in the order left, above, right, below. A
          // left or right neighbour repeats its nearest column across, an upper or lower one its
          // nearest row down.
          if (c > 0 && !transparent[r * cols + c - 1]) v = src(x0 - 1, y0 + y);
          else if (r > 0 && !transparent[(r - 1) * cols + c]) v = src(x0 + x, y0 - 1);
          else if (c + 1 < cols && !transparent[r * cols + c + 1]) v = src(x0 + bw, y0 + y);
          else if (r + 1 < rows && !transparent[(r + 1) * cols + c]) v = src(x0 + x, y0 + bh);
          p.At(x0 + x, y0 + y) = v;
        }
      }
    }
  }
}

// The chroma mask of a luma mask, computed here without the engine.
std::vector<uint8_t> ModelChromaMask(const std::vector<uint8_t>& luma, int width, int height, bool fields) {
  std::vector<uint8_t> chroma((width / 2) * (height / 2));
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      // Progressive: luma rows 2y and 2y + 1; fields: chroma row 2k + f from
      // luma rows 4k + f and 4k + f + 2.
      const int r0 = fields ? 4 * (y / 2) + y % 2 : 2 * y;
      // For chroma row 3 the luma rows are 6 and 7 in progressive mode, but 5 and 7 with fields.
      // Field mode needs a height that is a multiple of 4, or the last r1 falls below the plane.
      const int r1 = fields ? r0 + 2 : r0 + 1;
      const bool opaque = luma[r0 * width + 2 * x] || luma[r0 * width + 2 * x + 1] || luma[r1 * width + 2 * x] ||
                          luma[r1 * width + 2 * x + 1];
      chroma[y * (width / 2) + x] = opaque ? 255 : 0;
    }
  }
  return chroma;
}

// Interlaced: each field a plane of its own, padded in blocks of half the
// height.
void ModelPadPlaneFields(ModelPlane& p, int bw, int bh, uint8_t grey) {
  for (int f = 0; f < 2; ++f) {
    ModelPlane field{p.width, p.height / 2, {}, {}};
    for (int y = f; y < p.height; y += 2) {
      field.samples.insert(field.samples.end(), p.samples.begin() + y * p.width, p.samples.begin() + (y + 1) * p.width);
      field.mask.insert(field.mask.end(), p.mask.begin() + y * p.width, p.mask.begin() + (y + 1) * p.width);
    }
    // A block of 16 rows has 8 in each field, hence half the height.
    ModelPadPlane(field, bw, bh / 2, grey);
    // Only samples go back, as padding leaves the mask alone; row 3 of field 1 returns to plane
    // row 7.
    for (int y = 0; y < field.height; ++y)
      std::copy_n(field.samples.begin() + y * field.width, field.width, p.samples.begin() + (2 * y + f) * p.width);
  }
}

}  // namespace mpeg4dec_test
