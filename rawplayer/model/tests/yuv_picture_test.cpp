/*
 * Runs CYuvPicture on small files written to a temporary directory and checks how reading a frame
 * drives the difference, the statistics and the log. Pair builds a source and a reference that
 * agree except where a test wants otherwise, and its Open opens the source first, as OpenOriginal
 * needs one. Opening already reads and compares frame 0, so the expected counts, first differences
 * and log rows include that step.
 */
#include "rawplayer/model/yuv_picture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "rawplayer/model/tests/model_test_files.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

// A 4:2:0 frame of 384 bytes: luma at 0 to 255, the chroma planes at 256 to 319 and 320 to 383.
constexpr int kW = 16, kH = 16, kFrame = kW * kH * 3 / 2;

RawGeometryProvider Iyuv16() {
  return [] { return PictureGeometry{kFormatIyuv, kW, kH, 25}; };
}

// A source of `frames` frames and a reference of `refFrames` frames, equal
// but for one byte of frame `patchedFrame` at frame offset `patchedAt`.
struct Pair {
  TempDir dir;
  std::vector<uint8_t> source;
  std::vector<uint8_t> reference;
  // With patchedFrame at -1 the frames that both files have are identical.
  Pair(int frames, int refFrames, int patchedFrame = -1, int patchedAt = 0) {
    source = PatternBytes(static_cast<size_t>(kFrame) * frames, 1);
    reference.assign(source.begin(), source.begin() + std::min(frames, refFrames) * kFrame);
    // Frames beyond the source's are zero, so a longer reference needs no pattern of its own.
    if (refFrames > frames) reference.resize(static_cast<size_t>(kFrame) * refFrames, 0);
    // Flipping one bit changes the byte by exactly 16, up or down, so the patched sample can't
    // come out equal to the source.
    if (patchedFrame >= 0) reference[patchedFrame * kFrame + patchedAt] ^= 0x10;
    WriteBytes(dir.File("src.yuv"), "", source);
    WriteBytes(dir.File("ref.yuv"), "", reference);
  }
  // Returns void because the ASSERT macros need it. The difference mode and the statistics mode
  // have to be set before this call if they should apply to frame 0, which is read in here.
  void Open(CYuvPicture* picture) {
    std::string message;
    ASSERT_TRUE(picture->Open(dir.File("src.yuv"), Iyuv16(), &message)) << message;
    ASSERT_TRUE(picture->OpenOriginal(dir.File("ref.yuv"), &message)) << message;
  }
};

struct PatchCase {
  const char* name;
  int at;     // byte offset in the frame
  int plane;  // plane holding it
};

class FirstDifference : public ::testing::TestWithParam<PatchCase> {};

// Patches one byte of frame 3 and follows it through the comparison: the first difference is kept
// over later equal frames, the equal flags describe only the frame last processed, and reopening
// either file forgets both.
TEST_P(FirstDifference, OnlyThePatchedPlaneRecordsItsFrame) {
  const PatchCase& c = GetParam();
  Pair pair(6, 6, 3, c.at);
  CYuvPicture picture;
  picture.diff.mode = kDiffComparison;
  pair.Open(&picture);
  for (int n = 0; n <= 5; ++n) picture.ReadFrame(n);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(picture.diff.firstDiff[p], p == c.plane ? 3 : -1) << "plane " << p;

  // The loop ended on frame 5, where the planes are equal, so frame 3 has to be read again before
  // its flags and its difference picture can be checked.
  picture.ReadFrame(3);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(picture.diff.equal[p], p == c.plane ? 0 : 1);
  const uint8_t src = pair.source[3 * kFrame + c.at], ref = pair.reference[3 * kFrame + c.at];
  // Comparison mode marks a differing sample with 255 and equal ones with 0, which leaves 383
  // zeros. Subtraction shows the distance itself, 16 here.
  EXPECT_EQ(picture.DifferencePicture()[c.at], 255);
  EXPECT_EQ(std::count(picture.DifferencePicture().begin(), picture.DifferencePicture().end(), 0), kFrame - 1);
  picture.diff.mode = kDiffSubtraction;
  picture.Refresh();
  EXPECT_EQ(picture.DifferencePicture()[c.at], std::abs(src - ref));

  picture.diff.ResetFirstDiff(c.plane);
  EXPECT_EQ(picture.diff.firstDiff[c.plane], -1);
  // After the reset, going back to the patched frame finds the difference again and records the
  // same index.
  picture.ReadFrame(3);
  EXPECT_EQ(picture.diff.firstDiff[c.plane], 3);

  // A reference or source opened again starts from nothing seen.
  std::string message;
  ASSERT_TRUE(picture.OpenOriginal(pair.dir.File("ref.yuv"), &message));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(picture.diff.firstDiff[p], -1) << "plane " << p;
  // Sets the first difference to 3 again. Without this, the check after reopening the source would
  // find -1 whatever Open did.
  picture.ReadFrame(3);
  ASSERT_TRUE(picture.Open(pair.dir.File("src.yuv"), Iyuv16(), &message));
  for (int p = 0; p < 3; ++p) EXPECT_EQ(picture.diff.firstDiff[p], -1) << "plane " << p;
}

// 17 lies in luma, 261 is sample 5 of the first chroma plane and 329 is sample 9 of the second.
INSTANTIATE_TEST_SUITE_P(Planes, FirstDifference,
                         ::testing::Values(PatchCase{"Luma", 17, 0}, PatchCase{"FirstChroma", 256 + 5, 1},
                                           PatchCase{"SecondChroma", 256 + 64 + 9, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a difference picture the planes are still compared.
TEST(Difference, ModeNoneStillTracksTheFirstDifference) {
  Pair pair(2, 2, 1, 0);
  CYuvPicture picture;
  pair.Open(&picture);
  // Frame 0 was compared while opening and is equal; the patch is in frame 1. The difference
  // picture stays zero even there.
  EXPECT_EQ(picture.diff.firstDiff[0], -1);
  EXPECT_EQ(picture.diff.equal[0], 1);
  picture.ReadFrame(1);
  EXPECT_EQ(picture.diff.firstDiff[0], 1);
  EXPECT_EQ(picture.diff.equal[0], 0);
  EXPECT_EQ(picture.DifferencePicture(), std::vector<uint8_t>(kFrame, 0));
}

// Recording on while another reference opens: a new header names the new
// pair, with the files' frame counts, and its rows follow it.
TEST(Reference, AnotherReferenceStartsItsOwnSectionOfTheLog) {
  Pair pair(10, 8);
  std::vector<uint8_t> longer = pair.source;
  longer.resize(static_cast<size_t>(kFrame) * 12, 0);
  WriteBytes(pair.dir.File("ref12.yuv"), "", longer);
  CYuvPicture picture;
  picture.statistics.SetMode(kStatPsnr);
  pair.Open(&picture);
  // Recording starts after opening, so the frame 0 measured by Open has no row and the first row
  // is that of frame 1.
  picture.statistics.recording = true;
  const std::string log = pair.dir.File("log.csv");
  ASSERT_EQ(picture.statistics.StartLog(log, picture.LogSources()), S_OK);
  picture.ReadFrame(1);
  std::string message;
  ASSERT_TRUE(picture.OpenOriginal(pair.dir.File("ref12.yuv"), &message)) << message;
  picture.ReadFrame(1);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string ref8 = pair.dir.File("ref.yuv"), ref12 = pair.dir.File("ref12.yuv");
  const std::string titles = "fr_num,PSNR_curY,PSNR_curU,PSNR_curV,PSNR_curYUV,PSNR_avrY,PSNR_avrU,PSNR_avrV,"
                             "PSNR_avrYUV";
  // Five header lines and the row of frame 1, then five header lines for the new pair and two
  // rows: OpenOriginal reads frame 0 itself, and the test then reads frame 1.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[1], "original file: " + ref8 + " (8 fr)");
  EXPECT_EQ(lines[4], titles);
  EXPECT_EQ(lines[5].substr(0, 2), "1,");
  EXPECT_EQ(lines[6], "source file: " + pair.dir.File("src.yuv") + " (10 fr)");
  EXPECT_EQ(lines[7], "original file: " + ref12 + " (12 fr)");
  EXPECT_EQ(lines[10], titles);
  EXPECT_EQ(lines[11].substr(0, 2), "0,");
  EXPECT_EQ(lines[12].substr(0, 2), "1,");
}

TEST(Reference, ShorterReferenceLeavesLaterFramesUnmeasuredAndBlack) {
  Pair pair(10, 8);
  CYuvPicture picture;
  picture.diff.mode = kDiffSubtraction;
  picture.statistics.SetMode(kStatPsnr);
  pair.Open(&picture);
  EXPECT_EQ(picture.Original().LastFrameIndex(), 7);
  // Open has measured frame 0, so starting at 1 counts each paired frame once: 0 to 7 make 8.
  // Frames 8 and 9 have no partner and must clear what frame 7 left in both pictures.
  for (int n = 1; n <= 9; ++n) picture.ReadFrame(n);
  EXPECT_EQ(picture.statistics.FramesMeasured(), 8);  // frames 0..7
  EXPECT_FALSE(picture.HasReferenceFrame());
  EXPECT_EQ(picture.DifferencePicture(), std::vector<uint8_t>(kFrame, 0));
  EXPECT_EQ(picture.OriginalPicture(), std::vector<uint8_t>(kFrame, 0));
}

TEST(Reference, OffsetStaysWithinTheReferenceFrames) {
  Pair pair(10, 8);
  CYuvPicture picture;
  pair.Open(&picture);
  // From source frame 5 the reference can move to 6 and 7, its last frame, so the third step is
  // refused.
  picture.ReadFrame(5);
  EXPECT_TRUE(picture.IncrementOffset());
  EXPECT_TRUE(picture.IncrementOffset());
  EXPECT_FALSE(picture.IncrementOffset());
  EXPECT_EQ(picture.FrameOffset(), 2);
  EXPECT_TRUE(std::equal(picture.OriginalPicture().begin(), picture.OriginalPicture().end(),
                         pair.reference.begin() + 7 * kFrame));
  // With offset 2, source frame 1 is paired with reference frame 3. Three steps back reach frame 0
  // at offset -1, and the fourth is refused.
  picture.ReadFrame(1);
  EXPECT_TRUE(picture.DecrementOffset());
  EXPECT_TRUE(picture.DecrementOffset());
  EXPECT_TRUE(picture.DecrementOffset());
  EXPECT_FALSE(picture.DecrementOffset());
  EXPECT_EQ(picture.FrameOffset(), -1);
}

TEST(Reference, HeaderReferenceUsesItsOwnHeaderAndMustMatchTheSource) {
  Pair pair(3, 3);
  WriteBytes(pair.dir.File("ref.qorv"), "Qorv 1 16 16 420 25\n", pair.source);
  WriteBytes(pair.dir.File("other.qorv"), "Qorv 1 32 16 420 25\n", pair.source);
  CYuvPicture picture;
  picture.statistics.SetMode(kStatPsnr);
  std::string message;
  ASSERT_TRUE(picture.Open(pair.dir.File("src.yuv"), Iyuv16(), &message));
  ASSERT_TRUE(picture.OpenOriginal(pair.dir.File("ref.qorv"), &message)) << message;
  // The header isn't counted as picture data: the three frames after it give a last index of 2.
  EXPECT_EQ(picture.Original().LastFrameIndex(), 2);
  EXPECT_EQ(picture.statistics.Values(kStatPsnr)->curY, 99.99f);
  // A width of 32 doesn't match the source, so the reference is closed again and the one opened
  // before it is gone too.
  EXPECT_FALSE(picture.OpenOriginal(pair.dir.File("other.qorv"), &message));
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(picture.OriginalOpen());
  EXPECT_FALSE(picture.OpenOriginal(pair.dir.File("missing.yuv"), &message));
  EXPECT_EQ(message, "Cant open file: \"" + pair.dir.File("missing.yuv") + "\"");
}

}  // namespace
