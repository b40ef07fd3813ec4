// Overlapped block motion compensation: H.263 advanced prediction and
// MPEG-4 layers that enable it are decoded. Pictures that carry a
// bidirectional part the picture decoder does not read are skipped with
// their tool named, the skip rules still hold, and the next intra picture
// decodes exactly as before.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "spl/tests/mpeg4_builder.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Offset of the second picture start code of a short-header stream.
size_t SecondPicture(const std::vector<uint8_t>& s) {
  for (size_t i = 3; i + 3 < s.size(); ++i)
    if (s[i] == 0 && s[i + 1] == 0 && (s[i + 2] & 0xFC) == 0x80) return i;
  return s.size();
}

struct PtypeCase {
  const char* name;
  int bit;  // counted from the picture start code: 22 + TR 8 + PTYPE bits
};

class PredictedPictureWithTool : public testing::TestWithParam<PtypeCase> {};

// The fixture's intra and predicted picture with the tool's PTYPE bit set in
// the predicted one, then the untouched fixture again.
std::vector<uint8_t> StreamWithMarkedPicture(int bit) {
  const std::vector<uint8_t> good = test_support::ReadTestData("m4d_h263_qcif_2.263");
  std::vector<uint8_t> stream = good;
  const size_t second = SecondPicture(stream);
  stream[second + static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
  stream.insert(stream.end(), good.begin(), good.end());
  return stream;
}

TEST_P(PredictedPictureWithTool, IsSkippedAsUnsupportedAndTheNextPicturesDecodeBitExactly) {
  const std::vector<uint8_t> stream = StreamWithMarkedPicture(GetParam().bit);
  ASSERT_LT(SecondPicture(test_support::ReadTestData("m4d_h263_qcif_2.263")), stream.size() / 2);
  const DriverRun run = RunDriver(stream);
  EXPECT_EQ(run.unsupported, 1);
  EXPECT_EQ(run.skipped, 1);

  const std::vector<std::string> expected =
      ReadFrameMd5(test_support::TestDataPath("m4d_h263_qcif_2.263.framemd5"));
  ASSERT_EQ(expected.size(), 2u);
  const std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  ASSERT_GE(ours.size(), 3u);
  EXPECT_EQ(PictureMd5(ours.front()), expected[0]);
  EXPECT_EQ(PictureMd5(ours[ours.size() - 2]), expected[0]);
  EXPECT_EQ(PictureMd5(ours.back()), expected[1]);
}

INSTANTIATE_TEST_SUITE_P(ShortHeader, PredictedPictureWithTool,
                         testing::Values(PtypeCase{"PbFrames", 22 + 8 + 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// A layer with overlapped compensation enabled or not: I, P, P, I.
std::vector<uint8_t> LayerWithObmc(uint32_t obmcDisable) {
  spl_test::Mpeg4VolFields vol;
  vol.obmcDisable = obmcDisable;
  std::vector<uint8_t> stream = spl_test::Mpeg4VolBytes(vol, 1);
  uint32_t increment = 0;
  for (uint32_t type : {0u, 1u, 1u, 0u}) {
    spl_test::Mpeg4VopFields vop;
    vop.type = type;
    vop.increment = increment++;
    vop.quant = 4;
    const std::vector<uint8_t> bytes = spl_test::Mpeg4VopBytes(vop, vol);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  return stream;
}

class LayerObmcFlag : public testing::TestWithParam<uint32_t> {};

TEST_P(LayerObmcFlag, EveryVopIsHandedOn) {
  const DriverRun run = RunDriver(LayerWithObmc(GetParam()));
  EXPECT_EQ(run.seen.size(), 4u);
  EXPECT_EQ(run.unsupported, 0);
  EXPECT_EQ(run.skipped, 0);
}

INSTANTIATE_TEST_SUITE_P(ObmcDisable, LayerObmcFlag, testing::Values(0u, 1u));

// libavcodec looks the right macroblock's vectors up before the current
// macroblock's own vectors are stored for all of its blocks, so its
// overlapped predictions differ slightly from the standard's where a
// one-vector macroblock has a coded right neighbour. The intra picture is
// exact; the predicted ones stay close and do not drift away.
class AdvancedPredictionStream : public testing::TestWithParam<const char*> {};

TEST_P(AdvancedPredictionStream, DecodesEveryPictureCloseToLibavcodec) {
  const std::string file = GetParam();
  const std::vector<std::string> expected = ReadFrameMd5(test_support::TestDataPath(file + ".framemd5"));
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  ASSERT_EQ(ours.size(), expected.size());
  EXPECT_EQ(PictureMd5(ours[0]), expected[0]);
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file));
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 1; i < ours.size(); ++i) EXPECT_GE(Psnr(ours[i], theirs[i]), 42.0) << "picture " << i;
}

// The first predicted picture has the same reference in both decoders, so
// every neighbour rule (skipped, intra, 4-vector, picture border, group
// headers, above, left) shows there: chroma and every luma sample are
// libavcodec's except the right half of a right-column block of a
// one-vector macroblock whose right neighbour is coded with vectors. There
// libavcodec blends with a vector that is not the one the right macroblock
// decodes to (for instance (28, 4) against the right macroblock's (30, 4)),
// and we keep the decoded one.
std::string FirstSampleOutsideRightOverlap(const I420Picture& ours, const I420Picture& theirs) {
  const int w = ours.width, h = ours.height, mbWidth = (w + 15) / 16;
  const size_t luma = static_cast<size_t>(w * h);
  for (size_t i = luma; i < ours.samples.size(); ++i)
    if (ours.samples[i] != theirs.samples[i]) return "chroma sample " + std::to_string(i - luma);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      if (ours.samples[i] == theirs.samples[i]) continue;
      const int col = x / 16, row = y / 16;
      const int own = ours.macroblocks[static_cast<size_t>(row * mbWidth + col)].type;
      const int right = col + 1 < mbWidth ? ours.macroblocks[static_cast<size_t>(row * mbWidth + col + 1)].type : -1;
      const bool rightHalfOfRightBlock = x % 16 >= 12;
      const bool oneVector = own != MB_INTER_4MV;
      const bool codedRight = right == MB_INTER || right == MB_INTER_Q || right == MB_INTER_4MV;
      if (!rightHalfOfRightBlock || !oneVector || !codedRight)
        return "luma (" + std::to_string(x) + ", " + std::to_string(y) + ") in macroblock (" + std::to_string(col) +
               ", " + std::to_string(row) + ")";
    }
  return {};
}

TEST_P(AdvancedPredictionStream, FirstPredictedPictureDiffersOnlyWhereTheRightNeighbourIsCoded) {
  const std::string file = GetParam();
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(file), 1);
  const std::vector<I420Picture> theirs = DecodeWithLibavcodec(test_support::TestDataPath(file));
  ASSERT_GE(ours.size(), 2u);
  ASSERT_GE(theirs.size(), 2u);
  ASSERT_EQ(ours[1].codingType, 1);
  ASSERT_EQ(ours[1].samples.size(), theirs[1].samples.size());
  EXPECT_EQ(FirstSampleOutsideRightOverlap(ours[1], theirs[1]), "");
}

INSTANTIATE_TEST_SUITE_P(AnnexF, AdvancedPredictionStream,
                         testing::Values("m4d_h263_obmc.263", "m4d_h263_obmc_gob.263"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace mpeg4dec_test
