// The decoders fed elementary-stream samples by a push source: every
// picture FFmpeg decodes arrives, in display order, with the same content,
// each with the times of the sample that carried it.

#include <gtest/gtest.h>

#include "outside/common/tests/decoder_chain.h"
#include "outside/common/tests/decoder_test_support.h"

namespace {

using namespace outside_test;
using outside::VideoCodec;

// Counted in DirectShow's units of 100 ns, so a picture lasts 40 ms.
constexpr int64_t kFrame = 400000;  // 25 pictures a second

struct StreamCase {
  const char* file;
  VideoCodec codec;
  const char* oracle;  // framemd5 file suffix of the delivered format
  bool uyvy;           // delivered as UYVY
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.file; }

const StreamCase kStreams[] = {
    {"ves_mpeg1.m1v", VideoCodec::Mpeg1, ".framemd5", false},
    {"ves_mpeg2.m2v", VideoCodec::Mpeg2, ".framemd5", false},
    {"ves_mpeg2_interlaced.m2v", VideoCodec::Mpeg2, ".framemd5", false},
    {"ves_mpeg2_closed_gop.m2v", VideoCodec::Mpeg2, ".framemd5", false},
    {"ves_mpeg2_422.m2v", VideoCodec::Mpeg2, ".uyvy422.framemd5", true},
    {"es_h264.264", VideoCodec::H264, ".framemd5", false},
    {"es_h264_pyramid.264", VideoCodec::H264, ".framemd5", false},
    {"es_h264_open_gop.264", VideoCodec::H264, ".framemd5", false},
    {"es_h264_interlaced.264", VideoCodec::H264, ".framemd5", false},
    {"es_h264_444.264", VideoCodec::H264, ".framemd5", false},
    {"es_h264_high422.264", VideoCodec::H264, ".uyvy422.framemd5", true},
};

// gtest accepts only letters, digits and underscores in the name of a parameterised test, so
// "ves_mpeg1.m1v" becomes "ves_mpeg1_m1v". The cast is needed because isalnum is undefined for
// negative values.
std::string CaseName(const testing::TestParamInfo<StreamCase>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The MD5 of a delivered picture as framemd5 hashes it.
std::string DeliveredMd5(const dshow_test::CapturedSample& s, const DecoderChain& chain, bool uyvy) {
  // Only the first `actual` bytes are hashed; anything the captured buffer holds beyond them would
  // change the result.
  std::vector<uint8_t> bytes(s.bytes.begin(), s.bytes.begin() + s.actual);
  // The expected hashes are of I420, with U before V, while YV12 stores V first. UYVY is packed
  // and is hashed as it arrives.
  if (!uyvy) bytes = Yv12AsI420(bytes, chain.Width(), chain.Height());
  return Md5Hex(bytes.data(), bytes.size());
}

class DecoderDelivery : public testing::TestWithParam<StreamCase> {};

TEST_P(DecoderDelivery, EveryPictureArrivesInDisplayOrderWithItsOwnSamplesTimes) {
  const StreamCase& c = GetParam();
  DecoderChain chain(InputTypeFor(c.file, c.codec, kFrame), c.codec == VideoCodec::H264, PacketSamples(c.file, kFrame));
  ASSERT_EQ(chain.connected, S_OK);
  EXPECT_EQ(chain.Subtype(), c.uyvy ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YV12);
  ASSERT_TRUE(chain.PlayToEnd());

  const std::vector<std::string> expected = FrameMd5(std::string(c.file) + c.oracle);
  // `expected[i]` and `units[i]` describe the same picture, the one at place i in display order,
  // so the lengths of both lists are checked before they are indexed.
  const std::vector<size_t> units = UnitOfEachPicture(c.file);
  const auto got = chain.sink->Samples();
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_EQ(units.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(DeliveredMd5(got[i], chain, c.uyvy), expected[i]) << "picture " << i;
    EXPECT_EQ(got[i].timeResult, S_OK) << "picture " << i;
    // The times follow the packet and not the place in display order. A picture carried by packet
    // 3 must run from 1200000 to 1600000, wherever it is shown.
    EXPECT_EQ(got[i].start, int64_t(units[i]) * kFrame) << "picture " << i;
    EXPECT_EQ(got[i].stop, int64_t(units[i] + 1) * kFrame) << "picture " << i;
    EXPECT_TRUE(got[i].sync);
  }
  EXPECT_EQ(chain.decoder->DecodingErrors(), 0u);
}

TEST_P(DecoderDelivery, SamplesCutAnywhereGiveTheSamePictures) {
  const StreamCase& c = GetParam();
  // The cuts ignore picture boundaries, so one picture can be spread over several samples and one
  // sample can hold parts of two. Times are not compared, because only the first piece has one.
  for (size_t piece : {size_t(4096), size_t(1000)}) {
    SCOPED_TRACE(piece);
    DecoderChain chain(InputTypeFor(c.file, c.codec, kFrame), c.codec == VideoCodec::H264, PiecesOf(c.file, piece));
    ASSERT_EQ(chain.connected, S_OK);
    ASSERT_TRUE(chain.PlayToEnd());
    const std::vector<std::string> expected = FrameMd5(std::string(c.file) + c.oracle);
    const auto got = chain.sink->Samples();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(DeliveredMd5(got[i], chain, c.uyvy), expected[i]) << i;
  }
}

TEST_P(DecoderDelivery, PrerollSamplesAreDecodedButTheirPicturesNotDelivered) {
  const StreamCase& c = GetParam();
  auto samples = PacketSamples(c.file, kFrame);
  // Marks the first seven samples in the order they are fed, which is decoding order.
  const size_t preroll = 7;
  for (size_t i = 0; i < preroll; ++i) samples[i].preroll = true;
  DecoderChain chain(InputTypeFor(c.file, c.codec, kFrame), c.codec == VideoCodec::H264, std::move(samples));
  ASSERT_EQ(chain.connected, S_OK);
  ASSERT_TRUE(chain.PlayToEnd());

  const std::vector<std::string> all = FrameMd5(std::string(c.file) + c.oracle);
  const std::vector<size_t> units = UnitOfEachPicture(c.file);
  std::vector<std::string> expected;
  // Compares the carrying sample and not the place in display order. A picture shown at place 6
  // but carried by sample 7 must still arrive, and one shown at place 7 but carried by sample 6
  // must not.
  for (size_t i = 0; i < all.size(); ++i)
    if (units[i] >= preroll) expected.push_back(all[i]);
  const auto got = chain.sink->Samples();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(DeliveredMd5(got[i], chain, c.uyvy), expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Streams, DecoderDelivery, testing::ValuesIn(kStreams), CaseName);

}  // namespace
