// Static-sprite machinery: planes, the sprite transform, the bilinear
// sample, the general and the integer warps, the scalability resampling and
// the static-sprite step. No stream reaches them (the layer header refuses
// static sprites), so they are checked on hand-made planes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mpeg4dec/engine/header_parser.h"
#include "mpeg4dec/engine/sprite/plane16.h"
#include "mpeg4dec/engine/sprite/resample_plane.h"
#include "mpeg4dec/engine/sprite/sprite_transform.h"
#include "mpeg4dec/engine/sprite/sprite_warp.h"
#include "mpeg4dec/engine/sprite/static_sprite_step.h"
#include "mpeg4dec/engine/store/frame_store.h"
#include "tests/support/bit_writer.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Calls `value` with the plane's own coordinates, so a rectangle that starts at -4 passes negative
// x and y. The result is cut to a byte: 16 * -4 = -64 is stored as 192.
Plane8 Filled(const PictureRect& rect, const std::function<int(int, int)>& value) {
  Plane8 p(rect);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) *p.At(x, y) = static_cast<uint8_t>(value(x, y));
  return p;
}

// --- Planes -----------------------------------------------------------------

TEST(SpritePlanes, CopyFromKeepsTheSamplesWhereBothRectanglesMeet) {
  // Each sample spells its own position, row in the tens and column in the units. The largest is
  // 77, so nothing wraps and a misplaced copy shows up as a wrong number.
  const Plane8 source = Filled(PictureRect::Make(0, 0, 8, 8), [](int x, int y) { return 10 * y + x; });
  // A default rectangle asks for the source's own rectangle, which makes this a full copy.
  const Plane8 same(source, PictureRect{});
  EXPECT_EQ(same.rect, source.rect);
  EXPECT_EQ(0, std::memcmp(same.samples.data(), source.samples.data(), source.rect.Area()));
  // Columns 4 to 11 and rows -2 to 5 meet the source on columns 4 to 7 and rows 0 to 5. The checks
  // take two opposite corners of that overlap, then one sample just outside it on the right and
  // one just above, where the new plane holds 0.
  const Plane8 shifted(source, PictureRect::Make(4, -2, 12, 6));
  EXPECT_EQ(*shifted.At(4, 0), 4);
  EXPECT_EQ(*shifted.At(7, 5), 57);
  EXPECT_EQ(*shifted.At(8, 0), 0);   // right of the source
  EXPECT_EQ(*shifted.At(4, -1), 0);  // above it
}

TEST(SpritePlanes, AnInvalidRectangleHoldsNoSamples) {
  // The plane starts out with samples so that the failed `Allocate` below has something to drop: a
  // failure leaves the plane empty and does not keep the old contents.
  Plane8 p(PictureRect::Make(0, 0, 4, 4), 7);
  EXPECT_TRUE(p.HasSamples());
  // Left equals right, so the rectangle has height but no width, which is enough to make it
  // invalid.
  EXPECT_FALSE(p.Allocate(PictureRect::Make(5, 0, 5, 4), 1));
  EXPECT_FALSE(p.HasSamples());
  EXPECT_EQ(p.rect.Area(), 0u);
  // Interpolating an empty plane has to give 0 without touching memory, as there is no edge sample
  // to repeat.
  EXPECT_EQ(p.Interpolate(0, 0, 0), 0);
}

TEST(SpritePlanes, APlaneSetHoldsHalvedChromaAndAlphaOnlyForGreyScaleShape) {
  // Odd sizes show the rounding of the halved planes: 17 columns give 9 and 9 rows give 5, so the
  // last odd luma column and row still have chroma.
  PlaneSet16 binary(PlaneSetKind::BinaryShape, PictureRect::Make(0, 0, 17, 9));
  ASSERT_TRUE(binary.Complete());
  EXPECT_EQ(binary.Get(kPlaneY)->rect.Width(), 17);
  EXPECT_EQ(binary.Get(kPlaneU)->rect.Width(), 9);
  EXPECT_EQ(binary.Get(kPlaneChromaShape)->rect.Height(), 5);
  // The alpha plane of a binary set is there as an object but holds no samples. A null check on
  // `Get` therefore does not tell whether alpha exists; `HasSamples` does.
  EXPECT_FALSE(binary.Get(kPlaneAlpha)->HasSamples());
  EXPECT_EQ(*binary.Get(kPlaneShape)->At(16, 8), 0);
  // An index past the last plane or below zero gives null, in contrast to a plane that is merely
  // unused.
  EXPECT_EQ(binary.Get(6), nullptr);
  EXPECT_EQ(binary.Get(-1), nullptr);
  PlaneSet16 grey(PlaneSetKind::GreyScaleShape, PictureRect::Make(0, 0, 16, 16));
  EXPECT_TRUE(grey.Get(kPlaneAlpha)->HasSamples());
  Plane16 p;
  // The value -300 fits neither a byte nor an unsigned sample, so it proves that the wide planes
  // keep signed 16-bit values. The rectangle also straddles the origin, so `At` must subtract left
  // and top.
  ASSERT_TRUE(p.Allocate(PictureRect::Make(-2, -2, 2, 2), -300));
  EXPECT_EQ(*p.At(1, 1), -300);
}

// --- Bilinear sample ----------------------------------------------------------

struct InterpolationCase {
  const char* name;
  // Accuracy: positions count in steps of 1 / (2 << a) sample, from halves for 0 to sixteenths for
  // 3.
  int a;
  // Position in those steps, not in samples: 4 is a whole sample for a = 1 but a quarter sample
  // for a = 3.
  int64_t X, Y;
  int expected;
};
class SpriteInterpolation : public testing::TestWithParam<InterpolationCase> {};

// Samples 0 1 / 100 200 over columns 0, 1 and rows 0, 1.
TEST_P(SpriteInterpolation, WeighsTheFourTapsAndRoundsWithHalfTheWeight) {
  const InterpolationCase c = GetParam();
  Plane8 p(PictureRect::Make(0, 0, 2, 2));
  *p.At(0, 0) = 0;
  *p.At(1, 0) = 1;
  *p.At(0, 1) = 100;
  *p.At(1, 1) = 200;
  // HalvesCentre weighs all four taps by 1: (0 + 1 + 100 + 200 + 2) >> 2 = 75. BelowLeftHalfway
  // clamps X = -7 to column 0 and stands half way between the rows, (0 + 100) / 2 = 50.
  EXPECT_EQ(p.Interpolate(c.X, c.Y, c.a), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteInterpolation,
    testing::Values(
        // 1/16 sample: half way between 0 and 1 is (16 8 + 128) >> 8 = 1,
        // 0 without the +128.
        InterpolationCase{"SixteenthsRoundWith128", 3, 8, 0, 1},
        InterpolationCase{"SixteenthsQuarterDown", 3, 0, 4, 25},
        InterpolationCase{"HalvesCentre", 0, 1, 1, 75},
        InterpolationCase{"WholeSample", 1, 4, 4, 200},
        // Outside the plane the edge repeats, never extrapolated.
        InterpolationCase{"LeftOfThePlane", 2, -20, 0, 0},
        InterpolationCase{"BelowRightOfThePlane", 2, 1000, 1000, 200},
        InterpolationCase{"BelowLeftHalfway", 0, -7, 1, 50}),
    [](const testing::TestParamInfo<InterpolationCase>& i) { return std::string(i.param.name); });

// --- Transform ----------------------------------------------------------------

const std::array<SpritePoint, 4> kCorners = {SpritePoint{0, 0}, SpritePoint{32, 0}, SpritePoint{0, 32},
                                            SpritePoint{32, 32}};

// Only the first sprite point counts here; the other three are left at zero and must not influence
// the result.
TEST(SpriteTransform, OnePointIsATranslationByTheSpritePoint) {
  for (int a = 0; a < 4; ++a) {
    // Steps per sample: 2, 4, 8 and 16 for the four accuracies.
    const int s = 2 << a;
    const std::array<SpritePoint, 4> sprite = {SpritePoint{5.5, -3}, {}, {}, {}};
    const SpriteTransform t(1, kCorners, sprite, a);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 3}, std::pair{31, 31}}) {
      const SpriteTransform::Position p = t.Map(x, y);
      ASSERT_TRUE(p.valid);
      // The product is a whole number for each accuracy, so the cast drops nothing. For x = 7 and
      // a = 3 it is 12.5 * 16 = 200.
      EXPECT_EQ(p.x, static_cast<int64_t>((x + 5.5) * s)) << a;
      EXPECT_EQ(p.y, (y - 3) * s) << a;
    }
  }
}

// The fourth point is the second plus the third minus the first: (50 + 6 - 10, 12 + 40 - 4) = (46,
// 48). That makes the perspective part vanish, so both constructors must arrive at the same
// matrix.
TEST(SpriteTransform, FourPointsOfAParallelogramGiveTheThreePointAffineTransform) {
  const std::array<SpritePoint, 4> sprite = {SpritePoint{10, 4}, SpritePoint{50, 12}, SpritePoint{6, 40},
                                             SpritePoint{46, 48}};
  const SpriteTransform affine(3, kCorners, sprite, 2), four(4, kCorners, sprite, 2);
  EXPECT_EQ(affine.Matrix(), four.Matrix());
  // The grid runs from -8 to beyond 32 on purpose: the two transforms have to agree outside the
  // reference corners as well.
  for (int y = -8; y < 40; y += 5)
    for (int x = -8; x < 40; x += 3) {
      EXPECT_EQ(affine.Map(x, y).x, four.Map(x, y).x);
      EXPECT_EQ(affine.Map(x, y).y, four.Map(x, y).y);
    }
}

// A parallelogram would put the last point at (42, 44); here it is (60, 52), so the perspective
// divisor really varies over the VOP. With a = 1 the corner (32, 32) must land on (240, 208).
TEST(SpriteTransform, FourPointsInPerspectiveMapTheCornersOntoTheSpritePoints) {
  const std::array<SpritePoint, 4> sprite = {SpritePoint{10, 4}, SpritePoint{50, 8}, SpritePoint{2, 40},
                                             SpritePoint{60, 52}};
  const SpriteTransform t(4, kCorners, sprite, 1);
  for (size_t k = 0; k < 4; ++k) {
    const SpriteTransform::Position p = t.Map(kCorners[k].x, kCorners[k].y);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.x, static_cast<int64_t>(sprite[k].x * 4)) << k;
    EXPECT_EQ(p.y, static_cast<int64_t>(sprite[k].y * 4)) << k;
  }
}

TEST(SpriteTransform, MapRoundsHalvesAwayFromZero) {
  // Two points 2 samples apart whose sprite points are 1/2 sample apart:
  // one VOP sample moves 1/2 of a half sample.
  const std::array<SpritePoint, 4> vop = {SpritePoint{0, 0}, SpritePoint{2, 0}, {}, {}};
  const std::array<SpritePoint, 4> sprite = {SpritePoint{0, 0}, SpritePoint{0.5, 0}, {}, {}};
  const SpriteTransform t(2, vop, sprite, 0);
  // Column 1 maps to 1/4 sample, which is 0.5 in half-sample steps and rounds to 1; column -1
  // gives -0.5 and rounds to -1. Rounding by adding a half and flooring would turn the latter into
  // 0.
  EXPECT_EQ(t.Map(1, 0).x, 1);
  EXPECT_EQ(t.Map(-1, 0).x, -1);
  // Two points set one scale for both axes, so row 3 maps to 3/4 sample, or 1.5 steps, which
  // rounds to 2.
  EXPECT_EQ(t.Map(0, 3).y, 2);
  EXPECT_EQ(t.Map(0, -3).y, -2);
}

// The distances between the reference points are what the transform divides by. When they are zero
// there is no mapping, and `valid` is how a caller learns it; x and y mean nothing then.
TEST(SpriteTransform, CoincidentReferencePointsMapNowhere) {
  const std::array<SpritePoint, 4> vop = {SpritePoint{4, 4}, SpritePoint{4, 4}, SpritePoint{4, 4}, {}};
  const SpriteTransform two(2, vop, kCorners, 3), three(3, vop, kCorners, 3);
  EXPECT_FALSE(two.Map(9, 9).valid);
  EXPECT_FALSE(three.Map(9, 9).valid);
}

// --- Warps --------------------------------------------------------------------

// A 128x128 sprite (chroma 64x64) of distinct ramps, without shape.
StaticSprite RampSprite() {
  // The shape plane is left without samples. The warps take such a sprite as opaque over its whole
  // rectangle, which the tests below rely on when they expect shape 255.
  StaticSprite s;
  // The ramps wrap at 256, and each plane has its own slopes, so a swapped plane, row or column
  // gives different values.
  s.planes[kPlaneY] = Filled(PictureRect::Make(0, 0, 128, 128), [](int x, int y) { return (3 * x + 5 * y) & 255; });
  s.planes[kPlaneU] = Filled(PictureRect::Make(0, 0, 64, 64), [](int x, int y) { return (7 * x + y) & 255; });
  s.planes[kPlaneV] = Filled(PictureRect::Make(0, 0, 64, 64), [](int x, int y) { return (x + 9 * y) & 255; });
  return s;
}

// A 32x32 VOP with shape, pre-filled unlike any result.
PicturePlanes Vop() {
  PicturePlanes p;
  // The fill 0x5A is neither 0, 128 nor 255. A sample that a warp forgets to write therefore
  // differs from the transparent values and from both shape values.
  p[kPlaneY] = Plane8(PictureRect::Make(0, 0, 32, 32), 0x5A);
  p[kPlaneShape] = Plane8(PictureRect::Make(0, 0, 32, 32), 0x5A);
  p[kPlaneU] = Plane8(PictureRect::Make(0, 0, 16, 16), 0x5A);
  p[kPlaneV] = Plane8(PictureRect::Make(0, 0, 16, 16), 0x5A);
  return p;
}

// Chroma has half the size of luma, so both the reference corners and the sprite points are halved
// while the accuracy stays the same: (112, 8) becomes (56, 4).
std::array<SpritePoint, 4> Halved(const std::array<SpritePoint, 4>& p) {
  std::array<SpritePoint, 4> h;
  for (size_t k = 0; k < 4; ++k) h[k] = {p[k].x / 2, p[k].y / 2};
  return h;
}

PicturePlanes GeneralWarp(const StaticSprite& sprite, int n, const std::array<SpritePoint, 4>& points, int a) {
  PicturePlanes vop = Vop();
  // Luma and shape go first because the chroma warp follows the shape of the VOP. In the other
  // order it would meet the 0x5A fill in place of a real shape.
  WarpLumaShape(sprite, vop, SpriteTransform(n, kCorners, points, a), PictureRect::Make(0, 0, 32, 32), a);
  // The last argument, 128, is the neutral chroma value written where nothing is copied.
  WarpChroma(sprite, vop, SpriteTransform(n, Halved(kCorners), Halved(points), a), PictureRect::Make(0, 0, 16, 16), a,
             128);
  return vop;
}

TEST(SpriteWarp, SamplesMappedOutsideTheSpriteStayTransparent) {
  // Shifted 112 samples right: columns 16.. of the VOP fall beyond the
  // sprite's 128.
  const StaticSprite sprite = RampSprite();
  const PicturePlanes vop = GeneralWarp(sprite, 1, {SpritePoint{112, 8}, {}, {}, {}}, 1);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Column 15 reads 127 exactly (both taps inside).
      const bool inside = x <= 15;
      EXPECT_EQ(*vop[kPlaneShape].At(x, y), inside ? 255 : 0) << x << "," << y;
      EXPECT_EQ(*vop[kPlaneY].At(x, y), inside ? *sprite.planes[kPlaneY].At(112 + x, 8 + y) : 0) << x << "," << y;
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Chroma column 7 reads sprite column 56 + 7 = 63, the last one; column 8 would read 64.
      const bool inside = x <= 7;
      EXPECT_EQ(*vop[kPlaneU].At(x, y), inside ? *sprite.planes[kPlaneU].At(56 + x, 4 + y) : 128) << x << "," << y;
      EXPECT_EQ(*vop[kPlaneV].At(x, y), inside ? *sprite.planes[kPlaneV].At(56 + x, 4 + y) : 128) << x << "," << y;
    }
}

TEST(SpriteWarp, TheSpriteShapeDecidesWhichSamplesAreCopied) {
  StaticSprite sprite = RampSprite();
  // Opaque left half of the sprite only.
  sprite.planes[kPlaneShape] = Filled(PictureRect::Make(0, 0, 128, 128), [](int x, int) { return x < 64 ? 255 : 0; });
  // A shift of 48 puts the edge of the opaque half between VOP columns 15 and 16, which read
  // sprite columns 63 and 64.
  const PicturePlanes vop = GeneralWarp(sprite, 1, {SpritePoint{48, 0}, {}, {}, {}}, 0);
  EXPECT_EQ(*vop[kPlaneShape].At(15, 3), 255);
  EXPECT_EQ(*vop[kPlaneY].At(15, 3), *sprite.planes[kPlaneY].At(63, 3));
  EXPECT_EQ(*vop[kPlaneShape].At(16, 3), 0);
  EXPECT_EQ(*vop[kPlaneY].At(16, 3), 0);
  // Chroma follows the VOP's shape: U column 8 covers luma columns 16, 17.
  EXPECT_EQ(*vop[kPlaneU].At(7, 1), *sprite.planes[kPlaneU].At(31, 1));
  // This sample maps to sprite column 32, well inside the chroma plane, so only the shape can be
  // the reason for the neutral value.
  EXPECT_EQ(*vop[kPlaneU].At(8, 1), 128);
}

struct FastCase {
  const char* name;
  // Number of warping points, then the accuracy.
  int n, a;
  std::array<SpritePoint, 4> points;  // sprite points of the VOP's corners
  // The integer form sites chroma between the luma samples; the general form
  // maps chroma with the halved points. They meet on translations only.
  bool chromaToo;
};
class SpriteWarpFast : public testing::TestWithParam<FastCase> {};

// Where both forms apply (sprite positions well inside, exact virtual
// points), the integer warp gives the general warp's planes.
TEST_P(SpriteWarpFast, EqualsTheGeneralWarpWhereBothApply) {
  const FastCase c = GetParam();
  const StaticSprite sprite = RampSprite();
  const PicturePlanes general = GeneralWarp(sprite, c.n, c.points, c.a);
  PicturePlanes fast = Vop();
  ASSERT_TRUE(WarpFast(sprite, fast, PictureRect::Make(0, 0, 32, 32), PictureRect::Make(0, 0, 16, 16), c.a, c.n,
                       c.points, 128));
  std::vector<int> planes = {kPlaneY, kPlaneShape};
  if (c.chromaToo) planes.insert(planes.end(), {kPlaneU, kPlaneV});
  for (int plane : planes) {
    const Plane8& g = general[static_cast<size_t>(plane)];
    const Plane8& f = fast[static_cast<size_t>(plane)];
    for (int y = g.rect.top; y < g.rect.bottom; ++y)
      for (int x = g.rect.left; x < g.rect.right; ++x)
        ASSERT_EQ(*f.At(x, y), *g.At(x, y)) << "plane " << plane << " (" << x << "," << y << ")";
  }
  // Two fully transparent results would also be equal. An opaque centre proves that the comparison
  // above was made on copied samples.
  EXPECT_EQ(*fast[kPlaneShape].At(16, 16), 255);
}

// The uneven cases have steps that are exact at their accuracy, or rounding would part the two
// forms. The zoom moves 48 / 32 = 1.5 samples per column, 6 quarters; the rotation 1 and 1/4, or 8
// and 2 eighths; the stretch 1.5 across and 0.5 down, or 3 and 1 halves.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteWarpFast,
    testing::Values(
        FastCase{"TwoPointsTranslation", 2, 3, {SpritePoint{40.5, 37.25}, SpritePoint{72.5, 37.25}}, true},
        FastCase{"TwoPointsHalfSampleTranslation", 2, 0, {SpritePoint{40.5, 37}, SpritePoint{72.5, 37}}, true},
        // Quarter samples at half-sample accuracy: positions round to the
        // nearest half sample.
        FastCase{"TwoPointsQuarterSamplesRounded", 2, 0, {SpritePoint{40.25, 37.75}, SpritePoint{72.25, 37.75}}, true},
        FastCase{"ThreePointsTranslation", 3, 2,
                 {SpritePoint{20.25, 30.75}, SpritePoint{52.25, 30.75}, SpritePoint{20.25, 62.75}}, true},
        FastCase{"TwoPointsZoom", 2, 1, {SpritePoint{30, 30}, SpritePoint{78, 30}}, false},
        FastCase{"TwoPointsRotation", 2, 2, {SpritePoint{40, 30}, SpritePoint{72, 38}}, false},
        FastCase{"ThreePointsShear", 3, 3, {SpritePoint{30, 30}, SpritePoint{62, 38}, SpritePoint{26, 62}}, false},
        FastCase{"ThreePointsStretch", 3, 0, {SpritePoint{24, 20}, SpritePoint{72, 20}, SpritePoint{24, 36}}, false}),
    [](const testing::TestParamInfo<FastCase>& i) { return std::string(i.param.name); });

TEST(SpriteWarp, FastWarpRefusesNumeratorsBeyondSixtyFourBitsAndOtherPointCounts) {
  const StaticSprite sprite = RampSprite();
  const PictureRect rect = PictureRect::Make(0, 0, 32, 32), chroma = PictureRect::Make(0, 0, 16, 16);
  PicturePlanes vop = Vop();
  EXPECT_FALSE(WarpFast(sprite, vop, rect, chroma, 3, 3,
                        {SpritePoint{1e15, -1e15}, SpritePoint{-1e15, 1e15}, SpritePoint{1e15, 1e15}}, 128));
  // A refusal still clears the VOP: luma reads 0 and chroma 128, no longer 0x5A. The planes are
  // thus not left as they were before the call.
  EXPECT_EQ(*vop[kPlaneY].At(3, 3), 0);
  EXPECT_EQ(*vop[kPlaneU].At(3, 3), 128);
  // One and four points are refused whatever their values; the integer form knows two and three
  // points only.
  EXPECT_FALSE(WarpFast(sprite, vop, rect, chroma, 3, 1, {}, 128));
  EXPECT_FALSE(WarpFast(sprite, vop, rect, chroma, 3, 4, {}, 128));
  // Far outside but representable: nothing is copied, nothing is read.
  EXPECT_TRUE(WarpFast(sprite, vop, rect, chroma, 3, 3,
                       {SpritePoint{4e9, -4e9}, SpritePoint{-4e9, 4e9}, SpritePoint{4e9, 4e9}}, 128));
  // The coordinates of 4e9 exceed a signed 32-bit integer, so positions must stay in 64 bits up to
  // the bounds test. Narrowed too early, they could wrap back into the sprite and make samples
  // opaque.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(*vop[kPlaneShape].At(x, y), 0);
}

// --- Resampling ---------------------------------------------------------------

struct ResampleCase {
  const char* name;
  std::function<int(int, int)> source;  // over 8x8
  // Source samples per output sample, as numerator and denominator: with {1, 2} output 13 reads
  // source position 6.5.
  ResampleRatio horizontal, vertical;
  std::vector<std::array<int, 3>> expected;  // x, y, value of the output
};
class SpriteResample : public testing::TestWithParam<ResampleCase> {};

TEST_P(SpriteResample, UpSamplesWithSixteenthPhases) {
  const ResampleCase& c = GetParam();
  const Plane8 source = Filled(PictureRect::Make(0, 0, 8, 8), c.source);
  const Plane8 out = ResamplePlane(source, c.horizontal, c.vertical, 0);
  // The output is twice the source in size whatever the ratio; the 31/32 cases get 16x16 as well.
  ASSERT_EQ(out.rect, PictureRect::Make(0, 0, 16, 16));
  for (const auto& [x, y, v] : c.expected) EXPECT_EQ(*out.At(x, y), v) << x << "," << y;
}

// One source column is worth 16, so each sixteenth phase adds exactly 1 and the phase can be read
// off the result. Output 13 at ratio 1/2 lies between 96 and 112 and gives 104.
const auto kRamp = [](int x, int) { return 16 * x; };
const auto kColumnRamp = [](int, int y) { return 16 * y; };
// Neighbours differ by 160 in both directions, so a tap taken from the wrong sample cannot go
// unnoticed.
const auto kChecker = [](int x, int y) { return (x + y) & 1 ? 160 : 0; };

// At 31/32, output 1 stands at 15.5 sixteenths, which rounds up to 16. Phases therefore run from 0
// to 16 inclusive, and 16 puts the whole weight on the second tap.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteResample,
    testing::Values(
        // Ratio 1/2: even outputs take phase 0 (a copy), odd ones phase 8.
        ResampleCase{"RampPhases0And8", kRamp, {1, 2}, {1, 2}, {{0, 0, 0}, {1, 0, 8}, {2, 5, 16}, {13, 9, 104}}},
        ResampleCase{"RampLastColumnRepeats", kRamp, {1, 2}, {1, 2}, {{14, 0, 112}, {15, 0, 112}}},
        ResampleCase{"ColumnRampLastRowRepeats", kColumnRamp, {1, 2}, {1, 2}, {{3, 1, 8}, {3, 14, 112}, {3, 15, 112}}},
        ResampleCase{"CheckerPhases0And8", kChecker, {1, 2}, {1, 2},
                     {{0, 0, 0}, {2, 0, 160}, {1, 0, 80}, {0, 1, 80}, {1, 1, 80}}},
        // Ratio 31/32: output 1 reads source 0 at phase 16, that is source 1.
        ResampleCase{"CheckerPhase16", kChecker, {31, 32}, {1, 2}, {{1, 0, 160}, {1, 2, 0}}},
        ResampleCase{"RampPhase16", kRamp, {31, 32}, {31, 32}, {{1, 1, 16}, {0, 3, 0}}}),
    [](const testing::TestParamInfo<ResampleCase>& i) { return std::string(i.param.name); });

TEST(SpriteResampleBounds, TheOutputIsTheDoubledRectangleShrunkByTheBorder) {
  const Plane8 source = Filled(PictureRect::Make(-4, -4, 12, 12), kRamp);
  const Plane8 out = ResamplePlane(source, {1, 2}, {1, 2}, 4);
  // Doubling -4..12 gives -8..24, and a border of 4 on each side leaves -4..20.
  EXPECT_EQ(out.rect, PictureRect::Make(-4, -4, 20, 20));
  // A zero denominator, a negative numerator, a border that eats up the output and an empty source
  // all yield a plane without samples, so callers must check `HasSamples`. The border of 16 turns
  // -8..24 into 8..8.
  EXPECT_FALSE(ResamplePlane(source, {1, 0}, {1, 2}, 4).HasSamples());
  EXPECT_FALSE(ResamplePlane(source, {-1, 2}, {1, 2}, 4).HasSamples());
  EXPECT_FALSE(ResamplePlane(source, {1, 2}, {1, 2}, 16).HasSamples());
  EXPECT_FALSE(ResamplePlane(Plane8(), {1, 2}, {1, 2}, 0).HasSamples());
  // A ratio reading past the source keeps to its last sample.
  const Plane8 wide = ResamplePlane(source, {3, 1}, {3, 1}, 0);
  ASSERT_TRUE(wide.HasSamples());
  // The last output column is 23, which asks for source column 69; it is held at 11, the last one.
  EXPECT_EQ(*wide.At(wide.rect.right - 1, wide.rect.bottom - 1), *source.At(11, 11));
}

// --- The static-sprite step ----------------------------------------------------

TEST(StaticSpriteStep, EndsAtOnceForALayerWithoutWarpingPoints) {
  HeaderParser h;
  const std::vector<uint8_t> bytes(8, 0xFF);
  h.reader.Bind(bytes.data(), bytes.size());
  h.width = h.height = 32;
  // The store is deliberately not allocated: without warping points the step must return before it
  // reads a bit or writes a plane.
  FrameStore store;
  const StaticSprite sprite = RampSprite();
  EXPECT_EQ(DecodeStaticSpriteStep(h, &sprite, store), 1);
  EXPECT_EQ(h.reader.BitPosition(), 0);
  EXPECT_EQ(h.vopError, 0);
}

TEST(StaticSpriteStep, OnePointTranslatesTheSpriteIntoTheVop) {
  HeaderParser h;
  h.layer.no_of_sprite_warping_points = 1;
  h.layer.sprite_warping_accuracy = 0;
  h.width = h.height = 32;
  // du = 4 (length 3: 100, code 100), dv = -2 (length 2: 011, code 01),
  // each followed by a marker: the sprite point is (2, -1).
  test_support::BitWriter w;
  // A code with a leading 0 is negative: 01 is 1 - 3 = -2, while 100 is plain 4. At accuracy 0 the
  // differences count half samples, which gives the point (2, -1). The 16 zero bits at the end are
  // not part of the trajectory.
  w.Bits(0b100, 3).Bits(0b100, 3).Bit(1).Bits(0b011, 3).Bits(0b01, 2).Bit(1).Bits(0, 16);
  const std::vector<uint8_t> bytes = w.Data();
  h.reader.Bind(bytes.data(), bytes.size());
  FrameStore store;
  ASSERT_TRUE(AllocateFrameStore(store, 32, 32, nullptr));
  const StaticSprite sprite = RampSprite();
  EXPECT_EQ(DecodeStaticSpriteStep(h, &sprite, store), 1);
  EXPECT_EQ(h.vopError, 0);
  // 3 + 3 + 1 bits for du and 3 + 2 + 1 for dv: the step must stop right behind the second marker.
  EXPECT_EQ(h.reader.BitPosition(), 13);
  EXPECT_EQ(*store.planes[kPlaneY].At(5, 0), 0);  // row -1 of the sprite
  EXPECT_EQ(*store.planes[kPlaneY].At(5, 7), *sprite.planes[kPlaneY].At(7, 6));
  // Chroma moves by half as much: (1, -1/2), between sprite rows 3 and 4.
  const int above = *sprite.planes[kPlaneU].At(4, 3), below = *sprite.planes[kPlaneU].At(4, 4);
  // The two rows hold 31 and 32, so the half-way sample is 31.5 and rounds up to 32.
  EXPECT_EQ(*store.planes[kPlaneU].At(3, 4), (above + below + 1) / 2);
  FreeFrameStore(store);
}

TEST(StaticSpriteStep, ABrokenWarpingCodeOrTooManyPointsSetsTheVopError) {
  // One point fails on its length code; five exceed the four points that a sprite transform takes.
  for (int points : {1, 5}) {
    HeaderParser h;
    h.layer.no_of_sprite_warping_points = points;
    h.width = h.height = 32;
    const std::vector<uint8_t> bytes(8, 0xFF);  // no dmv_length code is all ones
    h.reader.Bind(bytes.data(), bytes.size());
    // Left unallocated, since the error has to be found before any plane is written.
    FrameStore store;
    const StaticSprite sprite = RampSprite();
    // The step returns 1 on failure just as on success; only `vopError` tells them apart.
    EXPECT_EQ(DecodeStaticSpriteStep(h, &sprite, store), 1);
    EXPECT_EQ(h.vopError, 1) << points;
  }
}

}  // namespace
}  // namespace mpeg4dec_test
