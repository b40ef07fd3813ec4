// The raw formats FFmpeg wrote from the same pictures read as the same
// planar frames.

#include <gtest/gtest.h>

#include "rawplayer/model/picture_file.h"
#include "rawplayer/model/yuv_picture.h"
#include "tests/support/test_data.h"

namespace {

using test_support::ReadTestData;
using test_support::TestDataPath;

// One stored file and the planar file its frames must equal after reading.
struct FormatCase {
  const char* name;
  const char* file;
  int format;  // for a raw file; 0 for a header file
  const char* planar;  // FFmpeg's planar file of the same pictures
};

class FfmpegFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FfmpegFormats, FramesEqualFfmpegsPlanarFrames) {
  const FormatCase& c = GetParam();
  const auto planar = ReadTestData(std::string("rawplayer/") + c.planar);
  PictureFile file;
  std::string message;
  const int format = c.format;
  // For the header file the provider would return format 0, which GeometryProblem refuses, so a
  // successful open shows that the format came from the header.
  ASSERT_TRUE(file.Open(TestDataPath(std::string("rawplayer/") + c.file),
                        [format] { return PictureGeometry{format, 176, 144, 25}; }, &message))
      << message;
  const size_t frame = static_cast<size_t>(file.FrameSize());
  ASSERT_EQ(file.LastFrameIndex(), 2);
  // Holds for UYVY too: packed and planar 4:2:2 frames have the same size, so one frame size
  // serves both files.
  ASSERT_EQ(planar.size(), 3 * frame);
  std::vector<uint8_t> picture(frame);
  for (int f = 0; f < 3; ++f) {
    ASSERT_TRUE(file.ReadFrame(f, picture.data()));
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), planar.begin() + f * frame)) << "frame " << f;
  }
}

// The YV12 files are compared with the IYUV one, which fails unless the chroma planes are swapped
// on reading. UYVY is compared with YV16, which fails unless it is unpacked.
INSTANTIATE_TEST_SUITE_P(
    Qcif, FfmpegFormats,
    ::testing::Values(FormatCase{"Iyuv", "qcif_iyuv.yuv", kFormatIyuv, "qcif_iyuv.yuv"},
                      FormatCase{"Yv12", "qcif_yv12.yuv", kFormatYv12, "qcif_iyuv.yuv"},
                      FormatCase{"Yv12Header", "qcif_yv12.qorv", 0, "qcif_iyuv.yuv"},
                      FormatCase{"Yv16", "qcif_yv16.yuv", kFormatYv16, "qcif_yv16.yuv"},
                      FormatCase{"Uyvy", "qcif_uyvy.yuv", kFormatUyvy, "qcif_yv16.yuv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FfmpegPair, OneChangedChromaByteIsTheOnlyDifference) {
  CYuvPicture picture;
  std::string message;
  const auto iyuv = [] { return PictureGeometry{kFormatIyuv, 176, 144, 25}; };
  ASSERT_TRUE(picture.Open(TestDataPath("rawplayer/qcif_iyuv.yuv"), iyuv, &message)) << message;
  picture.diff.mode = kDiffSubtraction;
  ASSERT_TRUE(picture.OpenOriginal(TestDataPath("rawplayer/qcif_iyuv_patched.yuv"), &message)) << message;
  // Frame 1 holds the changed byte and frame 2 does not. Reading frame 2 afterwards must leave the
  // 1 recorded for the U plane, while the Y and V planes stay at -1.
  picture.ReadFrame(1);
  picture.ReadFrame(2);
  EXPECT_EQ(picture.diff.firstDiff[0], -1);
  EXPECT_EQ(picture.diff.firstDiff[1], 1);
  EXPECT_EQ(picture.diff.firstDiff[2], -1);
  // Sample 100 of the U plane, which follows 176 * 144 = 25344 luma bytes: index 25444.
  const size_t at = 176 * 144 + 100;
  picture.ReadFrame(1);
  const uint8_t src = picture.SourcePicture()[at];
  // The patched byte is 0, so subtracting it leaves the source value itself as the expected
  // difference.
  EXPECT_EQ(picture.OriginalPicture()[at], 0);
  EXPECT_EQ(picture.DifferencePicture()[at], src);
  picture.diff.mode = kDiffComparison;
  // Applies the new mode to the frame already read. Comparison marks the changed sample with 255,
  // and the count below proves that no other sample in the three planes is marked.
  picture.Refresh();
  EXPECT_EQ(picture.DifferencePicture()[at], 255);
  EXPECT_EQ(std::count(picture.DifferencePicture().begin(), picture.DifferencePicture().end(), 255), 1);
}

}  // namespace
