// Frames are stepped over whole: the rest of a frame longer than the data at
// hand is skipped (the caller's pending bytes, or the in-place processor's
// carry), never searched for sync words, so false sync words inside frames
// give no event, however the input is cut. Also a large ADTS file read the
// way the session reads files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/tests/audio_frames.h"
#include "spl/tests/audio_run.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

// A frame with a copy of its own header in the middle of its data.
std::vector<uint8_t> WithFalseSync(std::vector<uint8_t> frame, size_t headerSize) {
  std::copy_n(frame.begin(), headerSize, frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2));
  return frame;
}

struct StepCase {
  const char* name;
  AudioFormat format;
  std::vector<uint8_t> frame;
};

class FrameStep : public testing::TestWithParam<StepCase> {
 protected:
  static constexpr int kFrames = 12;
  std::vector<uint8_t> Stream() const { return Repeat(GetParam().frame, kFrames); }
  std::vector<int64_t> Expected() const {
    std::vector<int64_t> offsets;
    for (int i = 0; i < kFrames; ++i) offsets.push_back(int64_t{i} * static_cast<int64_t>(GetParam().frame.size()));
    return offsets;
  }
  static std::vector<int64_t> Offsets(const std::vector<AudioFrame>& frames) {
    std::vector<int64_t> offsets;
    for (const AudioFrame& f : frames) offsets.push_back(f.offset);
    return offsets;
  }
};

TEST_P(FrameStep, SkipsTheRestOfAFrameLongerThanTheBuffer) {
  // A 64-byte buffer holds a header but never a whole frame.
  for (uint32_t chunk : {7u, 40u, 64u}) {
    const auto frames =
        RunAudio(GetParam().format, Stream(), {.bufferCapacity = 64, .nextChunk = [chunk] { return chunk; }});
    EXPECT_EQ(Offsets(frames), Expected()) << "reads of " << chunk;
  }
}

TEST_P(FrameStep, DropsTheRestOfAFrameLongerThanThePiecesBuffered) {
  const std::vector<uint8_t> stream = Stream();
  for (size_t piece : {size_t{50}, size_t{183}}) {
    std::vector<PayloadPiece> pieces;
    for (size_t at = 0; at < stream.size(); at += piece)
      pieces.push_back({static_cast<int64_t>(at),
                        {stream.begin() + static_cast<std::ptrdiff_t>(at),
                         stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), at + piece))}});
    EXPECT_EQ(Offsets(RunAudioPieces(GetParam().format, pieces)), Expected()) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FrameStep,
    testing::Values(StepCase{"Adts", AudioFormat::Aac, WithFalseSync(AdtsFrame({.frameLength = 300}), 7)},
                    StepCase{"Ac3", AudioFormat::Ac3, WithFalseSync(Ac3Frame({}, 256), 8)},
                    StepCase{"MpegAudio", AudioFormat::MpegAudio, WithFalseSync(MpegAudioFrame(0xFFFB9064, 417), 4)}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Frames each behind a stray byte that forms a sync word with the frame's
// first byte: the search goes on at the next byte and finds every frame.
struct ResyncCase {
  const char* name;
  AudioFormat format;
  uint8_t stray;
  std::vector<uint8_t> frame;
};

class FrameResync : public testing::TestWithParam<ResyncCase> {};

TEST_P(FrameResync, FindsAFrameRightBehindAFalseSyncWord) {
  const ResyncCase& c = GetParam();
  const int kFrames = 8;
  std::vector<uint8_t> stream;
  std::vector<int64_t> expected;
  for (int i = 0; i < kFrames; ++i) {
    stream.push_back(c.stray);
    expected.push_back(static_cast<int64_t>(stream.size()));
    stream.insert(stream.end(), c.frame.begin(), c.frame.end());
  }
  std::vector<int64_t> offsets;
  for (const AudioFrame& f : RunAudio(c.format, stream)) offsets.push_back(f.offset);
  EXPECT_EQ(offsets, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FrameResync,
    testing::Values(ResyncCase{"Adts", AudioFormat::Aac, 0xFF, AdtsFrame({.frameLength = 300})},
                    ResyncCase{"Ac3", AudioFormat::Ac3, 0x77, Ac3Frame({}, 256)},
                    ResyncCase{"MpegAudio", AudioFormat::MpegAudio, 0xFF, MpegAudioFrame(0xFFFB9064, 417)}),
    [](const testing::TestParamInfo<ResyncCase>& info) { return std::string(info.param.name); });

// A sync word whose header does not parse, then more bytes without one than
// the session's buffer holds, then frames: the frames are still found.
TEST(FrameResync, FalseSyncBeforeALongStretchWithoutSyncLosesNoFrame) {
  std::vector<uint8_t> stream = {0xFF, 0xE0, kAudioFiller, kAudioFiller};
  stream.resize(5'000'000, 0);
  const std::vector<uint8_t> frames = Repeat(MpegAudioFrame(0xFFFB9064, 417), 10);
  stream.insert(stream.end(), frames.begin(), frames.end());
  EXPECT_EQ(RunAudio(AudioFormat::MpegAudio, stream).size(), 10u);
}

// The ADTS fixture repeated to 12 MB; every frame of every copy, and no
// other, whatever the read size.
TEST(LargeAdtsFile, ReadInMegabyteStepsGainsNoFalseFrame) {
  const std::vector<uint8_t> fixture = test_support::ReadTestData("a_aac.aac");
  const std::vector<AudioFrame> once = RunAudio(AudioFormat::Aac, fixture);
  ASSERT_FALSE(once.empty());
  const int copies = static_cast<int>(12'000'000 / fixture.size()) + 1;
  const std::vector<uint8_t> large = Repeat(fixture, copies);
  std::vector<AudioFrame> expected;
  for (int k = 0; k < copies; ++k) {
    for (AudioFrame f : once) {
      f.offset += int64_t{k} * static_cast<int64_t>(fixture.size());
      expected.push_back(f);
    }
  }
  EXPECT_EQ(RunAudio(AudioFormat::Aac, large), expected);
  // Odd, small reads cut thousands of frames.
  EXPECT_EQ(RunAudio(AudioFormat::Aac, large, {.nextChunk = [] { return 4093u; }}), expected);
}

}  // namespace
