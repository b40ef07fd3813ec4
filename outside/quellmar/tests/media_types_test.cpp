/*
 * Checks that stream facts become DirectShow media types and can be read back from them. The
 * parameterised test runs one set of facts through each listed codec and compares the type, the
 * format block and the values the reading helpers return. The plain tests cover absent headers, a
 * header length larger than its block, and audio.
 */
#include <gtest/gtest.h>

#include <vector>

#include "outside/common/outside_media_types.h"

namespace outside {
namespace {

struct VideoTypeCase {
  const char* name;
  VideoCodec codec;
  GUID subtype;
  GUID formattype;
};

class VideoMediaTypeTest : public ::testing::TestWithParam<VideoTypeCase> {};

TEST_P(VideoMediaTypeTest, CarriesSizeTimingAndHeadersInTheFormatBlock) {
  const VideoTypeCase& c = GetParam();
  // Every codec gets these same bytes and must return them unchanged, so they have to pass through
  // as opaque data.
  const std::vector<uint8_t> headers = {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x15};
  VideoStreamFacts facts;
  facts.codec = c.codec;
  facts.width = 352;
  facts.height = 288;
  // In 100 ns units: 40 ms, or 25 pictures a second.
  facts.avgTimePerFrame = 400000;
  facts.headers = headers;
  CMediaType mt;
  ASSERT_EQ(MakeVideoMediaType(facts, &mt), S_OK);
  EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
  EXPECT_EQ(mt.subtype, c.subtype);
  EXPECT_EQ(mt.formattype, c.formattype);
  ASSERT_NE(mt.pbFormat, nullptr);
  const BITMAPINFOHEADER* bmi = BitmapHeader(mt);
  ASSERT_NE(bmi, nullptr);
  EXPECT_EQ(bmi->biWidth, 352);
  EXPECT_EQ(bmi->biHeight, 288);
  // std::span has no equality operator, hence the copy into a vector.
  const std::span<const uint8_t> back = VideoHeaders(mt);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), headers);
  VideoCodec codec{};
  // The way back from media type to codec, which works only while no two codecs in the list share
  // a type.
  ASSERT_TRUE(VideoCodecOf(mt, &codec));
  EXPECT_EQ(codec, c.codec);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, VideoMediaTypeTest,
    ::testing::Values(VideoTypeCase{"Mpeg1", VideoCodec::Mpeg1, MEDIASUBTYPE_MPEG1Payload, FORMAT_MPEG2Video},
                      VideoTypeCase{"Mpeg2", VideoCodec::Mpeg2, MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video},
                      VideoTypeCase{"H264", VideoCodec::H264, MEDIASUBTYPE_H264, FORMAT_MPEG2Video},
                      VideoTypeCase{"Mpeg4", VideoCodec::Mpeg4, MEDIASUBTYPE_MP4V, FORMAT_VideoInfo},
                      VideoTypeCase{"H263", VideoCodec::H263, MEDIASUBTYPE_H263, FORMAT_VideoInfo},
                      VideoTypeCase{"Vc1", VideoCodec::Vc1, MEDIASUBTYPE_WVC1, FORMAT_VideoInfo2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoMediaTypeTest, WithoutHeadersStillHasAFullFormatBlock) {
  VideoStreamFacts facts;
  facts.codec = VideoCodec::H264;
  CMediaType mt;
  ASSERT_EQ(MakeVideoMediaType(facts, &mt), S_OK);
  // MPEG2VIDEOINFO ends in a one-element header array, so a block sized by the header bytes alone
  // would fall short of the struct when there are none.
  EXPECT_GE(mt.cbFormat, sizeof(MPEG2VIDEOINFO));
  EXPECT_NE(Mpeg2VideoInfo(mt), nullptr);
  EXPECT_TRUE(VideoHeaders(mt).empty());
}

TEST(VideoMediaTypeTest, ASequenceHeaderCountBeyondTheBlockReadsAsNone) {
  VideoStreamFacts facts;
  facts.codec = VideoCodec::Mpeg2;
  CMediaType mt;
  ASSERT_EQ(MakeVideoMediaType(facts, &mt), S_OK);
  // Overwrites the length inside the finished block, which was made without headers. The reader
  // has to check the count against the block's size and return nothing, not a shortened run.
  reinterpret_cast<MPEG2VIDEOINFO*>(mt.pbFormat)->cbSequenceHeader = 1000;
  EXPECT_TRUE(VideoHeaders(mt).empty());
}

TEST(AudioMediaTypeTest, HasAWaveFormatBlock) {
  AudioStreamFacts facts;
  facts.codec = AudioCodec::Mpeg1;
  facts.sampleRate = 48000;
  facts.channels = 2;
  CMediaType mt;
  ASSERT_EQ(MakeAudioMediaType(facts, &mt), S_OK);
  EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
  const WAVEFORMATEX* wave = WaveFormat(mt);
  // Stops the test here on null, before the fields are read.
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->nSamplesPerSec, 48000u);
  EXPECT_EQ(wave->nChannels, 2);
}

}  // namespace
}  // namespace outside
