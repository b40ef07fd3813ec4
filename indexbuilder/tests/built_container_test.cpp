// Elementary video fixtures wrapped by hand in every multiplex the indexer
// reads (program stream, bare PES, MPEG-1 system stream, PVA, transport
// stream of each packet size), also in the shapes no muxer writes (an
// unknown private sub-stream, damaged time stamp markers, time stamps past
// the header data, packets without length, VC-1 in a transport stream, PES
// headers cut by their first transport packet): each indexes to the same pictures as the elementary
// stream, each entry at the start of the packet in which its picture's
// headers open (in a transport stream, the packet that starts its PES
// packet).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "indexbuilder/tests/index_run.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/vc1_builder.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;

// A multiplex and, for each elementary chunk it carries, where the chunk
// starts in the elementary stream and where its packet starts in the file.
struct Muxed {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<int64_t, int64_t>> chunks;

  void Add(const std::vector<uint8_t>& part) { bytes.insert(bytes.end(), part.begin(), part.end()); }
  void AddPacket(int64_t esOffset, const std::vector<uint8_t>& packet) {
    chunks.emplace_back(esOffset, static_cast<int64_t>(bytes.size()));
    Add(packet);
  }
  // The packet start of the chunk holding elementary byte offset.
  int64_t PacketOf(int64_t offset) const {
    auto it = std::upper_bound(chunks.begin(), chunks.end(), std::make_pair(offset, INT64_MAX));
    return it == chunks.begin() ? -1 : std::prev(it)->second;
  }
};

constexpr size_t kChunk = 2000;

using Wrap = std::function<void(Muxed&, size_t index, int64_t esOffset, const std::vector<uint8_t>& chunk)>;

Muxed Mux(const std::vector<uint8_t>& es, const Wrap& wrap, const std::vector<uint8_t>& prologue = {}) {
  Muxed muxed;
  muxed.Add(prologue);
  size_t index = 0;
  for (size_t at = 0; at < es.size(); at += kChunk, ++index) {
    const std::vector<uint8_t> chunk(es.begin() + at, es.begin() + std::min(at + kChunk, es.size()));
    wrap(muxed, index, static_cast<int64_t>(at), chunk);
  }
  return muxed;
}

std::vector<uint8_t> Audio(size_t index) {
  static const std::vector<uint8_t> mp2 = test_support::ReadTestData("a_mp2.mp2");
  const size_t at = (index * 1152) % (mp2.size() - 1152);
  return std::vector<uint8_t>(mp2.begin() + at, mp2.begin() + at + 1152);
}

Muxed ProgramStream(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    m.Add(PackHeader(static_cast<int64_t>(i) * 900));
    if (i == 0) m.Add(SystemHeader({0xE0, 0xC0}));
    m.AddPacket(at, PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600)));
    if (i % 3 == 0) m.Add(PesPacket(0xC0, Audio(i)));
  });
}

Muxed BarePes(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    m.AddPacket(at, PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600)));
  });
}

// Packets without length: each ends where the next packet or pack starts.
Muxed UnboundedPackets(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    PesOptions options = WithPts(static_cast<int64_t>(i) * 3600);
    options.unbounded = true;
    m.Add(PackHeader(static_cast<int64_t>(i) * 900));
    m.AddPacket(at, PesPacket(0xE0, chunk, options));
  });
}

// Every other video PTS after the first packets has a broken marker bit:
// the payload of those packets still counts.
Muxed DamagedTimeStampMarkers(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    auto packet = PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600));
    if (i >= 4 && i % 2 == 1) packet[13] &= 0xFE;
    m.Add(PackHeader(static_cast<int64_t>(i) * 900));
    m.AddPacket(at, packet);
  });
}

// Every PTS has a broken marker bit: what the main pass reads, the probe
// reads too (video alone, so no packet without a time stamp vouches for
// the multiplex).
void BreakMarker(std::vector<uint8_t>& packet) { packet[13] &= 0xFE; }
Muxed EveryTimeStampMarkerDamaged(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    auto packet = PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600));
    BreakMarker(packet);
    m.Add(PackHeader(static_cast<int64_t>(i) * 900));
    m.AddPacket(at, packet);
  });
}
Muxed BarePesEveryMarkerDamaged(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    auto packet = PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600));
    BreakMarker(packet);
    m.AddPacket(at, packet);
  });
}

// Every third video PES header flags a DTS after its PTS, which
// PES_header_data_length leaves no room for: the header is read as far as
// it goes, its payload still counts.
void FlagDtsWithoutRoom(std::vector<uint8_t>& pes, size_t index) {
  if (index % 3 == 2) pes[7] |= 0xC0;
}
Muxed TimeStampsPastTheHeaderData(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    auto packet = PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600));
    FlagDtsWithoutRoom(packet, i);
    m.Add(PackHeader(static_cast<int64_t>(i) * 900));
    m.AddPacket(at, packet);
  });
}

// Private stream 1 with an AC-3 sub-stream and one of id 0x50, which no DVD
// range holds.
Muxed UnknownSubStream(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    m.Add(PackHeader(static_cast<int64_t>(i) * 900));
    m.AddPacket(at, PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600)));
    m.Add(PesPacket(0xBD, Join({{static_cast<uint8_t>(i % 2 ? 0x50 : 0x80), 1, 0, 1}, std::vector<uint8_t>(300, 0)})));
    m.Add(ShortPesPacket(0xBE, std::vector<uint8_t>(64, 0xFF)));
  });
}

Muxed SystemStream(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    m.Add(Mpeg1Pack(static_cast<int64_t>(i) * 900));
    Mpeg1Options options;
    options.pts = static_cast<int64_t>(i) * 3600;
    m.AddPacket(at, Mpeg1Packet(0xE0, chunk, options));
    if (i % 3 == 0) m.Add(Mpeg1Packet(0xC0, Audio(i)));
  });
}

Muxed Pva(const std::vector<uint8_t>& es) {
  return Mux(es, [](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    m.AddPacket(at, PvaPacket(1, static_cast<uint8_t>(i), chunk, static_cast<uint32_t>(i * 3600)));
    if (i % 3 == 0) m.Add(PvaPacket(2, static_cast<uint8_t>(i), PesPacket(0xC0, Audio(i), WithPts(i * 3600))));
  });
}

// A transport stream: PAT and PMT every 16 chunks, each chunk one video PES
// packet on PID 0x100 whose first transport packet carries firstPayload
// bytes, MPEG audio on PID 0x101. Packets of 192 bytes get their 4-byte
// prefix, 204-byte packets their 16 parity bytes.
struct TsLayout {
  uint8_t streamType;
  std::vector<uint8_t> descriptors;
  uint32_t packetSize = 188;
  uint32_t firstPayload = 184;
  bool dtsWithoutRoom = false;  // FlagDtsWithoutRoom on the video PES headers
};

Muxed TransportStream(const std::vector<uint8_t>& es, const TsLayout& layout) {
  uint8_t pat = 0, pmt = 0, video = 0, audio = 0;
  const std::vector<PmtStream> streams = {{layout.streamType, 0x100, layout.descriptors}, {0x03, 0x101, {}}};
  Muxed muxed = Mux(es, [&](Muxed& m, size_t i, int64_t at, const std::vector<uint8_t>& chunk) {
    if (i % 16 == 0) {
      m.Add(SectionPackets(0, PatSection({{1, 0x1000}}), pat));
      m.Add(SectionPackets(0x1000, PmtSection(1, 0x100, streams), pmt));
    }
    auto pes = PesPacket(0xE0, chunk, WithPts(static_cast<int64_t>(i) * 3600));
    if (layout.dtsWithoutRoom) FlagDtsWithoutRoom(pes, i);
    const size_t first = std::min<size_t>(layout.firstPayload, pes.size());
    std::vector<uint8_t> packets = TsPacket(0x100, {pes.begin(), pes.begin() + first}, Counter(video++, true));
    for (size_t from = first; from < pes.size(); from += 184) {
      const auto to = pes.begin() + std::min(from + 184, pes.size());
      test_support::Append(packets, TsPacket(0x100, {pes.begin() + from, to}, Counter(video++)));
    }
    m.AddPacket(at, packets);
    if (i % 3 == 0) m.Add(PesPackets(0x101, PesPacket(0xC0, Audio(i), WithPts(i * 3600)), audio));
  });
  if (layout.packetSize == 188) return muxed;
  const bool prefix = layout.packetSize == 192;
  muxed.bytes = WithPacketSize(muxed.bytes, layout.packetSize, prefix);
  for (auto& [esOffset, packet] : muxed.chunks) packet = packet / 188 * layout.packetSize + (prefix ? 4 : 0);
  return muxed;
}

Muxed TsMpegVideo(const std::vector<uint8_t>& es) { return TransportStream(es, {0x02, {}}); }
Muxed TsH264(const std::vector<uint8_t>& es) { return TransportStream(es, {0x1B, {}}); }
Muxed TsMpeg4(const std::vector<uint8_t>& es) { return TransportStream(es, {0x10, {}}); }
Muxed TsVc1(const std::vector<uint8_t>& es) { return TransportStream(es, {0xEA, Registration("VC-1")}); }
Muxed Ts192(const std::vector<uint8_t>& es) { return TransportStream(es, {0x02, {}, 192}); }
Muxed Ts204(const std::vector<uint8_t>& es) { return TransportStream(es, {0x02, {}, 204}); }
// The PES header (9 bytes and a PTS) starts in the last 10 bytes of a
// packet and ends in the next one.
Muxed TsCutPesHeaders(const std::vector<uint8_t>& es) { return TransportStream(es, {0x1B, {}, 188, 10}); }
Muxed TsTimeStampsPastTheHeaderData(const std::vector<uint8_t>& es) {
  return TransportStream(es, {0x02, {}, 188, 184, true});
}

// FFmpeg writes no VC-1: an advanced-profile stream of every picture type.
std::vector<uint8_t> BuiltVc1() {
  std::vector<Vc1Picture> pictures(24);
  const uint8_t types[] = {SPL_VC1::Ptype_I, SPL_VC1::Ptype_P, SPL_VC1::Ptype_B, SPL_VC1::Ptype_P};
  for (size_t i = 0; i < pictures.size(); ++i) {
    pictures[i].ptype = types[i % 4];
    const size_t planes = pictures[i].ptype == SPL_VC1::Ptype_B ? 2 : 1;
    for (auto& layer : pictures[i].layer) layer.planes.assign(planes, Vc1Plane{});
  }
  return Vc1StreamBytes(Vc1Seq{}, {}, pictures);
}

struct BuiltCase {
  const char* name;
  const char* fixture;
  Muxed (*mux)(const std::vector<uint8_t>&);
  const char* kind;
  std::vector<uint8_t> (*built)() = nullptr;  // the elementary stream when there is no fixture
};

class BuiltContainer : public testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltContainer, IndexesThePicturesOfTheElementaryStreamAtTheirPacketStarts) {
  const BuiltCase& c = GetParam();
  const std::vector<uint8_t> es = c.fixture ? test_support::ReadTestData(c.fixture) : c.built();
  test_support::TempDir dir;
  index_test::WriteFileBytes(dir.File("es"), es);
  CAnalizer elementary;
  ASSERT_EQ(index_test::IndexFile(elementary, dir.File("es"), dir.File("es.vlmix")), S_OK);
  const index_test::MixFile expected = index_test::ReadMix(dir.File("es.vlmix"));
  ASSERT_FALSE(expected.entries.empty());

  const Muxed muxed = c.mux(es);
  index_test::WriteFileBytes(dir.File("muxed"), muxed.bytes);
  CAnalizer analyzer;
  ASSERT_EQ(index_test::IndexFile(analyzer, dir.File("muxed"), dir.File("m.vlmix")), S_OK);
  EXPECT_EQ(analyzer.GetStreamKindText(), c.kind);
  EXPECT_EQ(analyzer.GetStreamCount(), 1);
  const index_test::MixFile mix = index_test::ReadMix(dir.File("m.vlmix"));
  ASSERT_TRUE(mix.wellFormed);
  ASSERT_EQ(mix.entries.size(), expected.entries.size());
  for (size_t i = 0; i < mix.entries.size(); ++i) {
    EXPECT_EQ(mix.entries[i].offset, muxed.PacketOf(expected.entries[i].offset)) << "entry " << i;
    EXPECT_EQ(index_test::TypeText(mix.entries[i]), index_test::TypeText(expected.entries[i])) << "entry " << i;
    EXPECT_EQ(mix.entries[i].number, expected.entries[i].number) << "entry " << i;
  }
}

constexpr const char* kProgram = "MPEG2 Program Stream";
constexpr const char* kTransport = "MPEG2 Transport Stream";

INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltContainer,
    testing::Values(BuiltCase{"ProgramStream", "ves_mpeg2.m2v", &ProgramStream, kProgram},
                    BuiltCase{"ProgramStreamH264", "es_h264_pyramid.264", &ProgramStream, kProgram},
                    BuiltCase{"ProgramStreamMpeg4", "es_mpeg4.m4v", &ProgramStream, kProgram},
                    BuiltCase{"BarePes", "ves_mpeg2.m2v", &BarePes, kProgram},
                    BuiltCase{"PacketsWithoutLength", "ves_mpeg2.m2v", &UnboundedPackets, kProgram},
                    BuiltCase{"DamagedTimeStampMarkers", "ves_mpeg2.m2v", &DamagedTimeStampMarkers, kProgram},
                    BuiltCase{"EveryTimeStampMarkerDamaged", "ves_mpeg2.m2v", &EveryTimeStampMarkerDamaged,
                              kProgram},
                    BuiltCase{"BarePesEveryMarkerDamaged", "ves_mpeg2.m2v", &BarePesEveryMarkerDamaged, kProgram},
                    BuiltCase{"TimeStampsPastTheHeaderData", "ves_mpeg2.m2v", &TimeStampsPastTheHeaderData,
                              kProgram},
                    BuiltCase{"TsTimeStampsPastTheHeaderData", "ves_mpeg2.m2v", &TsTimeStampsPastTheHeaderData,
                              kTransport},
                    BuiltCase{"UnknownSubStream", "ves_mpeg2.m2v", &UnknownSubStream, kProgram},
                    BuiltCase{"SystemStream", "ves_mpeg1.m1v", &SystemStream, "MPEG1 System Stream"},
                    BuiltCase{"Pva", "ves_mpeg2.m2v", &Pva, "PVA"},
                    BuiltCase{"TransportStream", "ves_mpeg2.m2v", &TsMpegVideo, kTransport},
                    BuiltCase{"TransportStreamH264", "es_h264_pyramid.264", &TsH264, kTransport},
                    BuiltCase{"TransportStreamMpeg4", "es_mpeg4.m4v", &TsMpeg4, kTransport},
                    BuiltCase{"TransportStreamVc1", nullptr, &TsVc1, kTransport, &BuiltVc1},
                    BuiltCase{"TransportStream192", "ves_mpeg2.m2v", &Ts192, kTransport},
                    BuiltCase{"TransportStream204", "ves_mpeg2.m2v", &Ts204, kTransport},
                    BuiltCase{"PesHeadersCutByTheirPacket", "es_h264_pyramid.264", &TsCutPesHeaders, kTransport}),
    [](const testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

}  // namespace
