// A sample parsed where it is, its buffer's zeroed room standing in for
// libavcodec's input padding, decodes exactly as its padded copy does:
// whole, cut anywhere and damaged.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "outside/common/av_unit_decoder.h"
#include "outside/common/tests/decoder_test_support.h"
#include "tests/support/test_data.h"

namespace {

using outside::AvUnitDecoder;
using outside::kDecoderInputPadding;
using outside::VideoCodec;

// How each sample's buffer continues after its data.
enum class Room { None, Zeroed, NotZeroed };

// Every picture and what came with it, in the order the decoder gave them.
std::vector<std::string> Decoded(VideoCodec codec, const std::vector<std::vector<uint8_t>>& samples, Room room) {
  std::vector<std::string> out;
  AvUnitDecoder decoder;
  EXPECT_TRUE(decoder.Open(codec, {}));
  // Each row holds the start stamp, the size and one MD5 per plane, so a mismatch shows which
  // picture and plane differ.
  const AvUnitDecoder::PictureSink sink = [&out](const AVFrame& picture, const outside::UnitStamp& stamp) {
    std::string row = std::to_string(stamp.start) + " " + std::to_string(picture.width) + "x" +
                      std::to_string(picture.height);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
    for (int plane = 0; plane < 3 && format && picture.data[plane]; ++plane) {
      const int shiftX = plane ? format->log2_chroma_w : 0, shiftY = plane ? format->log2_chroma_h : 0;
      // Chroma sizes round up, so a width of 5 with a shift of 1 gives 3 and the last column is
      // hashed too.
      const int width = AV_CEIL_RSHIFT(picture.width, shiftX), height = AV_CEIL_RSHIFT(picture.height, shiftY);
      std::vector<uint8_t> bytes;
      for (int y = 0; y < height; ++y) {
        // Lines are copied one by one because linesize may exceed the visible width, and bytes
        // beyond it are not part of the picture.
        const uint8_t* line = picture.data[plane] + ptrdiff_t(y) * picture.linesize[plane];
        bytes.insert(bytes.end(), line, line + width);
      }
      row += " " + outside_test::Md5Hex(bytes.data(), bytes.size());
    }
    out.push_back(row);
  };
  std::vector<uint8_t> buffer;
  for (size_t i = 0; i < samples.size(); ++i) {
    const std::vector<uint8_t>& sample = samples[i];
    outside::UnitStamp stamp;
    stamp.hasStart = true;
    // The sample's index serves as its time, so the rows also show whether a stamp reached the
    // right picture.
    stamp.start = int64_t(i);
    // The room holds a start code, as stale bytes of a reused buffer may.
    buffer = sample;
    const uint8_t fill[] = {0, 0, 1, 0xB3, 0x65, 0x88, 0xFF};
    // Zeroed gives exactly kDecoderInputPadding zeros and then nine bytes of fill; NotZeroed
    // starts the fill at once. None adds nothing, so `readable` below is 0.
    for (size_t k = 0; room != Room::None && k < kDecoderInputPadding + 9; ++k)
      buffer.push_back(room == Room::Zeroed && k < kDecoderInputPadding ? 0 : fill[k % sizeof fill]);
    const size_t readable = buffer.size() - sample.size();
    EXPECT_TRUE(decoder.Decode({buffer.data(), sample.size()}, stamp, sink, readable));
  }
  EXPECT_TRUE(decoder.Drain(sink));
  // The counters form the last row, so comparing two results also compares how damage was
  // reported.
  out.push_back("errors " + std::to_string(decoder.ErrorCount()) + " unknown " +
                std::to_string(decoder.UnknownSerialCount()));
  return out;
}

TEST(AvUnitDecoderPadding, InPlaceDecodesAsThePaddedCopy) {
  struct Stream {
    const char* file;
    VideoCodec codec;
  };
  const Stream streams[] = {{"ves_mpeg2.m2v", VideoCodec::Mpeg2},
                            {"ves_mpeg2_interlaced.m2v", VideoCodec::Mpeg2},
                            {"es_h264.264", VideoCodec::H264},
                            {"cut_es_h264.264", VideoCodec::H264}};
  for (const Stream& stream : streams) {
    const std::vector<uint8_t> whole = test_support::ReadTestData(stream.file);
    // Cut in even pieces, at random points, and damaged at two rates.
    for (const size_t piece : {size_t(0), size_t(997), size_t(65'536)}) {
      for (const int damageEvery : {0, 4000, 300}) {
        SCOPED_TRACE(std::string(stream.file) + " piece " + std::to_string(piece) + " damage " +
                     std::to_string(damageEvery));
        // Seeding from the two parameters makes each case repeatable: piece 997 with damage 300
        // always seeds with 31207.
        std::mt19937 random(piece * 31 + unsigned(damageEvery));
        std::vector<uint8_t> bytes = whole;
        // Replaces about one byte in damageEvery with a random value; 0 skips the loop and leaves
        // the stream whole.
        for (size_t i = 0; damageEvery && i < bytes.size(); ++i)
          if (random() % unsigned(damageEvery) == 0) bytes[i] = uint8_t(random());
        std::vector<std::vector<uint8_t>> samples;
        for (size_t at = 0; at < bytes.size();) {
          // A piece of 0 means random sizes from 1 to 20000, so cuts can fall inside start codes
          // and headers.
          const size_t size = piece ? piece : 1 + random() % 20'000;
          const size_t end = std::min(bytes.size(), at + size);
          samples.emplace_back(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(end));
          at = end;
        }
        // The run without room is the reference for both others, and all three decode the same
        // samples.
        const std::vector<std::string> copied = Decoded(stream.codec, samples, Room::None);
        // One row is the counters, so more than five rows means at least five pictures; without
        // this, runs that decoded nothing would compare equal and pass.
        ASSERT_GT(copied.size(), 5u);
        EXPECT_EQ(Decoded(stream.codec, samples, Room::Zeroed), copied);
        EXPECT_EQ(Decoded(stream.codec, samples, Room::NotZeroed), copied);
      }
    }
  }
}

}  // namespace
