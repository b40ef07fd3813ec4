// Interlaced streams whose source lost a frame: the VOP times keep the
// gap, so the first B-VOP of a group lies two frames after its past
// reference and later ones one frame. Field direct macroblocks count their
// distances in frames of the layer's frame period.
//
// FFmpeg takes that period from the first B-VOP after each layer header,
// two frames here, shows nothing for a B-VOP whose distance from its past
// reference rounds to no frame or to as many as its references lie apart,
// and predicts the others from distances counted in that period. The
// engine does the same, so its pictures are FFmpeg's.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

struct DroppedFrameStream {
  const char* file;
};

void PrintTo(const DroppedFrameStream& s, std::ostream* os) { *os << s.file; }

const DroppedFrameStream kStreams[] = {
    {"m4d_field_drop_pal.m4v"},
    {"m4d_field_drop_ntsc.m4v"},
};

size_t VopCount(const DroppedFrameStream& s) {
  return test_support::ReadCsv(std::string(s.file) + ".packets.csv").size() - 1;
}

// The picture of `pictures` at `seconds`, or none.
const I420Picture* At(const std::vector<I420Picture>& pictures, double seconds) {
  for (const I420Picture& p : pictures)
    if (std::abs(double(p.vopTime100ns) / 1e7 - seconds) < 1e-3) return &p;
  return nullptr;
}

class DroppedSourceFrame : public testing::TestWithParam<DroppedFrameStream> {};

// Every picture is FFmpeg's (its plain C path, one thread), at its time:
// with distances counted in another period than FFmpeg's, the kept B
// pictures differ; with the left-out B-VOPs shown, there are more.
TEST_P(DroppedSourceFrame, ShowsFfmpegsPicturesAtTheirTimes) {
  const DroppedFrameStream& s = GetParam();
  const std::vector<I420Picture> ours = DecodeWithEngine(test_support::ReadTestData(s.file), 1);
  const std::vector<FrameMd5Entry> shown =
      ReadFrameMd5Entries(test_support::TestDataPath(std::string(s.file) + ".framemd5"));
  ASSERT_LT(shown.size(), VopCount(s)) << "FFmpeg no longer leaves B-VOPs out";
  ASSERT_EQ(ours.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const I420Picture* mine = At(ours, shown[i].seconds);
    ASSERT_NE(mine, nullptr) << "no picture at " << shown[i].seconds << " s";
    EXPECT_EQ(PictureMd5(*mine), shown[i].hash) << "picture at " << shown[i].seconds << " s";
  }
}

// The bits of a VOP header, counted from the first byte after its start
// code (a packet may hold the stream's headers before it).
struct VopBits {
  static VopBits InPacket(std::vector<uint8_t>& stream, size_t pos) {
    static constexpr uint8_t kVopStart[] = {0, 0, 1, 0xB6};
    return {stream, size_t(std::search(stream.begin() + ptrdiff_t(pos), stream.end(), std::begin(kVopStart),
                                       std::end(kVopStart)) -
                           stream.begin())};
  }
  std::vector<uint8_t>& stream;
  size_t start;
  int Get(size_t n) const { return stream[start + 4 + n / 8] >> (7 - n % 8) & 1; }
  void Set(size_t n, int bit) {
    uint8_t& byte = stream[start + 4 + n / 8];
    byte = static_cast<uint8_t>((byte & ~(0x80 >> (n % 8))) | (bit << (7 - n % 8)));
  }
  int Type() const { return Get(0) << 1 | Get(1); }
  // Where vop_time_increment begins: after the type, modulo_time_base and
  // its marker.
  size_t IncrementAt() const {
    size_t n = 2;
    while (Get(n)) ++n;
    return n + 2;
  }
};

// A B-VOP at its past reference's time has no field after it: it is left
// out, as libavcodec leaves it, and the reference stays the one picture at
// that time.
TEST(DroppedSourceFrameDamage, ABVopAtItsPastReferencesTimeIsLeftOut) {
  const std::string file = kStreams[0].file;
  std::vector<uint8_t> stream = test_support::ReadTestData(file);
  const auto rows = test_support::ReadCsv(file + ".packets.csv");
  const std::vector<std::string> positions = test_support::CsvColumn(rows, "pos");
  // vop_time_increment has as many bits as the layer's resolution (the
  // denominator of FFmpeg's time base) needs.
  const std::vector<FrameMd5Entry> shown = ReadFrameMd5Entries(test_support::TestDataPath(file + ".framemd5"));
  ASSERT_FALSE(shown.empty());
  size_t bits = 0;
  while ((int64_t{1} << bits) < shown[0].timeBaseDen) ++bits;
  std::vector<VopBits> vops;
  for (const std::string& pos : positions) vops.push_back(VopBits::InPacket(stream, std::stoul(pos)));
  const auto b = std::find_if(vops.begin(), vops.end(), [](const VopBits& v) { return v.Type() == 2; });
  ASSERT_NE(b, vops.end());
  // The reference before it in the stream is its future one; the one before that its past one.
  auto reference = [](const VopBits& v) { return v.Type() != 2; };
  auto past = std::find_if(std::next(std::find_if(std::make_reverse_iterator(b), vops.rend(), reference)), vops.rend(),
                           reference);
  ASSERT_NE(past, vops.rend());
  for (size_t n = 0; n < bits; ++n) b->Set(b->IncrementAt() + n, past->Get(past->IncrementAt() + n));
  const std::vector<I420Picture> ours = DecodeWithEngine(stream, 1);
  ASSERT_FALSE(ours.empty());
  // The first B-VOP's past reference is the stream's first VOP, shown first.
  const int64_t pastTime = ours[0].vopTime100ns;
  EXPECT_EQ(std::count_if(ours.begin(), ours.end(), [&](const I420Picture& p) { return p.vopTime100ns == pastTime; }), 1);
  EXPECT_NE(ours[0].codingType, 2);
}

INSTANTIATE_TEST_SUITE_P(Streams, DroppedSourceFrame, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<DroppedFrameStream>& info) {
                           return FileTestName(info.param.file);
                         });

}  // namespace
}  // namespace mpeg4dec_test
