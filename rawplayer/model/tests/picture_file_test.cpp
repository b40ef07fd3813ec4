/*
 * Exercises PictureFile and the Qorv header parser on small files written to temporary
 * directories. Most tests write a header and patterned bytes, open the file with a geometry
 * provider, and compare the geometry, frame count or frame bytes with values worked out by hand.
 * The provider stands for the user's answer about a raw file, so header files get one that fails
 * the test when asked. Other cases cover refusals, files with a cut last frame, offsets past 2 GB
 * and both chroma orders.
 */
#include "rawplayer/model/picture_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "rawplayer/model/qorv_header.h"
#include "rawplayer/model/tests/model_test_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using test_support::TempDir;

// Captures by value, because the returned provider is called after these parameters are gone.
RawGeometryProvider Raw(int format, int w, int h, int rate = 25) {
  return [=] { return PictureGeometry{format, w, h, rate}; };
}

// ADD_FAILURE records the failure without leaving the function, so the lambda still has to return
// a geometry.
RawGeometryProvider NeverAsked() {
  return [] {
    ADD_FAILURE() << "a header file asked for raw parameters";
    return PictureGeometry{};
  };
}

// The wrong word differs only in its last letter, so a check that stopped after three letters
// would be caught.
TEST(QorvMagic, AcceptsAnyCaseOfTheFourLetters) {
  const uint8_t mixed[4] = {'q', 'O', 'R', 'V'};
  const uint8_t wrong[4] = {'Q', 'o', 'r', 'w'};
  EXPECT_TRUE(IsQorvMagic(mixed));
  EXPECT_FALSE(IsQorvMagic(wrong));
}

// For a refused header only the name, text and opens flag matter; the numbers after them are not
// compared.
struct HeaderCase {
  const char* name;
  std::string header;
  bool opens;
  int format, width, height, rate;
  int64_t firstFrame;
};

class HeaderFile : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderFile, OpensOrIsRefusedWithoutReadingFrames) {
  const HeaderCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("f.qorv");
  // One whole picture of the largest header at least: a file opens only with one.
  WriteBytes(path, c.header, PatternBytes(352 * 288 * 2, 1));
  PictureFile file;
  std::string message;
  const bool opened = file.Open(path, NeverAsked(), &message);
  // Fatal on a mismatch, since the checks below depend on which way the open went.
  ASSERT_EQ(opened, c.opens) << message;
  if (!c.opens) {
    EXPECT_FALSE(file.IsOpen());
    // Every refusal says why, naming the file.
    EXPECT_NE(message.find(path), std::string::npos) << message;
    return;
  }
  EXPECT_EQ(file.Geometry().format, c.format);
  EXPECT_EQ(file.Geometry().width, c.width);
  EXPECT_EQ(file.Geometry().height, c.height);
  EXPECT_EQ(file.Geometry().rate, c.rate);
  EXPECT_EQ(file.HeaderBytes(), c.firstFrame);
}

// The last number is the header length including the newline: "Qorv 1 352 288 420R 25" has 22
// characters, so frames start at 23. The refused rows fail at different stages: 420r at the type
// lookup, 10240 digits at the 16-character limit, 176x at the number conversion, and -2 or 100000
// only at the geometry range, as both are valid integers. Height 287 is allowed for 4:2:2 because
// its chroma planes keep the full height.
const HeaderCase kHeaderCases[] = {
    {"Version0Iyuv", "Qorv 0 176 144 420 30\n", true, kFormatIyuv, 176, 144, 30, 22},
    {"Version1Yv12MixedCaseMagic", "qORv 1 352 288 420R 25\n", true, kFormatYv12, 352, 288, 25, 23},
    {"Yv16", "Qorv 1 16 16 422 50\n", true, kFormatYv16, 16, 16, 50, 20},
    {"Uyvy", "Qorv 1 16 16 UYVY 1\n", true, kFormatUyvy, 16, 16, 1, 20},
    {"TypeTokenIsCaseSensitive", "Qorv 1 176 144 420r 30\n", false, 0, 0, 0, 0, 0},
    {"UnknownVersion", "Qorv 2 176 144 420 30\n", false, 0, 0, 0, 0, 0},
    {"OverlongToken", "Qorv 1 " + std::string(10240, '9') + " 144 420 30\n", false, 0, 0, 0, 0, 0},
    {"ZeroWidth", "Qorv 1 0 144 420 30\n", false, 0, 0, 0, 0, 0},
    {"NegativeWidth", "Qorv 1 -2 144 420 30\n", false, 0, 0, 0, 0, 0},
    {"OddWidth", "Qorv 1 351 288 420 30\n", false, 0, 0, 0, 0, 0},
    {"OddHeight420", "Qorv 1 352 287 420 30\n", false, 0, 0, 0, 0, 0},
    {"OddHeight422Allowed", "Qorv 1 352 287 422 30\n", true, kFormatYv16, 352, 287, 30, 22},
    {"HugeWidth", "Qorv 1 100000 144 420 30\n", false, 0, 0, 0, 0, 0},
    {"ZeroRate", "Qorv 1 176 144 420 0\n", false, 0, 0, 0, 0, 0},
    {"NotANumber", "Qorv 1 176x 144 420 30\n", false, 0, 0, 0, 0, 0},
    {"CutShort", "Qorv 1 176", false, 0, 0, 0, 0, 0},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderFile, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderFile, FirstFrameStartsOneByteAfterTheRateToken) {
  TempDir dir;
  const std::string path = dir.File("f.qorv");
  // Two frames of 176 * 144 * 3 / 2 = 38016 bytes each.
  std::vector<uint8_t> frames = PatternBytes(38016 * 2, 3);
  WriteBytes(path, "Qorv 0 176 144 420 30\n", frames);
  PictureFile file;
  std::string message;
  ASSERT_TRUE(file.Open(path, NeverAsked(), &message));
  EXPECT_EQ(file.FrameSize(), 38016);
  EXPECT_EQ(file.LastFrameIndex(), 1);
  std::vector<uint8_t> picture(38016);
  // Reads the second frame, so both the header length and the frame size enter the offset.
  // Neighbouring pattern bytes differ, and an offset wrong by one byte would fail the comparison.
  ASSERT_TRUE(file.ReadFrame(1, picture.data()));
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), frames.begin() + 38016));
}

// The expected text is exact, including the two spaces before the quoted path.
TEST(PictureFile, UnopenablePathGivesTheCantOpenMessage) {
  PictureFile file;
  std::string message;
  EXPECT_FALSE(file.Open("/nonexistent/x.yuv", Raw(kFormatIyuv, 16, 16), &message));
  EXPECT_EQ(message, "Cant open file  \"/nonexistent/x.yuv\"");
}

// Rows with a header leave geometry at its default of 0x0, which would be refused if it were used
// in place of the header.
struct RawCase {
  const char* name;
  std::string header;  // "" for a raw file
  PictureGeometry geometry;
  size_t bytes;
  bool opens;
  int lastIndex;
  int64_t trailing;  // bytes of a cut last picture, not shown
};

class RawFile : public ::testing::TestWithParam<RawCase> {};

// Only whole pictures are shown; a file without one is refused, saying so.
TEST_P(RawFile, LastFrameIndexCountsWholeFrames) {
  const RawCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("f.yuv");
  WriteBytes(path, c.header, PatternBytes(c.bytes, 2));
  PictureFile file;
  std::string message;
  const auto g = c.geometry;
  ASSERT_EQ(file.Open(path, [g] { return g; }, &message), c.opens) << message;
  if (!c.opens) {
    EXPECT_NE(message.find(path), std::string::npos) << message;
    return;
  }
  EXPECT_EQ(file.LastFrameIndex(), c.lastIndex);
  EXPECT_EQ(file.TrailingBytes(), c.trailing);
  // The warning must be empty exactly when no bytes are left over.
  EXPECT_EQ(TrailingBytesWarning(file).empty(), c.trailing == 0) << TrailingBytesWarning(file);
}

// A 16x16 frame takes 384 bytes in 4:2:0 and 512 in UYVY. The cut file has 384 * 5 / 2 = 960
// bytes: two whole frames, so last index 1, and 192 left over. RateZeroRefused has one whole
// frame, so its refusal comes from the rate and not from the size.
const RawCase kRawCases[] = {
    {"TenWholeFrames", "", {kFormatIyuv, 16, 16, 25}, 384 * 10, true, 9, 0},
    {"TenFramesAndOneByte", "", {kFormatIyuv, 16, 16, 25}, 384 * 10 + 1, true, 9, 1},
    {"TwoAndAHalfFrames", "Qorv 1 16 16 420 25\n", {}, 384 * 5 / 2, true, 1, 192},
    {"UyvyFourFrames", "", {kFormatUyvy, 16, 16, 25}, 512 * 4, true, 3, 0},
    {"EmptyFile", "", {kFormatIyuv, 16, 16, 25}, 0, false, 0, 0},
    {"HalfAFrame", "", {kFormatIyuv, 16, 16, 25}, 192, false, 0, 0},
    {"HeaderOnly", "Qorv 1 16 16 420 25\n", {}, 0, false, 0, 0},
    {"RateZeroRefused", "", {kFormatIyuv, 16, 16, 0}, 384, false, 0, 0},
    {"OddWidthRefused", "", {kFormatYv16, 15, 16, 25}, 384, false, 0, 0},
    {"NoFormatRefused", "", {kNoPicture, 16, 16, 25}, 384, false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Raw, RawFile, ::testing::ValuesIn(kRawCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Packs planar 4:2:2 into U Y0 V Y1.
std::vector<uint8_t> PackUyvy(const std::vector<uint8_t>& planar, int w, int h) {
  std::vector<uint8_t> out(planar.size());
  const uint8_t* y = planar.data();
  // For 16x16 the U plane starts at 256 and the V plane at 384, each with 128 samples.
  const uint8_t* u = y + w * h;
  const uint8_t* v = u + w * h / 2;
  for (int r = 0; r < h; ++r)
    for (int j = 0; j < w / 2; ++j) {
      // Two pixels share one group of four bytes. With w = 16, r = 1 and j = 3 the group starts at
      // byte (16 + 6) * 2 = 44 and takes luma samples 22 and 23 and chroma sample 11 of each
      // plane.
      uint8_t* s = &out[(r * w + 2 * j) * 2];
      s[0] = u[r * w / 2 + j];
      s[1] = y[r * w + 2 * j];
      s[2] = v[r * w / 2 + j];
      s[3] = y[r * w + 2 * j + 1];
    }
  return out;
}

TEST(PictureFile, UyvyFramesUnpackToPlanar422) {
  TempDir dir;
  const int w = 16, h = 16;
  std::vector<uint8_t> planar = PatternBytes(512 * 4, 5), packed;
  // Packs frame by frame, since the three planes are contiguous only within one frame.
  for (int f = 0; f < 4; ++f) {
    std::vector<uint8_t> one(planar.begin() + f * 512, planar.begin() + (f + 1) * 512);
    auto p = PackUyvy(one, w, h);
    packed.insert(packed.end(), p.begin(), p.end());
  }
  WriteBytes(dir.File("u.qorv"), "Qorv 1 16 16 UYVY 25\n", packed);
  PictureFile file;
  std::string message;
  ASSERT_TRUE(file.Open(dir.File("u.qorv"), NeverAsked(), &message));
  EXPECT_EQ(file.LastFrameIndex(), 3);
  EXPECT_EQ(file.Layout().chromaOffset, 256);
  // Counted from the start of the U plane, not of the frame: V begins at 256 + 128 = 384.
  EXPECT_EQ(file.Layout().chromaOffset2, 128);
  std::vector<uint8_t> picture(512);
  // A frame from the middle of the file shows that packed frames are also located by their own
  // index.
  ASSERT_TRUE(file.ReadFrame(2, picture.data()));
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), planar.begin() + 2 * 512));
}

// A file cut after it was opened: the bytes it still holds, then zeros.
TEST(PictureFile, UyvyFrameCutAfterOpeningIsCompletedWithZeros) {
  TempDir dir;
  std::vector<uint8_t> bytes = PatternBytes(512 * 2, 6);
  WriteBytes(dir.File("u.yuv"), "", bytes);
  PictureFile file;
  std::string message;
  ASSERT_TRUE(file.Open(dir.File("u.yuv"), Raw(kFormatUyvy, 16, 16), &message));
  ASSERT_EQ(file.LastFrameIndex(), 1);
  // Leaves frame 0 whole and 100 bytes of frame 1, which is 25 groups of four or 50 pixels. The
  // cut comes after Open, so the frame count is already fixed and frame 1 can still be asked for.
  ASSERT_EQ(::truncate(dir.File("u.yuv").c_str(), 512 + 100), 0);
  std::vector<uint8_t> picture(512);
  // Leaves nonzero bytes behind, so a short read that did not clear the rest would show up in
  // frame 1.
  ASSERT_TRUE(file.ReadFrame(0, picture.data()));  // a full frame fills the scratch buffer first
  ASSERT_TRUE(file.ReadFrame(1, picture.data()));
  std::vector<uint8_t> tail(bytes.begin() + 512, bytes.begin() + 512 + 100);
  tail.resize(512, 0);
  // The 100 bytes the file holds, unpacked; every sample after them is 0.
  std::vector<uint8_t> planarTail(512);
  // The inverse of PackUyvy for 16x16, with the U plane at 256 and the V plane at 384.
  for (int r = 0; r < 16; ++r)
    for (int j = 0; j < 8; ++j) {
      const uint8_t* s = &tail[(r * 16 + 2 * j) * 2];
      planarTail[256 + r * 8 + j] = s[0];
      planarTail[r * 16 + 2 * j] = s[1];
      planarTail[384 + r * 8 + j] = s[2];
      planarTail[r * 16 + 2 * j + 1] = s[3];
    }
  EXPECT_EQ(picture, planarTail);
}

TEST(PictureFile, FrameBeyondTwoGigabytesReadsFromItsOwnOffset) {
  TempDir dir;
  const std::string path = dir.File("big.yuv");
  const int64_t frameSize = 1920 * 1080 * 3 / 2;
  // 3 GB holds 1035 whole frames of 3110400 bytes, so n is 1034 and its offset is 3216153600,
  // beyond a signed 32-bit integer.
  const int64_t n = (int64_t{3} << 30) / frameSize - 1;  // well past 2 GB
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Extends the file with zeros without writing them. Only frame n then gets a pattern, so a read
  // from another frame's offset would not match.
  ASSERT_EQ(::ftruncate(fd, int64_t{3} << 30), 0);
  const std::vector<uint8_t> frame = PatternBytes(static_cast<size_t>(frameSize), 9);
  ASSERT_EQ(::pwrite(fd, frame.data(), frame.size(), n * frameSize), static_cast<ssize_t>(frame.size()));
  ::close(fd);
  PictureFile file;
  std::string message;
  ASSERT_TRUE(file.Open(path, Raw(kFormatIyuv, 1920, 1080), &message));
  EXPECT_EQ(file.LastFrameIndex(), (int64_t{3} << 30) / frameSize - 1);
  std::vector<uint8_t> picture(static_cast<size_t>(frameSize));
  ASSERT_TRUE(file.ReadFrame(n, picture.data()));
  EXPECT_EQ(picture, frame);
}

// The committed FFmpeg pair: the same pictures as 4:2:0 and 4:2:2 files.
TEST(PictureFile, Yv12FileReadsAsTheIyuvFileFfmpegMade) {
  const auto iyuv = test_support::ReadTestData("metrics/cif420_ref.yuv");
  // With no data the comparison below would have nothing to check, so a missing file has to fail
  // here.
  ASSERT_FALSE(iyuv.empty());
  const size_t frame = 352 * 288 * 3 / 2, luma = 352 * 288, quarter = luma / 4;
  std::vector<uint8_t> yv12(iyuv);
  // Swapping the two chroma quarters of each frame turns IYUV storage into YV12. In a 352x288
  // frame the luma takes 101376 bytes and each quarter 25344.
  for (size_t f = 0; f + frame <= yv12.size(); f += frame)
    std::swap_ranges(yv12.begin() + f + luma, yv12.begin() + f + luma + quarter,
                     yv12.begin() + f + luma + quarter);
  TempDir dir;
  WriteBytes(dir.File("v.qorv"), "Qorv 1 352 288 420R 25\n", yv12);
  PictureFile file;
  std::string message;
  ASSERT_TRUE(file.Open(dir.File("v.qorv"), NeverAsked(), &message));
  EXPECT_EQ(file.LastFrameIndex(), 4);
  std::vector<uint8_t> picture(frame);
  for (int f = 0; f <= file.LastFrameIndex(); ++f) {
    ASSERT_TRUE(file.ReadFrame(f, picture.data()));
    // The IYUV bytes are the expectation because a YV12 frame in memory has U before V again.
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), iyuv.begin() + f * frame)) << "frame " << f;
  }
}

}  // namespace
