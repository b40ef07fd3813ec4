#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/quellmar/demux_session.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ts_builder.h"
#include "tests/support/test_data.h"

namespace quellmar {
namespace {

using namespace test_support;

struct Demuxed {
  ProbeResult probe;
  std::vector<uint8_t> video;  // the first video output's bytes
  size_t pictures = 0;
  size_t audioUnits = 0;
};

Demuxed DemuxBytes(const std::vector<uint8_t>& file) {
  Demuxed d;
  d.probe = ProbeStream(file.data(), file.size());
  if (d.probe.hr != S_OK) return d;
  DemuxSession session(d.probe);
  auto reader = [&](int64_t offset, uint8_t* data, size_t size) -> size_t {
    if (offset >= static_cast<int64_t>(file.size())) return 0;
    const size_t n = std::min(size, file.size() - static_cast<size_t>(offset));
    std::copy_n(file.data() + offset, n, data);
    return n;
  };
  if (!session.Prescan(reader, 10'000'000)) return d;
  session.Start({[&](size_t index, PictureUnit&& unit) {
                   if (index != 0) return;
                   ++d.pictures;
                   d.video.insert(d.video.end(), unit.bytes.begin(), unit.bytes.end());
                 },
                 [&](size_t, AudioUnit&&) { ++d.audioUnits; }});
  session.Feed(0, file.data(), file.size());
  session.Finish();
  return d;
}

size_t VideoPackets(const std::string& fixture) {
  const auto types = CsvColumn(ReadCsv(fixture + ".packets.csv"), "codec_type");
  return static_cast<size_t>(std::count(types.begin(), types.end(), "video"));
}

TEST(BuiltStreamTest, PvaCarriesTheVideoStreamWholeAndItsAudio) {
  const std::vector<uint8_t> video = ReadTestData("ves_mpeg2.m2v");
  const std::vector<uint8_t> audio = ReadTestData("a_mp2.mp2");
  const Demuxed d = DemuxBytes(spl_test::PvaFile(video, audio, 576));
  EXPECT_EQ(d.probe.container, Container::Pva);
  EXPECT_EQ(d.probe.code, Code_PVA);
  EXPECT_EQ(d.video, video);
  EXPECT_EQ(d.pictures, VideoPackets("ves_mpeg2.m2v"));
  EXPECT_GT(d.audioUnits, 0u);
}

struct PacketSizeCase {
  const char* name;
  uint32_t size;
  bool prefix;
};

class TransportPacketSizeTest : public ::testing::TestWithParam<PacketSizeCase> {};

TEST_P(TransportPacketSizeTest, GivesTheSamePicturesAsThe188BytePackets) {
  const std::vector<uint8_t> ts = ReadTestData("ts_mpeg2_mp2.ts");
  const Demuxed plain = DemuxBytes(ts);
  const Demuxed sized = DemuxBytes(spl_test::WithPacketSize(ts, GetParam().size, GetParam().prefix));
  EXPECT_EQ(sized.probe.container, Container::Transport);
  EXPECT_EQ(sized.probe.packetSize, GetParam().size);
  EXPECT_EQ(sized.pictures, VideoPackets("ts_mpeg2_mp2.ts"));
  EXPECT_EQ(sized.video, plain.video);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransportPacketSizeTest,
                         ::testing::Values(PacketSizeCase{"Parity204", 204, false},
                                           PacketSizeCase{"TimeCode192", 192, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quellmar
