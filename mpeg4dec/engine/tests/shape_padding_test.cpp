// Padding of shape VOPs: hand-checked rows and blocks, and whole VOPs
// (progressive and interlaced, with and without alpha) against a plain
// padding model written here from the rules alone.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/shape/shape_padding.h"
#include "mpeg4dec/engine/tests/shape_padding_model.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// --- The plain model (shape_padding_model.h), field-wise -----------------

void ModelPad(ModelPlane& p, int mbSize, bool fields, uint8_t grey) {
  // The field model halves the block height itself, so the full macroblock size goes in both
  // times: 16 gives blocks 16 wide and 8 rows high within one field.
  if (fields) return ModelPadPlaneFields(p, mbSize, mbSize, grey);
  ModelPadPlane(p, mbSize, mbSize, grey);
}

// --- A VOP in engine planes ------------------------------------------------

constexpr int kMargin = 16;

// Planes with a margin around the VOP, so that a write outside it shows.
struct VopPlanes {
  int mbWidth, mbHeight;
  std::vector<uint8_t> y, u, v, alpha, shape;
  ptrdiff_t lumaStride, chromaStride;

  // Alpha and shape take their size from the luma plane, so one stride serves the three. For 5x4
  // macroblocks the luma stride is 5 * 16 + 32 = 112 with 96 rows, and the chroma stride is 72
  // with 64 rows.
  VopPlanes(int mbw, int mbh) : mbWidth(mbw), mbHeight(mbh) {
    lumaStride = mbw * 16 + 2 * kMargin;
    chromaStride = mbw * 8 + 2 * kMargin;
    y.assign(lumaStride * (mbh * 16 + 2 * kMargin), 7);
    alpha = y;
    // The shape margin is transparent, so no opaque sample lies outside the VOP.
    shape.assign(y.size(), 0);
    u.assign(chromaStride * (mbh * 8 + 2 * kMargin), 7);
    v = u;
  }
  uint8_t* Luma(std::vector<uint8_t>& p) { return p.data() + kMargin * lumaStride + kMargin; }
  uint8_t* Chroma(std::vector<uint8_t>& p) { return p.data() + kMargin * chromaStride + kMargin; }
  // The view holds raw pointers into this object's vectors, past the margin. It is valid as long
  // as the object lives and its vectors are not resized or replaced.
  ShapePaddingPlanes View(bool withAlpha) {
    ShapePaddingPlanes p;
    p.y = Luma(y);
    p.u = Chroma(u);
    p.v = Chroma(v);
    // A null alpha pointer stands for a VOP without alpha; the plane itself still exists, so a
    // test can check that it was left untouched.
    p.alpha = withAlpha ? Luma(alpha) : nullptr;
    p.shape = Luma(shape);
    p.lumaStride = p.shapeStride = lumaStride;
    p.chromaStride = chromaStride;
    p.mbWidth = mbWidth;
    p.mbHeight = mbHeight;
    return p;
  }
  // Copies the VOP's samples, margin dropped, into a tightly packed plane. Called before padding
  // it gives the model its input, called after it the engine's result in a comparable layout; the
  // mask is just carried along.
  ModelPlane Model(std::vector<uint8_t>& plane, bool chroma, const std::vector<uint8_t>& mask) {
    const int w = mbWidth * (chroma ? 8 : 16), h = mbHeight * (chroma ? 8 : 16);
    const ptrdiff_t stride = chroma ? chromaStride : lumaStride;
    const uint8_t* origin = chroma ? Chroma(plane) : Luma(plane);
    // This is aggregate initialisation, so the values must follow the member order of ModelPlane:
    // width, height, samples, mask.
    ModelPlane m{w, h, std::vector<uint8_t>(w * h), mask};
    for (int r = 0; r < h; ++r) std::memcpy(&m.samples[r * w], origin + r * stride, w);
    return m;
  }
  std::vector<uint8_t> LumaMask() {
    const int w = mbWidth * 16, h = mbHeight * 16;
    std::vector<uint8_t> m(w * h);
    for (int r = 0; r < h; ++r) std::memcpy(&m[r * w], Luma(shape) + r * lumaStride, w);
    return m;
  }
  // The samples of a plane, its margin included.
  static std::string Rows(const std::vector<uint8_t>& p) { return std::string(p.begin(), p.end()); }
};

// Drives the engine's padding as the loops do: macroblock by macroblock for
// progressive VOPs, field-wise at the end for interlaced ones.
void EnginePad(VopPlanes& vop, bool withAlpha, bool fields) {
  // One entry per macroblock in raster order. The padder is given a pointer to these entries, so
  // what the loop below writes to them is visible to it; the vector must outlive the padder and
  // keep its size.
  std::vector<MacroblockPadding> modes(vop.mbWidth * vop.mbHeight);
  const ShapePaddingPlanes planes = vop.View(withAlpha);
  ShapePadder padder(planes, modes.data());
  // The field path leaves before any status is filled in, so PadVopFields starts from
  // value-initialised entries and the planes alone.
  if (fields) return padder.PadVopFields();
  uint8_t bab[256], chroma[64];
  for (int row = 0; row < vop.mbHeight; ++row) {
    for (int col = 0; col < vop.mbWidth; ++col) {
      const uint8_t* source = planes.shape + row * 16 * planes.shapeStride + col * 16;
      // The block is gathered from the strided plane into 16 contiguous bytes per row, which is
      // why the calls below pass 16 as its stride.
      for (int r = 0; r < 16; ++r) std::memcpy(bab + r * 16, source + r * planes.shapeStride, 16);
      MakeChromaShape(bab, 16, chroma);
      // The status has to be stored before PadMacroblock runs for the same macroblock. Entries to
      // the right and below are still at their initial value then, since the loop has not come to
      // them.
      modes[row * vop.mbWidth + col].status = ShapeAreaStatus(bab, 16, 16, 16);
      padder.PadMacroblock(col, row, bab, chroma);
    }
  }
}

// Seeded VOPs mixing transparent, opaque and boundary macroblocks of
// several kinds (a disc, a half-plane, scattered samples, one row, one
// field).
void FillRandomVop(VopPlanes& vop, uint32_t seed) {
  // A failure can be repeated from its seed alone, because the generator's sequence is fixed by
  // it. Adding or reordering a draw below changes each VOP that follows from a seed.
  std::mt19937 rng(seed);
  // The margins get random values too, replacing the constant 7. A stray write is therefore found
  // by comparing with a copy taken beforehand, not with a constant.
  for (auto* p : {&vop.y, &vop.u, &vop.v, &vop.alpha})
    for (auto& s : *p) s = static_cast<uint8_t>(rng());
  const ptrdiff_t stride = vop.lumaStride;
  uint8_t* shape = vop.Luma(vop.shape);
  for (int row = 0; row < vop.mbHeight; ++row) {
    for (int col = 0; col < vop.mbWidth; ++col) {
      const int kind = static_cast<int>(rng() % 7);
      // These values are drawn for each macroblock whether its kind uses them or not.
      const int cx = static_cast<int>(rng() % 16), cy = static_cast<int>(rng() % 16);
      const int radius = 2 + static_cast<int>(rng() % 8), line = static_cast<int>(rng() % 16);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          bool opaque = false;
          switch (kind) {
            case 0: opaque = false; break;
            case 1: opaque = true; break;
            // The comparison is strict: radius 2 around (0, 0) makes the four samples with x and y
            // of 0 or 1 opaque, while (2, 0) gives 4 < 4 and stays transparent. Discs near an edge
            // are cut off by the macroblock.
            case 2: opaque = (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius; break;
            // The sum cx + cy runs from 0 to 30. At 0 every sample but the corner is opaque; at 30
            // none is, so this kind can also yield a transparent macroblock.
            case 3: opaque = x + y > cx + cy; break;
            case 4: opaque = rng() % 9 == 0; break;
            // The run goes from cx to the right edge, so at least one sample is opaque and the
            // other 15 rows must be filled vertically.
            case 5: opaque = y == line && x >= cx; break;
            // Opaque samples lie in rows of one parity, columns 0 to cx. One field is thus a
            // boundary or opaque block while the other is wholly transparent, a case where
            // field-wise and progressive padding part ways.
            case 6: opaque = y % 2 == line % 2 && x < cx + 1; break;
          }
          shape[(row * 16 + y) * stride + col * 16 + x] = opaque ? 255 : 0;
        }
      }
    }
  }
}

// Whether the two planes (margins included) differ only inside the VOP.
bool OnlyInsideChanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, ptrdiff_t stride,
                       int width, int height) {
  for (size_t i = 0; i < before.size(); ++i) {
    // Turns an index into VOP coordinates, negative in the left and top margins; the casts keep
    // the arithmetic signed for that. With a stride of 112, index 1808 is column 16 of row 16,
    // which becomes (0, 0).
    const ptrdiff_t x = static_cast<ptrdiff_t>(i) % stride - kMargin, y = static_cast<ptrdiff_t>(i) / stride - kMargin;
    const bool inside = x >= 0 && x < width && y >= 0 && y < height;
    if (!inside && before[i] != after[i]) return false;
  }
  return true;
}

struct WholeVopCase {
  const char* name;
  int mbWidth, mbHeight;
  bool alpha, fields;
};
class ShapePaddingVopTest : public testing::TestWithParam<WholeVopCase> {};

TEST_P(ShapePaddingVopTest, PaddedPlanesMatchThePlainModelAndNothingOutsideTheVopChanges) {
  const WholeVopCase& c = GetParam();
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    VopPlanes vop(c.mbWidth, c.mbHeight);
    FillRandomVop(vop, seed);
    // The masks and the model's planes must be taken here, before the engine pads, as EnginePad
    // overwrites the samples in place.
    const std::vector<uint8_t> lumaMask = vop.LumaMask();
    const std::vector<uint8_t> chromaMask = ModelChromaMask(lumaMask, c.mbWidth * 16, c.mbHeight * 16, c.fields);
    ModelPlane y = vop.Model(vop.y, false, lumaMask), u = vop.Model(vop.u, true, chromaMask),
               v = vop.Model(vop.v, true, chromaMask), a = vop.Model(vop.alpha, false, lumaMask);
    ModelPad(y, 16, c.fields, 128);
    ModelPad(u, 8, c.fields, 128);
    ModelPad(v, 8, c.fields, 128);
    if (c.alpha) ModelPad(a, 16, c.fields, 128);
    const std::vector<uint8_t> alphaBefore = vop.alpha;
    // Copying the struct copies its vectors, so this snapshot keeps the margins as they were
    // before padding.
    const VopPlanes before = vop;

    EnginePad(vop, c.alpha, c.fields);

    ASSERT_EQ(vop.Model(vop.y, false, lumaMask).samples, y.samples) << "seed " << seed;
    ASSERT_EQ(vop.Model(vop.u, true, chromaMask).samples, u.samples) << "seed " << seed;
    ASSERT_EQ(vop.Model(vop.v, true, chromaMask).samples, v.samples) << "seed " << seed;
    // With alpha its samples must match the model; without it the whole plane, margin included,
    // must equal the copy taken before.
    if (c.alpha)
      ASSERT_EQ(vop.Model(vop.alpha, false, lumaMask).samples, a.samples) << "seed " << seed;
    else
      ASSERT_EQ(vop.alpha, alphaBefore) << "seed " << seed;
    ASSERT_TRUE(OnlyInsideChanged(before.y, vop.y, vop.lumaStride, c.mbWidth * 16, c.mbHeight * 16));
    ASSERT_TRUE(OnlyInsideChanged(before.u, vop.u, vop.chromaStride, c.mbWidth * 8, c.mbHeight * 8));
    ASSERT_TRUE(OnlyInsideChanged(before.v, vop.v, vop.chromaStride, c.mbWidth * 8, c.mbHeight * 8));
  }
}

// The single row and the single column leave macroblocks without vertical or horizontal
// neighbours, so the edge conditions of the neighbour search are reached.
INSTANTIATE_TEST_SUITE_P(Layouts, ShapePaddingVopTest,
                         testing::Values(WholeVopCase{"Progressive", 5, 4, false, false},
                                         WholeVopCase{"ProgressiveWithAlpha", 4, 3, true, false},
                                         WholeVopCase{"OneMacroblockRow", 6, 1, false, false},
                                         WholeVopCase{"OneMacroblockColumn", 1, 5, true, false},
                                         WholeVopCase{"Interlaced", 5, 4, false, true},
                                         WholeVopCase{"InterlacedWithAlpha", 3, 3, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Hand-checked cases -----------------------------------------------------

struct RowCase {
  const char* name;
  std::vector<uint8_t> shape, samples, padded;
};
class RepetitivePadRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(RepetitivePadRowTest, TransparentRunsTakeTheirOpaqueNeighbours) {
  const RowCase& c = GetParam();
  std::vector<uint8_t> samples = c.samples;
  // The height is 1, so there is no second row for the strides of 0 to lead to.
  RepetitivePad(samples.data(), 0, c.shape.data(), 0, static_cast<int>(samples.size()), 1);
  EXPECT_EQ(samples, c.padded);
}

// In the first case the gap between 40 and 81 becomes (40 + 81 + 1) / 2 = 61, the two leading
// samples take 40 and the last one takes 81. A row without opaque samples has nothing to copy from
// and keeps its values.
INSTANTIATE_TEST_SUITE_P(
    Rows, RepetitivePadRowTest,
    testing::Values(RowCase{"TwoOpaqueSamplesMeetInTheRoundedMean",
                            {0, 0, 1, 0, 1, 0}, {9, 9, 40, 9, 81, 9}, {40, 40, 40, 61, 81, 81}},
                    RowCase{"LeadingRunTakesItsRightNeighbour", {0, 0, 0, 1}, {1, 2, 3, 200}, {200, 200, 200, 200}},
                    RowCase{"TrailingRunTakesItsLeftNeighbour", {1, 0, 0}, {5, 1, 2}, {5, 5, 5}},
                    RowCase{"OpaqueRowIsLeftAlone", {1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
                    RowCase{"RowWithoutOpaqueSamplesIsLeftAlone", {0, 0, 0}, {1, 2, 3}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last row is first filled sideways from column 5, and the 15 empty rows above then have just
// that row to copy. The distinct starting values make a sample that was skipped stand out.
TEST(RepetitivePadBlock, OnlyOpaqueSampleInTheLastRowFillsTheWholeBlock) {
  uint8_t samples[256], shape[256] = {};
  for (int i = 0; i < 256; ++i) samples[i] = static_cast<uint8_t>(i);
  shape[15 * 16 + 5] = 255;
  samples[15 * 16 + 5] = 77;
  RepetitivePad(samples, 16, shape, 16, 16, 16);
  for (uint8_t s : samples) ASSERT_EQ(s, 77);
}

// Both rows around the gap are opaque, so the middle becomes (10 + 31 + 1) / 2 = 21; a mean
// rounded down would give 20.
TEST(RepetitivePadBlock, EmptyRowsBetweenTwoRowsTakeTheirMean) {
  uint8_t samples[3 * 2] = {10, 10, 0, 0, 31, 31}, shape[6] = {1, 1, 0, 0, 1, 1};
  RepetitivePad(samples, 2, shape, 2, 2, 3);
  EXPECT_EQ(samples[2], 21);
  EXPECT_EQ(samples[3], 21);
}

// A VOP of 3x2 macroblocks: the first row transparent, below it an opaque
// macroblock (50) and two transparent ones.
TEST(ExtendedPadding, TransparentFirstRowIsGreyOnlyWhereTheRowBelowNeverReaches) {
  VopPlanes vop(3, 2);
  uint8_t* shape = vop.Luma(vop.shape);
  uint8_t* y = vop.Luma(vop.y);
  for (int r = 16; r < 32; ++r)
    for (int x = 0; x < 16; ++x) {
      shape[r * vop.lumaStride + x] = 255;
      y[r * vop.lumaStride + x] = 50;
    }
  EnginePad(vop, false, false);
  auto sample = [&](int col, int row) { return y[(row * 16 + 5) * vop.lumaStride + col * 16 + 5]; };
  EXPECT_EQ(sample(0, 0), 50) << "filled from the opaque macroblock below";
  EXPECT_EQ(sample(1, 0), 128);
  EXPECT_EQ(sample(2, 0), 128);
  EXPECT_EQ(sample(1, 1), 50) << "filled from its left neighbour";
  // Its left neighbour now holds 50, but that macroblock is itself transparent and was merely
  // filled. Padded macroblocks do not serve as a source, so this one turns grey.
  EXPECT_EQ(sample(2, 1), 128);
}

// Two interlaced macroblocks: the first has an opaque top field (200) and a
// transparent bottom field; the second is opaque with 90 in its top and 30
// in its bottom field.
TEST(FieldPadding, TransparentFieldTakesTheSameFieldOfItsNeighbourNotTheOtherField) {
  VopPlanes vop(2, 1);
  uint8_t* shape = vop.Luma(vop.shape);
  uint8_t* y = vop.Luma(vop.y);
  for (int r = 0; r < 16; ++r)
    for (int x = 0; x < 32; ++x) {
      const bool second = x >= 16;
      // The conditional binds last: (second || r % 2 == 0) ? 255 : 0. In row 1, column 3 is
      // transparent and column 20 opaque.
      shape[r * vop.lumaStride + x] = second || r % 2 == 0 ? 255 : 0;
      // The 1 lies under the transparent bottom field and must vanish: that field should become 30
      // from the neighbour's bottom field, not 200 from the opaque rows between its own.
      y[r * vop.lumaStride + x] = second ? (r % 2 == 0 ? 90 : 30) : (r % 2 == 0 ? 200 : 1);
    }
  EnginePad(vop, false, true);
  for (int r = 0; r < 16; ++r)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(y[r * vop.lumaStride + x], r % 2 == 0 ? 200 : 30) << r << "," << x;
}

// A sprite piece of 3x2 macroblocks decoded over an earlier piece: the
// earlier macroblocks (not marked) keep their samples even where a marked
// opaque neighbour would pad them.
TEST(SpritePiecePadding, MacroblocksOfAnEarlierPieceAreNeitherPaddedNorPaddedFrom) {
  VopPlanes vop(3, 2);
  uint8_t* shape = vop.Luma(vop.shape);
  uint8_t* y = vop.Luma(vop.y);
  // Row 0: earlier transparent (9), marked opaque (60), marked transparent.
  // Row 1: earlier opaque (33), marked transparent, marked transparent.
  const uint8_t values[2][3] = {{9, 60, 0}, {33, 0, 0}};
  const bool opaque[2][3] = {{false, true, false}, {true, false, false}};
  // Indexed in raster order, row * 3 + col, so the two zeros are the left column.
  const uint8_t marked[6] = {0, 1, 1, 0, 1, 1};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col)
      for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 16; ++x) {
          shape[(row * 16 + r) * vop.lumaStride + col * 16 + x] = opaque[row][col] ? 255 : 0;
          y[(row * 16 + r) * vop.lumaStride + col * 16 + x] = values[row][col];
        }
  std::vector<MacroblockPadding> modes(6);
  // The unmarked macroblocks get the status an earlier piece would have left; the marked ones keep
  // their initial value on entry.
  modes[0].status = kShapeTransparent;
  modes[3].status = kShapeOpaque;
  PadSpritePiece(vop.View(false), modes.data(), marked);
  auto sample = [&](int col, int row) { return y[(row * 16 + 8) * vop.lumaStride + col * 16 + 8]; };
  EXPECT_EQ(sample(0, 0), 9) << "earlier piece left alone";
  EXPECT_EQ(sample(2, 0), 60) << "from its marked left neighbour";
  // The neighbour on the left is opaque and comes first in the search order, so 33 would appear
  // here if unmarked macroblocks counted as sources.
  EXPECT_EQ(sample(1, 1), 60) << "from above, not from the earlier piece on its left";
  EXPECT_EQ(sample(0, 1), 33);
}

}  // namespace
}  // namespace mpeg4dec_test
