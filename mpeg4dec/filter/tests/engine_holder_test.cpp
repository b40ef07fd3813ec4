// The engine holder against the recording engine: the commands each
// operation sends, the output buffer it sizes, and what it does without an
// engine.

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoder_stream.h"
#include "mpeg4dec/filter/engine_holder.h"
#include "mpeg4dec/filter/tests/recording_decoder_stream.h"

namespace {

using namespace mpeg4dec;
using halcyd_test::StubCall;
using halcyd_test::StubCallNames;
using halcyd_test::StubLog;
using halcyd_test::StubScript;
using Names = std::vector<std::string>;

constexpr uint32_t kYv12 = MakeFourCC('Y', 'V', '1', '2');
constexpr uint32_t kRgb32 = MakeFourCC('B', 'G', 'R', '4');
const uint8_t kData[] = {0, 0, 1, 0xB6, 0x10};

// The holder is given only a function that makes engines. No engine exists until a test calls
// Create, and several tests rely on that.
class EngineHolderTest : public ::testing::Test {
 protected:
  // Puts the default script back before each test, so a refused reset or a list of coding types
  // set by one test does not carry over to the next.
  void SetUp() override { halcyd_test::SetStubScript(StubScript{}); }
  CEngineHolder holder{&halcyd_test::CreateRecordingDecoderStream};
};

// The first decode reports a parsed header, so GET_FORMAT follows GET_STATUS. The second reports
// only a picture and leaves it out. Setting the output format sends nothing by itself: no command
// stands between RESET and the first SET_SAMPLE_TIME.
TEST_F(EngineHolderTest, EachDecodeTimesOpensPushesAndAsksStatusAndFormatOnlyWhenAHeaderWasParsed) {
  ASSERT_EQ(holder.Create(), S_OK);
  ASSERT_EQ(holder.SetOutputFormat(kYv12, 176, 144), S_OK);
  uint32_t status = 0;
  EXPECT_EQ(holder.Decode(kData, sizeof kData, 1234, &status), 1);
  EXPECT_EQ(status, DECODER_STATUS_PICTURE | DECODER_STATUS_FORMAT);
  EXPECT_EQ(holder.Decode(kData, sizeof kData, 5678, &status), 1);
  EXPECT_EQ(status, DECODER_STATUS_PICTURE);
  EXPECT_EQ(StubCallNames(), (Names{"RESET", "SET_SAMPLE_TIME", "OPEN", "Push", "GET_STATUS", "GET_FORMAT",
                                    "SET_SAMPLE_TIME", "OPEN", "Push", "GET_STATUS"}));
  const auto log = StubLog();
  // Entry 0 is the RESET from Create, so 1 and 2 are the first decode's time and OPEN, and 6 is
  // the second decode's time.
  EXPECT_EQ(log[1].time, 1234);
  // Eight bytes are the two 32-bit halves of the time.
  EXPECT_EQ(log[1].size, 8);
  EXPECT_EQ(log[2].size, int32_t(sizeof(DecoderOutputDesc)));
  EXPECT_EQ(log[2].desc.buffer, holder.GetOutputBuffer());
  EXPECT_EQ(log[6].time, 5678);
  PictureFormat format{};
  holder.GetPictureFormat(&format);
  EXPECT_EQ(format.width, 176);
  EXPECT_EQ(format.height, 144);
}

// A sample marked preroll tells the engine so in a third word of its time.
TEST_F(EngineHolderTest, ASampleMarkedPrerollIsTimedWithTheMark) {
  ASSERT_EQ(holder.Create(), S_OK);
  ASSERT_EQ(holder.SetOutputFormat(kYv12, 176, 144), S_OK);
  uint32_t status = 0;
  holder.Decode(kData, sizeof kData, -4100, &status, true);
  holder.Decode(kData, sizeof kData, 0, &status);
  std::vector<StubCall> times;
  for (const StubCall& call : StubLog()) {
    if (call.what == "SET_SAMPLE_TIME") times.push_back(call);
  }
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0].time, -4100);
  // Three words of four bytes. The next sample is back to two, so the mark holds for one sample
  // and does not stick.
  EXPECT_EQ(times[0].size, 12);
  EXPECT_TRUE(times[0].preroll);
  EXPECT_EQ(times[1].size, 8);
  EXPECT_FALSE(times[1].preroll);
}

// SetOptions only keeps the block, and the next decode sends it. The second block replaces the
// first before anything is sent, and the second decode has nothing left to send.
TEST_F(EngineHolderTest, OptionsSetTwiceBeforeADecodeReachTheEngineOnceAsTheSecondBlock) {
  ASSERT_EQ(holder.Create(), S_OK);
  holder.SetOutputFormat(kYv12, 176, 144);
  DecoderOptions first{}, second{};
  first.brightness = 1;
  second.brightness = 2;
  EXPECT_EQ(holder.SetOptions(&first), S_OK);
  EXPECT_EQ(holder.SetOptions(&second), S_OK);
  uint32_t status = 0;
  holder.Decode(kData, sizeof kData, kNoSampleTime, &status);
  holder.Decode(kData, sizeof kData, kNoSampleTime, &status);
  int sent = 0;
  // Looks through the whole log, so a stray send of the first block would fail on its brightness
  // of 1 as well as on the count.
  for (const auto& call : StubLog()) {
    if (call.command != DECODER_CMD_SET_OPTIONS) continue;
    ++sent;
    EXPECT_EQ(call.size, 40);
    EXPECT_EQ(call.options.brightness, 2);
  }
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(holder.AppliedOptions().brightness, 2);
  // A null block is refused even though an engine exists.
  EXPECT_EQ(holder.SetOptions(nullptr), E_FAIL);
}

// S_FALSE tells the caller that nothing changed and that pointers to the buffer still hold. A new
// size gives 352 * 288 * 3 / 2 = 152064 bytes. None of this needs an engine.
TEST_F(EngineHolderTest, TheSameOutputFormatTwiceKeepsTheBuffer) {
  ASSERT_EQ(holder.SetOutputFormat(kYv12, 176, 144), S_OK);
  uint8_t* buffer = holder.GetOutputBuffer();
  EXPECT_EQ(holder.SetOutputFormat(kYv12, 176, 144), S_FALSE);
  EXPECT_EQ(holder.GetOutputBuffer(), buffer);
  EXPECT_EQ(holder.SetOutputFormat(kYv12, 352, 288), S_OK);
  EXPECT_EQ(holder.GetOutputSize(), 352 * 288 * 3 / 2);
}

// The size counts the rows without their sign: 320 * 240 * 4 = 307200. The description keeps the
// negative height, which marks the picture as bottom-up, and its buffer size is one byte more than
// GetOutputSize reports.
TEST_F(EngineHolderTest, ABottomUpRgb32PictureHasItsSizePlusOneByte) {
  ASSERT_EQ(holder.SetOutputFormat(kRgb32, 320, -240), S_OK);
  EXPECT_EQ(holder.GetOutputSize(), 307200);
  EXPECT_EQ(holder.OutputDesc().bufferSize, 307201u);
  EXPECT_EQ(holder.OutputDesc().height, -240);
  EXPECT_NE(holder.GetOutputBuffer(), nullptr);
}

struct BadSize {
  const char* name;
  int32_t width, height;
};

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class EngineHolderBadSizeTest : public EngineHolderTest, public ::testing::WithParamInterface<BadSize> {};

// A refused size leaves neither a buffer nor a size behind, so a caller can tell from either that
// there is no output.
TEST_P(EngineHolderBadSizeTest, IsRefusedWithoutABuffer) {
  EXPECT_EQ(holder.SetOutputFormat(kRgb32, GetParam().width, GetParam().height), E_FAIL);
  EXPECT_EQ(holder.GetOutputBuffer(), nullptr);
  EXPECT_EQ(holder.GetOutputSize(), 0);
}

// Sides of 8193 are refused in both directions, whatever the sign of the height. The large squares
// guard the arithmetic: 32768 * 32768 * 4 is 2^32, which is 0 in 32 bits and would pass for a tiny
// buffer. INT32_MIN has no positive counterpart in 32 bits, so simply negating it cannot give a
// row count.
INSTANTIATE_TEST_SUITE_P(Sizes, EngineHolderBadSizeTest,
                         ::testing::Values(BadSize{"ZeroWidth", 0, 240}, BadSize{"NegativeWidth", -320, 240},
                                           BadSize{"WiderThan8192", 8193, 16}, BadSize{"TallerThan8192", 16, 8193},
                                           BadSize{"BottomUpTallerThan8192", 16, -8193},
                                           BadSize{"Side65536", 65536, 65536},
                                           BadSize{"ProductWrapsIn32Bits", 32768, 32768},
                                           BadSize{"MostNegativeHeight", 16, INT32_MIN}),
                         [](const auto& info) { return std::string(info.param.name); });

// No format is set here. The first decode learns 176x144 from the engine, and the holder then
// sizes a YV12 buffer of 176 * 144 * 3 / 2 = 38016 bytes.
TEST_F(EngineHolderTest, WithoutAnOutputFormatTheEngineSizeIsTakenInYv12) {
  ASSERT_EQ(holder.Create(), S_OK);
  uint32_t status = 0;
  holder.Decode(kData, sizeof kData, kNoSampleTime, &status);
  EXPECT_EQ(holder.OutputDesc().fourcc, kYv12);
  EXPECT_EQ(holder.OutputDesc().width, 176u);
  EXPECT_EQ(holder.OutputDesc().height, 144);
  EXPECT_EQ(holder.GetOutputSize(), 176 * 144 * 3 / 2);
  // The next call hands the engine the new buffer.
  holder.Decode(kData, sizeof kData, kNoSampleTime, &status);
  // The second decode ends with the status, so the format was not asked for again.
  EXPECT_EQ(StubLog().back().command, DECODER_CMD_GET_STATUS);
  bool opened = false;
  // The buffer was made from the first decode's answer, so an OPEN that carries its address shows
  // that the engine was told of it afterwards.
  for (const auto& call : StubLog())
    if (call.command == DECODER_CMD_OPEN && call.desc.buffer == holder.GetOutputBuffer()) opened = true;
  EXPECT_TRUE(opened);
}

TEST_F(EngineHolderTest, TheStubPictureIsConvertedIntoTheOutputBuffer) {
  ASSERT_EQ(holder.Create(), S_OK);
  holder.SetOutputFormat(kYv12, 176, 144);
  uint32_t status = 0;
  holder.Decode(kData, sizeof kData, 0, &status);
  // In YV12 the luma plane comes first, and here its rows are 176 bytes apart without padding. The
  // samples include the corners, so a wrong stride or a missing last row or column shows up.
  const uint8_t* y = holder.GetOutputBuffer();
  for (int row : {0, 77, 143})
    for (int x : {0, 99, 175}) EXPECT_EQ(y[row * 176 + x], halcyd_test::StubLuma(x, row, 0)) << row << "," << x;
}

TEST_F(EngineHolderTest, WithoutAnEngineNothingIsSentAndAnswersStayNeutral) {
  // A marker value: a decode without an engine returns 0 and must not write the status.
  uint32_t status = 0xABCD;
  EXPECT_EQ(holder.Decode(kData, sizeof kData, 0, &status), 0);
  EXPECT_EQ(status, 0xABCDu);
  PictureTimeRecord stats{};
  EXPECT_EQ(holder.GetStats(&stats), E_FAIL);
  // Null answers S_FALSE even without an engine, so the pointer is looked at before the engine is.
  EXPECT_EQ(holder.GetStats(nullptr), S_FALSE);
  // An address that is never read through. GetFrameInfo answers S_OK here without writing the
  // pointer, so success alone does not mean a frame info was given: callers must set their pointer
  // beforehand.
  auto* sentinel = reinterpret_cast<DecodedFrameInfo*>(0x1);
  DecodedFrameInfo* info = sentinel;
  EXPECT_EQ(holder.GetFrameInfo(&info), S_OK);
  EXPECT_EQ(info, sentinel);
  EXPECT_EQ(holder.ClearInput(), S_OK);
  EXPECT_TRUE(StubLog().empty());
}

TEST_F(EngineHolderTest, StatsAndFrameInfoComeFromTheLastPicture) {
  StubScript script;
  script.duration = 400000;
  script.codingTypes = {0, 1};
  halcyd_test::SetStubScript(script);
  ASSERT_EQ(holder.Create(), S_OK);
  holder.SetOutputFormat(kYv12, 176, 144);
  uint32_t status = 0;
  holder.Decode(kData, sizeof kData, 1'000'000, &status);
  // This time needs more than 32 bits: 5000000000 is 1 * 2^32 + 705032704. A lost high half would
  // therefore show in the start, and the stop is the start plus the scripted duration of 400000.
  holder.Decode(kData, sizeof kData, 5'000'000'000, &status);
  PictureTimeRecord stats{};
  ASSERT_EQ(holder.GetStats(&stats), S_OK);
  EXPECT_EQ(JoinTime(stats.startLow, stats.startHigh), 5'000'000'000);
  EXPECT_EQ(JoinTime(stats.stopLow, stats.stopHigh), 5'000'400'000);
  DecodedFrameInfo* info = nullptr;
  holder.GetFrameInfo(&info);
  ASSERT_NE(info, nullptr);
  // The script lists type 0 and then 1, so a 1 means the info belongs to the second picture.
  EXPECT_EQ(info->picture_coding_type, 1);
}

// The two failures leave different states. If no engine could be made, the holder has no stream.
// If the engine refused its reset, the stream stays although Create failed, so HasStream does not
// tell whether Create succeeded.
TEST_F(EngineHolderTest, CreateFailsWhenTheEngineCannotBeMadeOrRefusesItsReset) {
  CEngineHolder none{[]() -> DecoderStream* { return nullptr; }};
  EXPECT_EQ(none.Create(), E_FAIL);
  EXPECT_FALSE(none.HasStream());

  StubScript refusing;
  refusing.resetResult = kEngineFail;
  halcyd_test::SetStubScript(refusing);
  EXPECT_EQ(holder.Create(), E_FAIL);
  EXPECT_TRUE(holder.HasStream());
  uint32_t status = 0;
  EXPECT_EQ(holder.Decode(kData, sizeof kData, 0, &status), 0);
}

// A second Create closes the old stream before it resets the new one, so one stream is left alive.
// Destroy closes that one and frees the output buffer too.
TEST_F(EngineHolderTest, CreateAndDestroyCloseTheStreamTheyReplace) {
  ASSERT_EQ(holder.Create(), S_OK);
  ASSERT_EQ(holder.Create(), S_OK);
  EXPECT_EQ(halcyd_test::StubStreamsAlive(), 1);
  holder.SetOutputFormat(kYv12, 176, 144);
  EXPECT_EQ(holder.Destroy(), S_OK);
  EXPECT_EQ(halcyd_test::StubStreamsAlive(), 0);
  EXPECT_EQ(holder.GetOutputBuffer(), nullptr);
  // The first Done and Free come from the second Create, the last pair from Destroy.
  EXPECT_EQ(StubCallNames(), (Names{"RESET", "Done", "Free", "RESET", "Done", "Free"}));
}

struct BitsRow {
  const char* fourcc;
  int32_t bits;
  bool supported;
};

class BitsPerPixelTest : public ::testing::TestWithParam<BitsRow> {};

// Each name must have four characters, as they are read by index.
TEST_P(BitsPerPixelTest, FollowsTheFourcc) {
  const char* f = GetParam().fourcc;
  const uint32_t fourcc = MakeFourCC(f[0], f[1], f[2], f[3]);
  EXPECT_EQ(CEngineHolder::GetBitsPerPixel(fourcc), GetParam().bits);
  EXPECT_EQ(CEngineHolder::IsSupportedFourcc(fourcc), GetParam().supported);
}

// An unsupported code still gets a bit count of 32, even NV12 with its 12 bits a pixel. The count
// alone therefore cannot show whether a format is usable, and IsSupportedFourcc has to be asked.
// YUYV and YVYU differ only in the order of their chroma bytes, yet just the first is supported.
INSTANTIATE_TEST_SUITE_P(
    Fourccs, BitsPerPixelTest,
    ::testing::Values(BitsRow{"I420", 12, true}, BitsRow{"YV12", 12, true}, BitsRow{"YUY2", 16, true},
                      BitsRow{"YUYV", 16, true}, BitsRow{"UYVY", 16, true}, BitsRow{"R555", 16, true},
                      BitsRow{"R565", 16, true}, BitsRow{"BGR3", 24, true}, BitsRow{"BGR4", 32, true},
                      BitsRow{"YVYU", 32, false}, BitsRow{"NV12", 32, false}),
    [](const auto& info) { return std::string(info.param.fourcc); });

}  // namespace
