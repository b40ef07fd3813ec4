// Hand-built GMC layers: the warp of every trajectory shape and accuracy,
// video packets and header extensions in S-VOPs, data-partitioned and
// interlaced S-VOPs, all against libavcodec's pictures; and the damage a
// GMC layer can carry.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/gmc_stream.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"

namespace mpeg4dec_test {
namespace {

using Mb = GmcStreamPlan::Macroblock;

struct GmcCase {
  const char* name;
  GmcStreamPlan plan;
};

std::string CaseName(const testing::TestParamInfo<GmcCase>& info) { return info.param.name; }
void PrintTo(const GmcCase& c, std::ostream* os) { *os << c.name; }

GmcStreamPlan Plan(int points, int accuracy, std::vector<std::pair<int32_t, int32_t>> trajectory) {
  GmcStreamPlan p;
  p.points = points;
  p.accuracy = accuracy;
  p.trajectory = std::move(trajectory);
  return p;
}

// A row of warped macroblocks with local and intra ones among them: the
// local ones predict their vectors from the warped ones' averages.
std::vector<Mb> Mixed() {
  return {Mb::Warped, Mb::Local, Mb::NotCoded, Mb::LocalIntra, Mb::Warped, Mb::Warped, Mb::Local, Mb::Local,
          Mb::NotCoded, Mb::Local, Mb::Warped, Mb::Local};
}

GmcCase With(const char* name, GmcStreamPlan p, void (*change)(GmcStreamPlan&)) {
  change(p);
  return {name, p};
}

const GmcCase kDecodedCases[] = {
    {"NoPointsCopiesTheReference", Plan(0, 3, {})},
    {"OnePointTranslates", Plan(1, 3, {{5, -3}})},
    {"OnePointAtHalfSampleAccuracy", Plan(1, 0, {{-7, 4}})},
    {"TwoPointsRotateAndZoom", Plan(2, 1, {{3, 2}, {-6, 5}})},
    {"ThreePointsAtAccuracy2", Plan(3, 2, {{1, -2}, {9, 3}, {-4, 7}})},
    {"ThreePointsAtAccuracy3", Plan(3, 3, {{-5, 4}, {12, -9}, {6, 11}})},
    With("RoundingType1", Plan(3, 3, {{-5, 4}, {12, -9}, {6, 11}}), [](GmcStreamPlan& p) { p.rounding = 1; }),
    With("LocalMacroblocksPredictFromWarpedOnes", Plan(3, 3, {{7, -6}, {3, 2}, {-2, 5}}),
         [](GmcStreamPlan& p) { p.macroblocks = Mixed(); }),
    With("QuarterSampleAverageVectors", Plan(3, 3, {{7, -6}, {3, 2}, {-2, 5}}),
         [](GmcStreamPlan& p) {
           p.quarterSample = true;
           p.macroblocks = Mixed();
         }),
    // The picture's origin warped 24 samples away: warped vectors beyond
    // the range of f_code 1 reach the neighbours' prediction.
    With("AverageVectorsBeyondTheVectorRange", Plan(3, 3, {{48, -40}, {0, 0}, {0, 0}}),
         [](GmcStreamPlan& p) { p.macroblocks = Mixed(); }),
    With("VideoPacketWithALongResyncMarker", Plan(3, 3, {{5, -4}, {2, 3}, {-1, 2}}),
         [](GmcStreamPlan& p) {
           p.resyncMarkers = true;
           p.fcode = 3;
           p.packetAt = 5;
           p.macroblocks = Mixed();
         }),
    With("HeaderExtensionRepeatsTheTrajectory", Plan(3, 3, {{5, -4}, {2, 3}, {-1, 2}}),
         [](GmcStreamPlan& p) {
           p.resyncMarkers = true;
           p.fcode = 2;
           p.packetAt = 7;
           p.headerExtension = true;
           p.macroblocks = Mixed();
         }),
    With("InterlacedWithoutFieldPredictionForWarpedMacroblocks", Plan(3, 3, {{7, -6}, {3, 2}, {-2, 5}}),
         [](GmcStreamPlan& p) {
           p.interlaced = true;
           p.macroblocks = Mixed();
         }),
};

class HandBuiltGmcLayer : public testing::TestWithParam<GmcCase> {};

TEST_P(HandBuiltGmcLayer, DecodesAsLibavcodecDoes) {
  const std::vector<uint8_t> stream = MakeGmcStream(GetParam().plan);
  EXPECT_EQ(DifferenceFromLibavcodec(stream, std::string("gmc_") + GetParam().name + ".m4v", 1, 2), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HandBuiltGmcLayer, testing::ValuesIn(kDecodedCases), CaseName);

// Warps libavcodec refuses to decode: the taps stay at the picture's edges
// and the picture decodes.
const GmcCase kExtremeCases[] = {
    // Positions far outside the picture.
    {"PositionsFarOutsideThePicture", Plan(3, 3, {{8000, -8000}, {-16000, 16000}, {16000, -16000}})},
    // dmv codes of 14 bits, the longest, at every accuracy.
    {"LongestWarpingCodesAtAccuracy0", Plan(3, 0, {{16383, -16383}, {-16383, 16383}, {16383, 16383}})},
    {"LongestWarpingCodesAtAccuracy3", Plan(3, 3, {{-16383, 16383}, {16383, -16383}, {-16383, -16383}})},
    {"LongestTwoPointCodes", Plan(2, 3, {{16383, 16383}, {-16383, -16383}})},
};

class ExtremeWarp : public testing::TestWithParam<GmcCase> {};

TEST_P(ExtremeWarp, DecodesFromTheEdgeSamples) {
  GmcStreamPlan plan = GetParam().plan;
  plan.macroblocks = Mixed();
  const std::vector<I420Picture> ours = DecodeWithEngine(MakeGmcStream(plan), 1);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[1].codingType, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtremeWarp, testing::ValuesIn(kExtremeCases), CaseName);

// A data-partitioned S-VOP carries mcsel with the modes in the first
// partition and decodes to the picture of the same VOP unpartitioned.
TEST(DataPartitionedSVop, DecodesAsTheSameVopWithoutPartitions) {
  GmcStreamPlan plan = Plan(3, 3, {{7, -6}, {3, 2}, {-2, 5}});
  plan.macroblocks = Mixed();
  const std::vector<I420Picture> plain = DecodeWithEngine(MakeGmcStream(plan), 1);
  plan.partitioned = plan.resyncMarkers = true;
  const std::vector<I420Picture> partitioned = DecodeWithEngine(MakeGmcStream(plan), 1);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(partitioned.size(), 2u);
  EXPECT_EQ(partitioned[1].codingType, 3);
  EXPECT_EQ(PictureMd5(partitioned[0]), PictureMd5(plain[0]));
  EXPECT_EQ(PictureMd5(partitioned[1]), PictureMd5(plain[1]));
  EXPECT_EQ(FirstDifference(1, partitioned[1], plain[1]), "");
}

}  // namespace
}  // namespace mpeg4dec_test

namespace mpeg4dec_test {
namespace {

// An S-VOP that opens the layer has nothing to warp: it is skipped, and
// the layer decodes again from its next intra VOP.
TEST(SVopBeforeAnyReference, IsSkippedAndTheLayerRecoversAtItsIntraVop) {
  GmcStreamPlan plan = Plan(3, 3, {{7, -6}, {3, 2}, {-2, 5}});
  plan.macroblocks = Mixed();
  plan.withoutIntraVop = true;
  std::vector<uint8_t> stream = MakeGmcStream(plan);
  plan.withoutIntraVop = false;
  const std::vector<uint8_t> whole = MakeGmcStream(plan);
  stream.insert(stream.end(), whole.begin(), whole.end());
  const std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  const std::vector<I420Picture> clean = DecodeWithEngine(whole, 1);
  ASSERT_EQ(ours.size(), 2u);
  ASSERT_EQ(clean.size(), 2u);
  EXPECT_EQ(ours[0].codingType, 0);
  EXPECT_EQ(PictureMd5(ours[1]), PictureMd5(clean[1]));
}

// Cut anywhere in the S-VOP (inside the trajectory, a mode, a packet
// header), the stream still decodes its intra VOP and nothing reads past
// the end.
TEST(TruncatedSVop, NeverReadsPastTheEndOfTheStream) {
  GmcStreamPlan plan = Plan(3, 0, {{16383, -9}, {-300, 2}, {5, -16383}});
  plan.macroblocks = Mixed();
  plan.resyncMarkers = true;
  plan.packetAt = 6;
  plan.headerExtension = true;
  const std::vector<uint8_t> stream = MakeGmcStream(plan);
  size_t sVop = 0;
  for (size_t i = 0, vops = 0; i + 3 < stream.size() && !sVop; ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] == 0xB6 && ++vops == 2) sVop = i;
  ASSERT_GT(sVop, 0u);
  for (size_t cut = sVop + 4; cut < stream.size(); ++cut) {
    const std::vector<uint8_t> piece(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_GE(DecodeWithEngine(piece, 1).size(), 1u) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace mpeg4dec_test
