// Elementary video fixtures wrapped by hand in every multiplex the indexer
// reads (program stream, bare PES, MPEG-1 system stream, PVA), also in the
// shapes no muxer writes (an unknown private sub-stream, damaged time stamp
// markers, packets without length): each indexes to the same pictures as
// the elementary stream, each entry at the start of the packet in which its
// picture's headers open.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "indexbuilder/tests/index_run.h"
#include "spl/tests/mux_builder.h"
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

struct BuiltCase {
  const char* name;
  const char* fixture;
  Muxed (*mux)(const std::vector<uint8_t>&);
  const char* kind;
};

class BuiltContainer : public testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltContainer, IndexesThePicturesOfTheElementaryStreamAtTheirPacketStarts) {
  const BuiltCase& c = GetParam();
  const std::vector<uint8_t> es = test_support::ReadTestData(c.fixture);
  test_support::TempDir dir;
  CAnalizer elementary;
  ASSERT_EQ(index_test::IndexFile(elementary, test_support::TestDataPath(c.fixture), dir.File("es.vlmix")), S_OK);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltContainer,
    testing::Values(BuiltCase{"ProgramStream", "ves_mpeg2.m2v", &ProgramStream, kProgram},
                    BuiltCase{"ProgramStreamH264", "es_h264_pyramid.264", &ProgramStream, kProgram},
                    BuiltCase{"ProgramStreamMpeg4", "es_mpeg4.m4v", &ProgramStream, kProgram},
                    BuiltCase{"BarePes", "ves_mpeg2.m2v", &BarePes, kProgram},
                    BuiltCase{"PacketsWithoutLength", "ves_mpeg2.m2v", &UnboundedPackets, kProgram},
                    BuiltCase{"DamagedTimeStampMarkers", "ves_mpeg2.m2v", &DamagedTimeStampMarkers, kProgram},
                    BuiltCase{"UnknownSubStream", "ves_mpeg2.m2v", &UnknownSubStream, kProgram},
                    BuiltCase{"SystemStream", "ves_mpeg1.m1v", &SystemStream, "MPEG1 System Stream"},
                    BuiltCase{"Pva", "ves_mpeg2.m2v", &Pva, "PVA"}),
    [](const testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

}  // namespace
