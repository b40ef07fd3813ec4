/*
 * Checks when VESStreamDetector accepts data as MPEG video and what it holds afterwards. A table
 * of built streams covers the yes or no answer; a recorded file then shows which headers are kept
 * as configuration. The last tests cover copying a detector and where to resume when nothing was
 * found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/tests/ves_builder.h"
#include "spl/ves/ves_stream_detector.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;
using SPL_VES::VESStreamDetector;

// The unnamed namespace keeps this type apart from the ProbeCase of the VC-1 tests, so both can be
// linked into one program.
struct ProbeCase {
  const char* name;
  std::vector<uint8_t> data;
  bool detected;
};

class VesProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(VesProbe, Detects) {
  VESStreamDetector probe;
  EXPECT_EQ(probe.Detect(GetParam().data.data(), static_cast<uint32_t>(GetParam().data.size())), GetParam().detected);
  EXPECT_EQ(probe.IsDetected(), GetParam().detected);
}

// The trailing 0x55 bytes contain no start code, so the last slice is followed by plain data and
// not by another unit.
std::vector<uint8_t> Slices() { return Concat({SliceBytes(1), SliceBytes(2), std::vector<uint8_t>(16, 0x55)}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, VesProbe,
    testing::Values(
        ProbeCase{"IPictureAfterSequenceHeader", Concat({SeqHdrBytes(), PictureBytes({.type = 1}), Slices()}), true},
        ProbeCase{"PPictureAfterEveryOptionalHeader",
                  Concat({SeqHdrBytes(), SeqExtBytes(), SeqDisplayExtBytes(), UserDataBytes(), GopBytes(),
                          UserDataBytes(), PictureBytes({.type = 2}), PictureCodingExtBytes(), Slices()}),
                  true},
        ProbeCase{"OnlyBPicturesAfterSequenceHeaders",
                  Concat({SeqHdrBytes(), SeqExtBytes(), GopBytes(), PictureBytes({.type = 3}), Slices(), SeqHdrBytes(),
                          PictureBytes({.type = 3}), Slices()}),
                  false},
        ProbeCase{"IPictureAfterALaterSequenceHeader",
                  Concat({PictureBytes({.type = 1}), Slices(), SeqHdrBytes(), PictureBytes({.type = 3}), Slices(),
                          SeqHdrBytes(), GopBytes(), PictureBytes({.type = 1}), Slices()}),
                  true},
        ProbeCase{"PictureWithoutSequenceHeader", Concat({GopBytes(), PictureBytes({.type = 1}), Slices()}), false},
        ProbeCase{"SliceBetweenSequenceHeaderAndPicture",
                  Concat({SeqHdrBytes(), SliceBytes(1), PictureBytes({.type = 1}), Slices()}), false},
        ProbeCase{"DataEndingAfterTheSequenceHeader", Concat({SeqHdrBytes(), std::vector<uint8_t>(12, 0x55)}), false},
        ProbeCase{"NoData", {}, false}),
    [](const auto& info) { return info.param.name; });

TEST(VesProbe, KeepsTheSequenceHeadersAsConfigurationAndTheFirstCodingExtension) {
  const auto bytes = test_support::ReadTestData("ves_mpeg2_interlaced.m2v");
  VESStreamDetector probe;
  ASSERT_TRUE(probe.Detect(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(probe.GetResumePos(), bytes.data());
  // The sequence header (12 bytes) and its extension (10 bytes).
  ASSERT_EQ(probe.GetConfigSize(), 22u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 22, probe.GetConfigData()));
  EXPECT_EQ(probe.GetSeqHdr().width, 352);
  EXPECT_EQ(probe.GetSeqExt().profile_and_level_indication, 0x48);
  EXPECT_TRUE(probe.GetPictureCodingExt().IsValid());
  // The builder's default for this field is 1, but here the 0 comes from the interlaced recording.
  EXPECT_EQ(probe.GetPictureCodingExt().progressive_frame, 0);
}

// Whoever needs the picture coding extension must read it from the detector that ran, since a copy
// holds an invalid one.
TEST(VesProbe, CopyKeepsTheDetectionButNotTheCodingExtension) {
  const auto bytes = Concat({SeqHdrBytes(), SeqExtBytes(), PictureBytes(), PictureCodingExtBytes(), Slices()});
  VESStreamDetector probe;
  ASSERT_TRUE(probe.Detect(bytes.data(), static_cast<uint32_t>(bytes.size())));
  const VESStreamDetector copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetConfigSize(), probe.GetConfigSize());
  EXPECT_TRUE(copy.GetSeqExt().IsValid());
  EXPECT_FALSE(copy.GetPictureCodingExt().IsValid());

  VESStreamDetector undetected;
  // Gives a detector configuration bytes without any detection; the copy drops them, so its size
  // is 0 and not 10.
  undetected.SetConfigData(bytes.data(), 10);
  const VESStreamDetector empty(undetected);
  EXPECT_FALSE(empty.IsDetected());
  EXPECT_EQ(empty.GetConfigSize(), 0u);
}

// 1000 bytes less the last 100 gives offset 900. Keeping that tail lets a header cut off by the
// end of the data be seen again with the bytes that follow.
TEST(VesProbe, ResumePositionKeepsTheLastHundredBytesWhenNothingIsFound) {
  const std::vector<uint8_t> bytes(1000, 0x55);
  VESStreamDetector probe;
  EXPECT_FALSE(probe.Detect(bytes.data(), 1000));
  EXPECT_EQ(probe.GetResumePos(), bytes.data() + 900);
}

}  // namespace
