/*
 * Writes binary alpha blocks into a bit stream and works out, alongside, the plane a decoder
 * should rebuild from them. WriteBabI and WriteBabP send a type word, then fill the block, code
 * its samples through WriteCae, or copy the previous shape moved by a vector. Each path ends in
 * Store, and later blocks take their borders, type contexts and vector predictions from what was
 * stored. Macroblocks therefore have to be written in raster order, after BeginVop and with
 * StartPacket called at each new packet.
 */
#include "mpeg4dec/engine/tests/shape_bab_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mpeg4dec/engine/tests/shape_cae_encoder.h"
#include "mpeg4dec/engine/tests/shape_encoder_tables.h"

namespace mpeg4dec_test {

using test_support::BitWriter;
namespace t = shape_tables;

namespace {

// Sends a code word spelled as text, one bit per character; an empty word sends nothing.
void Word(BitWriter& out, const char* word) {
  for (const char* p = word; *p; ++p) out.Bit(*p == '1');
}

// Rounds down for negative a too, with b positive. FloorDiv(-1, 2) is -((1 + 1) / 2) = -1, where
// plain division gives 0 and would miss the border row.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A square of samples with a border of `border` on every side.
struct Grid {
  int n, border;
  std::vector<uint8_t> s;
  // The samples start at 0, so whatever is not filled yet reads as transparent.
  Grid(int size, int b) : n(size), border(b), s(static_cast<size_t>((size + 2 * b) * (size + 2 * b))) {}
  // Takes indexes from -border to n + border - 1, with no range check.
  uint8_t& operator()(int r, int c) { return s[static_cast<size_t>((r + border) * (n + 2 * border) + c + border)]; }
};

// One offset list per context, horizontal scan; the transposed scan swaps
// each pair.
const int kIntraOffsets[10][2] = {{0, -1}, {0, -2}, {-1, 2}, {-1, 1}, {-1, 0},
                                  {-1, -1}, {-1, -2}, {-2, 1}, {-2, 0}, {-2, -1}};
const int kInterCurrent[4][2] = {{0, -1}, {-1, 1}, {-1, 0}, {-1, -1}};
// The motion block is complete before coding starts, so its context may look below and to the
// right; that is why its grid has a border of one sample.
const int kInterMotion[5][2] = {{1, 0}, {0, 1}, {0, 0}, {0, -1}, {-1, 0}};

}  // namespace

void ShapeModel::BeginVop() {
  // Saved before cols_ and rows_ change, because Width() and Height() depend on them. On the
  // constructor's call the plane is still empty, and the previous VOP becomes fully transparent.
  previousPlane_ = plane_.empty() ? std::vector<uint8_t>(static_cast<size_t>(Width()) * Height(), 0) : plane_;
  previousTypes_ = types_.empty() ? std::vector<int>(static_cast<size_t>(cols_ * rows_), 0) : types_;
  previousWindow_ = window_;
  // nextWindow_ is not reset, so later VOPs stay in this window until another MoveTo.
  window_ = nextWindow_;
  cols_ = window_.cols;
  rows_ = window_.rows;
  const size_t samples = static_cast<size_t>(Width()) * Height();
  plane_.assign(samples, 0);
  // 7 marks a macroblock not written yet.
  types_.assign(static_cast<size_t>(cols_ * rows_), 7);
  vectors_.assign(static_cast<size_t>(cols_ * rows_), ShapeVector{});
  packetStart_ = 0;
}

// True only for macroblocks inside the grid, from the packet's first one up to but not including
// `current`. With 4 columns and a packet starting at 5, macroblock 6 sees its left neighbour 5 but
// not 2 above it.
bool ShapeModel::Neighbour(int col, int row, int current) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return false;
  const int index = row * cols_ + col;
  return index >= packetStart_ && index < current;
}

// The shape sample at (dy, dx) from the macroblock's corner as its borders
// see it: 0 unless it lies in an earlier macroblock of the packet.
int ShapeModel::Border(int col, int row, int dy, int dx) const {
  const int x = col * 16 + dx, y = row * 16 + dy;
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  if (!Neighbour(FloorDiv(x, 16), FloorDiv(y, 16), row * cols_ + col)) return 0;
  return plane_[static_cast<size_t>(y * Width() + x)];
}

// (x, y) from the current window's corner; the previous VOP's shape is
// found where it lay in the picture, transparent outside its window.
int ShapeModel::PreviousSample(int x, int y) const {
  // Goes through picture coordinates: with the window now at left 32 and before at 16, x = 0
  // becomes 16 in the previous plane.
  x += window_.left - previousWindow_.left;
  y += window_.top - previousWindow_.top;
  const int width = previousWindow_.cols * 16, height = previousWindow_.rows * 16;
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return previousPlane_[static_cast<size_t>(y * width + x)];
}

// The bab_type of the previous VOP's macroblock at the same place in its
// grid: a smaller previous grid repeats its last row and column, a larger
// one is cut.
int ShapeModel::PreviousType(int col, int row) const {
  col = std::min(col, previousWindow_.cols - 1);
  row = std::min(row, previousWindow_.rows - 1);
  const int type = previousTypes_[static_cast<size_t>(row * previousWindow_.cols + col)];
  // A macroblock never written in its VOP counts as type 0; 7 would also index past the seven rows
  // of kBabPWord.
  return type == 7 ? 0 : type;
}

// Sends nothing. The vector stays at the zero BeginVop gave it, and type 5 lets later macroblocks
// use that zero as their prediction.
void ShapeModel::KeepBab(int col, int row) {
  std::array<uint8_t, 256> bab;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) bab[static_cast<size_t>(r * 16 + c)] = static_cast<uint8_t>(PreviousSample(col * 16 + c, row * 16 + r));
  types_[static_cast<size_t>(row * cols_ + col)] = 5;  // no update, no vector
  Store(col, row, bab);
}

void ShapeModel::Store(int col, int row, const std::array<uint8_t, 256>& bab) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) plane_[static_cast<size_t>((row * 16 + r) * Width() + col * 16 + c)] = bab[r * 16 + c];
}

// Codes one block of n x n samples, n = 16 / ratio, then up-samples it as a decoder would. A null
// mv selects intra contexts, otherwise the block moved by mv joins the context.
void ShapeModel::WriteCae(BitWriter& out, int col, int row, const BabPlan& plan, const ShapeVector* mv) {
  const int f = plan.ratio, n = 16 / f;
  // Ratio 1 is sent as 0, ratio 2 as 10 and ratio 4 as 11. With the ratio bits disabled nothing is
  // sent, yet plan.ratio still sets the coded size, so it must be 1.
  if (!noRatio_) {
    if (f == 1) {
      out.Bit(false);
    } else {
      out.Bit(true);
      out.Bit(f == 4);
    }
  }
  out.Bit(plan.horizontal);
  // Borders at the ratio: a border sample is opaque when enough of the f
  // plane samples it stands for are (any at ratio 1 and 2, two at 4).
  auto formBorder = [&](int size) {
    const int factor = 16 / size, need = factor == 4 ? 2 : 1;
    Grid g(size, 2);
    // Only the direction along the edge is scaled: the two rows are the plane rows directly above
    // at every ratio. At factor 4, c = 1 counts columns 4 to 7.
    for (int r = -2; r < 0; ++r)
      for (int c = -2; c < size + 2; ++c) {
        int count = 0;
        for (int k = 0; k < factor; ++k) count += Border(col, row, r, c * factor + k);
        g(r, c) = count >= need;
      }
    for (int c = -2; c < 0; ++c)
      for (int r = 0; r < size + 2; ++r) {
        int count = 0;
        // Rows below the block repeat the last one, as the macroblock to the lower left is not
        // coded yet.
        const int rr = std::min(r, size - 1);
        for (int k = 0; k < factor; ++k) count += Border(col, row, rr * factor + k, c);
        g(r, c) = count >= need;
      }
    return g;
  };
  Grid bab = formBorder(n);
  // The motion-compensated BAB at the ratio.
  Grid motion(n, 1);
  if (mv) {
    auto prev = [&](int r, int c) { return PreviousSample(col * 16 + mv->x + c, row * 16 + mv->y + r); };
    for (int i = -1; i <= n; ++i)
      for (int j = -1; j <= n; ++j) {
        // A corner of the ring takes one plane sample, an edge f samples along the side, and the
        // inside a square of f x f, opaque from half its samples on for f above 1 (2 of 4, 8 of
        // 16).
        const bool rowEdge = i < 0 || i == n, colEdge = j < 0 || j == n;
        int count = 0, need;
        if (rowEdge && colEdge) {
          count = prev(i < 0 ? -1 : 16, j < 0 ? -1 : 16);
          need = 1;
        } else if (rowEdge || colEdge) {
          for (int k = 0; k < f; ++k)
            count += rowEdge ? prev(i < 0 ? -1 : 16, j * f + k) : prev(i * f + k, j < 0 ? -1 : 16);
          need = f == 4 ? 2 : 1;
        } else {
          for (int a = 0; a < f; ++a)
            for (int b = 0; b < f; ++b) count += prev(i * f + a, j * f + b);
          need = f == 1 ? 1 : f == 2 ? 2 : 8;
        }
        motion(i, j) = count >= need;
      }
  }
  const bool tr = !plan.horizontal;
  auto at = [&](Grid& g, int r, int c, const int* o) -> uint8_t& {
    // In the vertical scan rows and columns trade places, so each offset still points to samples
    // already coded.
    return tr ? g(r + o[1], c + o[0]) : g(r + o[0], c + o[1]);
  };
  CaeEncoder cae(out);
  for (int outer = 0; outer < n; ++outer) {
    for (int inner = 0; inner < n; ++inner) {
      const int r = tr ? inner : outer, c = tr ? outer : inner;
      int context = 0;
      uint32_t p0;
      if (mv) {
        // Bits 0 to 3 come from the current block and bits 4 to 8 from the motion block, giving
        // the 512 contexts of kInterP0.
        for (int k = 0; k < 4; ++k) context |= at(bab, r, c, kInterCurrent[k]) << k;
        for (int k = 0; k < 5; ++k) context |= at(motion, r, c, kInterMotion[k]) << (4 + k);
        p0 = t::kInterP0[context];
      } else {
        for (int k = 0; k < 10; ++k) context |= at(bab, r, c, kIntraOffsets[k]) << k;
        p0 = t::kIntraP0[context];
      }
      // One mask sample stands for each f x f square, the others are ignored. At f = 4, r = 1 and
      // c = 2 it is row 6, column 10.
      const int symbol = plan.mask[(r * f + f / 2) * 16 + c * f + f / 2];
      cae.Encode(symbol, p0);
      // Stored at once, since the contexts of the next samples read it.
      bab(r, c) = static_cast<uint8_t>(symbol);
    }
    // The two samples after each row (column) repeat its last one.
    for (int k = n; k < n + 2; ++k) {
      if (tr)
        bab(k, outer) = bab(n - 1, outer);
      else
        bab(outer, k) = bab(outer, n - 1);
    }
  }
  cae.Finish();
  // Up-sampling reads past the far edge: the last output row, 2n - 1, gives gi = n - 1 and also
  // uses row n.
  for (int k = n; k < n + 2; ++k)
    for (int j = -2; j < n + 2; ++j) {
      if (tr)
        bab(j, k) = bab(j, n - 1);
      else
        bab(k, j) = bab(n - 1, j);
    }
  // Up-sampling: output (R, C) lies in the square of inner input samples
  // whose top-left is ((R - 1) / 2, (C - 1) / 2), rounded down.
  Grid current = bab;
  // Runs not at all for ratio 1, once for ratio 2 (8 to 16) and twice for ratio 4 (4 to 8 to 16).
  // The step to 8 needs fresh borders formed at that size.
  for (int size = n; size < 16; size *= 2) {
    Grid larger = size * 2 < 16 ? formBorder(size * 2) : Grid(16, 2);
    for (int R = 0; R < 2 * size; ++R)
      for (int C = 0; C < 2 * size; ++C) {
        const int gi = FloorDiv(R - 1, 2), gj = FloorDiv(C - 1, 2);
        // p is the nearest of the four inner samples. R = 0 gives gi = -1 and the lower row, R = 1
        // gives gi = 0 and the upper row, so both lie nearest input row 0.
        const int p = (R - 1 - 2 * gi) * 2 + (C - 1 - 2 * gj);
        int weight = 0, context = 0;
        // The nearest sample weighs 4, the other three 2 and the eight outer ones 1 each, 18 at
        // most; the outer ones also select the threshold.
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b) weight += current(gi + a, gj + b) * (a * 2 + b == p ? 4 : 2);
        for (int k = 0; k < 8; ++k) {
          const int s = current(gi + t::kUpOuter[p][k][0], gj + t::kUpOuter[p][k][1]);
          context |= s << k;
          weight += s;
        }
        larger(R, C) = weight > t::kUpThreshold[context];
      }
    const int m = 2 * size;
    for (int r = 0; r < m; ++r) larger(r, m) = larger(r, m + 1) = larger(r, m - 1);
    for (int k = m; k < m + 2; ++k)
      for (int j = -2; j < m + 2; ++j) larger(k, j) = larger(m - 1, j);
    current = larger;
  }
  std::array<uint8_t, 256> result{};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) result[r * 16 + c] = current(r, c);
  // The plane gets the up-sampled block, not plan.mask, because later borders must match what a
  // decoder has.
  Store(col, row, result);
}

void ShapeModel::WriteBabI(BitWriter& out, int col, int row, const BabPlan& plan) {
  const int index = row * cols_ + col;
  auto type = [&](int c, int r) { return Neighbour(c, r, index) ? types_[static_cast<size_t>(r * cols_ + c)] : 0; };
  // The neighbour types are base-3 digits, 0 when unavailable: type 2 above and 1 to the left give
  // 9 * 2 + 1 = 19. Types above 2 in the packet would break the 81-row index.
  const int context = 27 * type(col - 1, row - 1) + 9 * type(col, row - 1) + 3 * type(col + 1, row - 1) +
                      type(col - 1, row);
  Word(out, t::kBabIWord[context][plan.type]);
  types_[static_cast<size_t>(index)] = plan.type;
  if (plan.type == 2) {
    WriteCae(out, col, row, plan, nullptr);
  } else {
    std::array<uint8_t, 256> fill;
    fill.fill(plan.type == 1);
    Store(col, row, fill);
  }
}

void ShapeModel::WriteBabP(BitWriter& out, int col, int row, const BabPlan& plan, const ShapeVector* textureFallback) {
  const int index = row * cols_ + col;
  // The word depends on the type at this place in the previous VOP.
  Word(out, t::kBabPWord[PreviousType(col, row)][plan.type]);
  types_[static_cast<size_t>(index)] = plan.type;
  if (plan.type < 2) {
    std::array<uint8_t, 256> fill;
    fill.fill(plan.type == 1);
    Store(col, row, fill);
    return;
  }
  if (plan.type == 2) {
    WriteCae(out, col, row, plan, nullptr);
    return;
  }
  ShapeVector difference{};
  // Only types 4 and 6 send a difference, each component at most 16 in size, with a sign bit (1
  // for positive) when it is not zero.
  if (plan.type == 4 || plan.type == 6) {
    difference = plan.difference;
    auto sign = [&](int v) {
      if (v) out.Bit(v > 0);
    };
    Word(out, t::kMvdsWord[std::abs(difference.x)]);
    sign(difference.x);
    // With x = 0, y must not be 0 and its table starts at size 1: (0, -3) uses kMvdsYWord[2] and
    // sign 0.
    if (difference.x != 0)
      Word(out, t::kMvdsWord[std::abs(difference.y)]);
    else
      Word(out, t::kMvdsYWord[std::abs(difference.y) - 1]);
    sign(difference.y);
  }
  ShapeVector prediction{};
  bool found = false;
  // The first of left, above and above right with a type from 3 to 6 gives the prediction; there
  // is no median.
  const int neighbours[3][2] = {{col - 1, row}, {col, row - 1}, {col + 1, row - 1}};
  for (const auto& nb : neighbours) {
    if (!Neighbour(nb[0], nb[1], index)) continue;
    const int type = types_[static_cast<size_t>(nb[1] * cols_ + nb[0])];
    if (type >= 3 && type <= 6) {
      prediction = vectors_[static_cast<size_t>(nb[1] * cols_ + nb[0])];
      found = true;
      break;
    }
  }
  // Texture vectors are in half samples, shape vectors in whole ones.
  if (!found && textureFallback) prediction = ShapeVector{textureFallback->x / 2, textureFallback->y / 2};
  const ShapeVector mv{prediction.x + difference.x, prediction.y + difference.y};
  // Kept for the predictions of later macroblocks.
  vectors_[static_cast<size_t>(index)] = mv;
  if (plan.type == 3 || plan.type == 4) {
    WriteCae(out, col, row, plan, &mv);
  } else {
    // Types 5 and 6 code no samples; the moved previous shape is the result, transparent where it
    // leaves the previous window.
    std::array<uint8_t, 256> moved{};
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c)
        moved[r * 16 + c] = static_cast<uint8_t>(PreviousSample(col * 16 + mv.x + c, row * 16 + mv.y + r));
    Store(col, row, moved);
  }
}

}  // namespace mpeg4dec_test
