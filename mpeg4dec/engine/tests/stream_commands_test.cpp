// The stream object and its commands, driven the way the decoder filter
// drives it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

// Drives a decoder stream through its Control and Push function pointers and checks return values,
// status bits and the structures handed back. The stream tests start from NewStream, which issues
// RESET, except one that leaves RESET out to get a stream without a core. Nothing is decoded until
// OPEN with a description or START has been given, and the status read after a push tells what
// that push did. Where the interface shows too little, the tests look through the engine member at
// the core's options, its count of unsupported pictures or the output buffer.
StreamPtr NewStream() {
  StreamPtr s(CreateDecoderStream());
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_RESET, nullptr, 0), 0);
  return s;
}

class OptionSize : public testing::TestWithParam<int> {};

TEST_P(OptionSize, OnlyTheFortyByteBlockIsApplied) {
  StreamPtr s = NewStream();
  // The two values set below are non-zero because the core's options read 0 after RESET, so an
  // ignored block can be told from an applied one.
  DecoderOptions o{};
  o.skipMode = 2;
  o.bDropRate = 700;
  s->Control(s.get(), 0, DECODER_CMD_SET_OPTIONS, &o, GetParam());
  const CoreOptions& c = s->engine->Core()->options;
  EXPECT_EQ(c.skipMode, GetParam() == 40 ? 2u : 0u);
  EXPECT_EQ(c.bDropRate, GetParam() == 40 ? 700u : 0u);
}

// One byte to either side of 40: the size has to match exactly, so a larger block is ignored just
// as a shorter one is.
INSTANTIATE_TEST_SUITE_P(Sizes, OptionSize, testing::Values(39, 40, 41),
                         [](const auto& info) { return "Size" + std::to_string(info.param); });

TEST(StreamCommands, ASkipModeOtherThanOneOrTwoReachesTheCoreAsZero) {
  StreamPtr s = NewStream();
  DecoderOptions o{};
  o.skipMode = 3;
  o.brightness = 32;
  o.contrast = 0;
  // The brightness and contrast results below prove that the block was applied, so the zero skip
  // mode comes from mapping 3 to 0 and not from the whole block being ignored.
  s->Control(s.get(), 0, DECODER_CMD_SET_OPTIONS, &o, sizeof o);
  const CoreOptions& c = s->engine->Core()->options;
  EXPECT_EQ(c.skipMode, 0u);
  EXPECT_EQ(c.brightnessOffset, -64);
  EXPECT_EQ(c.contrastOffset, -100);
  EXPECT_EQ(c.contrastFactor, 0.0);
}

// The codes hold their first character in the lowest byte: 0x30323449 is the bytes 49 34 32 30,
// which read "I420".
struct FourccCase {
  const char* name;
  uint32_t fourcc;
  int32_t code, bits;
};
class OutputFourcc : public testing::TestWithParam<FourccCase> {};

TEST_P(OutputFourcc, MapsToItsTypeCodeAndBitsPerPixel) {
  const OutputType t = OutputTypeOf(GetParam().fourcc);
  EXPECT_EQ(t.code, GetParam().code);
  EXPECT_EQ(t.bitsPerPixel, GetParam().bits);
}

// The last case pins the fallback: an unlisted code gives type code 1 and 12 bits, the same pair
// as YV12, and not an error.
INSTANTIATE_TEST_SUITE_P(
    Fourccs, OutputFourcc,
    testing::Values(FourccCase{"I420", 0x30323449, 0, 12}, FourccCase{"YV12", 0x32315659, 1, 12},
                    FourccCase{"YUY2", 0x32595559, 2, 16}, FourccCase{"UYVY", 0x59565955, 4, 16},
                    FourccCase{"BGR3", 0x33524742, 6, 24}, FourccCase{"R565", 0x35363552, 8, 16},
                    FourccCase{"UnknownIsYV12", MakeFourCC('A', 'B', 'C', 'D'), 1, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// H.263+ with advanced intra coding from FFmpeg, which adds modified
// quantisation: every picture is skipped for that tool alone (advanced
// intra coding is decoded), and a caller on any thread can learn it.
TEST(StreamCommands, RefusedPicturesAndTheirToolsAreTold) {
  StreamPtr s = NewStream();
  // Non-zero start values, so the zeros expected below can only have been written by the command.
  RefusedPictures refused{-1, 1, 1};
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_REFUSED, &refused, sizeof refused), 0);
  EXPECT_EQ(refused.pictures, 0);
  EXPECT_EQ(refused.tools, 0u);
  s->Control(s.get(), 0, DECODER_CMD_START, nullptr, 0);
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_h263p_aic_mq.263");
  // A push that skipped a picture, and only such a push, says so in the
  // status word.
  int64_t counted = 0;
  // Compares the status of the latest push with the growth of the running count since the previous
  // call. It has to run after each push: if the count rose from 3 to 4 in a push that went
  // unchecked, the next push would be blamed for it.
  const auto skipped = [&] {
    const bool told = (s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & DECODER_STATUS_REFUSED) != 0;
    RefusedPictures now{};
    s->Control(s.get(), 0, DECODER_CMD_GET_REFUSED, &now, sizeof now);
    EXPECT_EQ(told, now.pictures > counted) << "after " << counted;
    counted = now.pictures;
  };
  for (const Unit& u : SplitUnits(stream)) {
    s->Push(s.get(), stream.data() + u.begin, static_cast<int32_t>(u.end - u.begin));
    skipped();
  }
  // A null push drains what is still waiting; the limit of 4 keeps a stream that never answers 0
  // from hanging the test.
  for (int i = 0; i < 4 && s->Push(s.get(), nullptr, 0) != 0; ++i) skipped();
  ASSERT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_REFUSED, &refused, sizeof refused), 0);
  EXPECT_GT(refused.pictures, 0);
  EXPECT_EQ(refused.pictures, s->engine->Core()->picturesUnsupported);
  // Equality, not a bit test: a bit for any other tool would fail here.
  EXPECT_EQ(refused.tools, ToolBit(UnsupportedTool::ModifiedQuantisation));
  // A block one byte too small is answered with an error code, unlike an options block of the
  // wrong size, which is ignored.
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_REFUSED, &refused, sizeof refused - 1), kEngineInvalidArg);
}

TEST(StreamCommands, FormatIsRefusedBeforeAnyLayerAndGivenAfterIt) {
  StreamPtr s = NewStream();
  PictureFormat* format = nullptr;
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_FORMAT, &format, sizeof format), kEngineFail);
  EXPECT_EQ(format, nullptr);
  s->Control(s.get(), 0, DECODER_CMD_START, nullptr, 0);
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_intra_q31.m4v");
  // The beginning of the stream is enough: the format is known once the layer header has been
  // taken, whether or not a picture has come out.
  s->Push(s.get(), stream.data(), 2000);
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & DECODER_STATUS_FORMAT,
            static_cast<int32_t>(DECODER_STATUS_FORMAT));
  // The command fills in a pointer, so the size passed is that of the pointer. Success is asserted
  // because the next lines dereference it.
  ASSERT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_FORMAT, &format, sizeof format), 0);
  EXPECT_EQ(format->width, 352);
  EXPECT_EQ(format->height, 288);
}

TEST(StreamCommands, PushBeforeOpenDecodesNothingAndStartSwitchesToDecoding) {
  StreamPtr s = NewStream();
  RecordingDecoder decoder;
  s->engine->SetPictureDecoder(&decoder);
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_intra_q31.m4v");
  // Here 0 means that nothing was taken, while on an open stream it means that more pictures wait.
  EXPECT_EQ(s->Push(s.get(), stream.data(), static_cast<int32_t>(stream.size())), 0);
  EXPECT_TRUE(decoder.seen.empty());
  // A null output description is ignored: still not open.
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_OPEN, nullptr, 64), 0);
  EXPECT_EQ(s->Push(s.get(), stream.data(), static_cast<int32_t>(stream.size())), 0);
  EXPECT_TRUE(decoder.seen.empty());
  // START needs no output description, so the decoder can be watched without a picture buffer.
  s->Control(s.get(), 0, DECODER_CMD_START, nullptr, 0);
  // The whole stream in one sample: 0 while more pictures wait, and the
  // same sample again collects them without taking its bytes twice.
  int pushes = 0;
  while (s->Push(s.get(), stream.data(), static_cast<int32_t>(stream.size())) == 0) ASSERT_LT(++pushes, 100);
  while (s->Push(s.get(), nullptr, 0) != 0) ASSERT_LT(++pushes, 100);
  // 25 is one pass through the stream: the two pushes made before START left no bytes behind to be
  // decoded later.
  EXPECT_EQ(decoder.seen.size(), 25u);
}

TEST(StreamCommands, PictureTimeGivesTheRecordForSize24AndTheStartTimeOtherwise) {
  StreamPtr s = NewStream();
  int32_t words[2] = {0, 0};
  // Both words are non-zero and differ, so a lost or swapped word would show.
  const int32_t time[2] = {123456, 7};
  s->Control(s.get(), 0, DECODER_CMD_SET_SAMPLE_TIME, const_cast<int32_t*>(time), 8);
  // Before any push: the stored sample time.
  s->Control(s.get(), 0, DECODER_CMD_GET_PICTURE_TIME, words, 8);
  EXPECT_EQ(words[0], 123456);
  EXPECT_EQ(words[1], 7);
  DecoderOutputDesc desc{};
  // I420 takes 12 bits per pixel: 352 * 288 * 3 / 2 = 152064 bytes. The height below is negative,
  // and the buffer is sized from its magnitude.
  std::vector<uint8_t> picture(352 * 288 * 3 / 2);
  desc.width = 352;
  desc.height = -288;
  desc.fourcc = MakeFourCC('I', '4', '2', '0');
  desc.buffer = picture.data();
  desc.bufferSize = picture.size();
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_intra_q31.m4v");
  const std::vector<Unit> units = SplitUnits(stream);
  // The filter's order: a time, open, push, status; the first two pictures
  // go in one sample each after the headers.
  int delivered = 0;
  int64_t sample = 0;
  PictureTimeRecord record{};
  for (const Unit& u : units) {
    ++sample;
    int32_t t[2];
    SplitTime(sample * 400000, t[0], t[1]);
    s->Control(s.get(), 0, DECODER_CMD_SET_SAMPLE_TIME, t, 8);
    s->Control(s.get(), 0, DECODER_CMD_OPEN, &desc, sizeof desc);
    // With one unit per push no further picture is left waiting, so the answer is 1, where the
    // whole stream in one sample gives 0.
    EXPECT_EQ(s->Push(s.get(), stream.data() + u.begin, static_cast<int32_t>(u.end - u.begin)), 1);
    if (s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & 1) {
      ++delivered;
      // The size alone selects the answer: the full record here, two words in the next call. Both
      // are read before another push, so they describe the same picture.
      s->Control(s.get(), 0, DECODER_CMD_GET_PICTURE_TIME, &record, sizeof record);
      s->Control(s.get(), 0, DECODER_CMD_GET_PICTURE_TIME, words, 8);
      EXPECT_EQ(record.valid, 1);
      EXPECT_EQ(words[0], record.startLow);
      EXPECT_EQ(words[1], record.startHigh);
    }
  }
  while (s->Push(s.get(), nullptr, 0) == 1) ++delivered;
  // Pictures come out later than the units that carry them, so the count is complete only after
  // the drain.
  EXPECT_EQ(delivered, 25);
  DecodedFrameInfo* info = nullptr;
  s->Control(s.get(), 0, DECODER_CMD_GET_FRAME_INFO, &info, sizeof info);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->vol.width, 352);
  EXPECT_EQ(info->vop.vop_quant, 31);
  ExtraInfoBlock* extra = nullptr;
  s->Control(s.get(), 0, DECODER_CMD_GET_EXTRA_INFO, &extra, sizeof extra);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->word[5], 1);
}

TEST(StreamCommands, ClearInputEmptiesThePendingPicturesAndUnknownCommandsDoNothing) {
  StreamPtr s = NewStream();
  s->Control(s.get(), 0, DECODER_CMD_START, nullptr, 0);
  const std::vector<uint8_t> stream = test_support::ReadTestData("m4d_intra_q31.m4v");
  s->Push(s.get(), stream.data(), static_cast<int32_t>(stream.size()));
  EXPECT_EQ(s->Control(s.get(), 0, 0x12345, nullptr, 0), 0);
  s->Control(s.get(), 0, DECODER_CMD_CLEAR_INPUT, nullptr, 0);
  // The earlier push left pictures waiting, which a null push would otherwise have gone on to
  // deliver.
  EXPECT_EQ(s->Push(s.get(), nullptr, 0), 0);
  EXPECT_EQ(s->Control(s.get(), 0, DECODER_CMD_GET_STATUS, nullptr, 0) & 1, 0);
}

TEST(StreamCommands, CommandsWithoutACoreDoNothing) {
  // Created directly because NewStream would issue RESET. START does not make up for it: the push
  // below still takes nothing.
  StreamPtr s(CreateDecoderStream());
  ASSERT_NE(s, nullptr);
  DecodedFrameInfo* info = nullptr;
  s->Control(s.get(), 0, DECODER_CMD_GET_FRAME_INFO, &info, sizeof info);
  EXPECT_EQ(info, nullptr);
  s->Control(s.get(), 0, DECODER_CMD_START, nullptr, 0);
  // A start code with 0xB6, which begins an MPEG-4 picture, so the input is not turned down merely
  // for being unrecognisable.
  const uint8_t data[4] = {0, 0, 1, 0xB6};
  EXPECT_EQ(s->Push(s.get(), data, 4), 0);
  DecoderOptions o{};
  s->Control(s.get(), 0, DECODER_CMD_SET_OPTIONS, &o, sizeof o);
  s->Control(s.get(), 0, DECODER_CMD_CLEAR_INPUT, nullptr, 0);
}

}  // namespace
}  // namespace mpeg4dec_test

namespace mpeg4dec_test {
namespace {

// A size of 0 means that the caller has not stated one, and the buffer is then accepted.
struct BufferCase {
  const char* name;
  uint64_t size;
  bool usable;
};
class OutputBufferSize : public testing::TestWithParam<BufferCase> {};

TEST_P(OutputBufferSize, ABufferDeclaredSmallerThanThePictureIsNeverWritten) {
  StreamPtr s = NewStream();
  // The memory is always large enough; only the declared size varies between cases. YUY2 takes 2
  // bytes per pixel, so the limit is 176 * 144 * 2 = 50688 bytes, and 50687 is refused.
  std::vector<uint8_t> picture(176 * 144 * 2);
  DecoderOutputDesc desc{};
  desc.width = 176;
  desc.height = 144;
  desc.fourcc = MakeFourCC('Y', 'U', 'Y', '2');
  desc.buffer = picture.data();
  desc.bufferSize = GetParam().size;
  s->Control(s.get(), 0, DECODER_CMD_OPEN, &desc, sizeof desc);
  // OPEN itself makes the decision, so no push is needed: a buffer that is too small leaves the
  // engine with a null output pointer.
  EXPECT_EQ(s->engine->OutputBuffer() != nullptr, GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutputBufferSize,
                         testing::Values(BufferCase{"Unknown", 0, true}, BufferCase{"Exact", 176 * 144 * 2, true},
                                         BufferCase{"OneByteShort", 176 * 144 * 2 - 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
