/*
 * Builds container files in memory around known video bytes, runs each through probe, pre-scan,
 * start, feed and finish, and compares what comes out with what went in. DemuxBytes is the path
 * the tests share, and it gathers the outcome in one Demuxed. Expected picture counts come from
 * packet lists stored with the fixtures, so a rewrapped stream is held to the count of its source.
 * The last test rewrites a transport stream to other packet sizes and requires the same video
 * bytes as from the unchanged file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/tests/memory_reader.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/vc1_builder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace quellmar {
namespace {

using namespace test_support;

struct Demuxed {
  ProbeResult probe;
  std::vector<uint8_t> video;  // the first video output's bytes
  std::vector<std::vector<uint8_t>> units;  // the same, picture by picture
  std::vector<bool> sync;
  size_t pictures = 0;
  size_t audioUnits = 0;
};

// A refused probe returns with only `probe` set, and a failed pre-scan leaves the counts at 0
// under an S_OK probe, so `probe.hr` tells the two apart.
Demuxed DemuxBytes(const std::vector<uint8_t>& file) {
  Demuxed d;
  d.probe = ProbeStream(file.data(), file.size());
  if (d.probe.hr != S_OK) return d;
  DemuxSession session(d.probe);
  const DemuxSession::Reader reader = testing::MemoryReader(file);
  if (!session.Prescan(reader, 10'000'000)) return d;
  session.Start({[&](size_t index, PictureUnit&& unit) {
                   if (index != 0) return;
                   ++d.pictures;
                   // Copied, not moved: the joined `video` two lines down still reads the same
                   // bytes.
                   d.units.push_back(unit.bytes);
                   d.sync.push_back(unit.sync);
                   d.video.insert(d.video.end(), unit.bytes.begin(), unit.bytes.end());
                 },
                 [&](size_t, AudioUnit&&) { ++d.audioUnits; }});
  session.Feed(0, file.data(), file.size());
  session.Finish();
  return d;
}

// Counts the video rows of every stream in the file, while DemuxBytes records output 0 alone, so
// the two agree only for fixtures with a single video stream.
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

// A program stream of video alone whose every PTS has a broken marker bit:
// the probe reads PES headers as the demultiplexing does (markers only
// decide whether a time stamp counts), so it is a program stream, whole.
TEST(BuiltStreamTest, ProgramStreamWhoseEveryTimeStampMarkerIsBrokenIsOne) {
  const std::vector<uint8_t> video = ReadTestData("ves_mpeg2.m2v");
  std::vector<uint8_t> file;
  // Slices of 2000 bytes ignore picture boundaries, so a picture may begin anywhere in a packet. A
  // stream of 5000 bytes would give 2000, 2000 and 1000, the last cut short by the min.
  for (size_t at = 0, i = 0; at < video.size(); at += 2000, ++i) {
    const auto from = video.begin() + static_cast<ptrdiff_t>(at);
    const auto to = video.begin() + static_cast<ptrdiff_t>(std::min(at + 2000, video.size()));
    // The PTS grows by 3600 ticks of 90 kHz (40 ms) per slice, not per picture.
    auto packet = spl_test::PesPacket(0xE0, {from, to}, spl_test::WithPts(static_cast<int64_t>(i) * 3600));
    // After 6 bytes of start code and length and 3 of flags and header length, the PTS fills bytes
    // 9 to 13. The lowest bit of byte 13 is its last marker, so clearing it breaks the marker and
    // leaves the time value as it was.
    packet[13] &= 0xFE;
    test_support::Append(file, spl_test::PackHeader(static_cast<int64_t>(i) * 900));
    test_support::Append(file, packet);
  }
  const Demuxed d = DemuxBytes(file);
  EXPECT_EQ(d.probe.container, Container::Program);
  EXPECT_EQ(d.video, video);
  EXPECT_EQ(d.pictures, VideoPackets("ves_mpeg2.m2v"));
}

// VC-1 in a transport stream: stream type 0xEA with its registration
// descriptor, one picture per PES packet (the first with the sequence
// layer and entry point, a later I picture with a new entry point).
TEST(BuiltStreamTest, Vc1InTransportStreamIsDeliveredPictureByPicture) {
  using namespace spl_test;
  const Vc1Seq seq;
  const Vc1EntryPoint ep;
  Vc1Picture intra, predicted;
  predicted.ptype = 0;
  // Each entry is also the exact unit expected back: the entry point before the fourth picture has
  // to arrive with that picture, not at the end of the third.
  const std::vector<std::vector<uint8_t>> pictures = {
      Join({Vc1SequenceBytes(seq), Vc1EntryPointBytes(seq, ep), Vc1PictureBytes(seq, ep, intra)}),
      Vc1PictureBytes(seq, ep, predicted),
      Vc1PictureBytes(seq, ep, predicted),
      Join({Vc1EntryPointBytes(seq, ep), Vc1PictureBytes(seq, ep, intra)}),
      Vc1PictureBytes(seq, ep, predicted),
  };
  constexpr uint16_t kPmtPid = 0x100, kVideoPid = 0x101;
  // Continuity counts run separately on each PID, so the three PIDs must not share a counter.
  uint8_t patCounter = 0, pmtCounter = 0, videoCounter = 0;
  std::vector<uint8_t> ts = SectionPackets(0, PatSection({{1, kPmtPid}}), patCounter);
  const auto pmt = PmtSection(1, kVideoPid, {{0xEA, kVideoPid, Registration("VC-1")}});
  const auto tables = SectionPackets(kPmtPid, pmt, pmtCounter);
  ts.insert(ts.end(), tables.begin(), tables.end());
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Stamps start at 90'000 (1 s) and rise by 3'600 (40 ms), so the fifth picture has 104'400.
    const auto pes = PesPackets(kVideoPid, PesPacket(0xFD, pictures[i], WithPts(90'000 + 3'600 * int64_t(i))),
                                videoCounter);
    ts.insert(ts.end(), pes.begin(), pes.end());
  }

  const Demuxed d = DemuxBytes(ts);
  ASSERT_EQ(d.probe.hr, S_OK);
  EXPECT_EQ(d.probe.container, Container::Transport);
  EXPECT_EQ(d.units, pictures);
  EXPECT_EQ(d.sync, (std::vector<bool>{true, false, false, true, false}));
}

// `prefix` tells where the extra bytes go: 192 is 4 bytes before the 188, 204 is 16 bytes after
// them.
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
  // The count is held against the fixture's own list, so a loss common to both runs would still
  // show, which comparing `sized` with `plain` alone could not reveal.
  EXPECT_EQ(sized.pictures, VideoPackets("ts_mpeg2_mp2.ts"));
  EXPECT_EQ(sized.video, plain.video);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransportPacketSizeTest,
                         ::testing::Values(PacketSizeCase{"Parity204", 204, false},
                                           PacketSizeCase{"TimeCode192", 192, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quellmar
