// The parser-event sink: packet-start bookkeeping, the offsets and times
// units get in multiplexes (driven with synthetic packet headers), and the
// one-builder rule.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "indexbuilder/notify_handler.h"
#include "indexbuilder/sequence_h263.h"
#include "indexbuilder/sequence_h264.h"
#include "indexbuilder/sequence_mpeg2.h"
#include "indexbuilder/sequence_mpeg4.h"
#include "indexbuilder/sequence_vc1.h"
#include "indexbuilder/index_file.h"
#include "indexbuilder/tests/index_run.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/h263/h263_stream_descriptor.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/parser_processor.h"
#include "spl/ps/ps_pes_packet.h"
#include "spl/ps/ps_pes_stream.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_program_stream_parser_consumer.h"
#include "spl/pva/pva_hdr.h"
#include "spl/ts/ts_packet_hdr.h"
#include "spl/ves/ves_stream_detector.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

struct StartsCase {
  const char* name;
  std::vector<int64_t> starts;
  int64_t query;
  int64_t expected;
};

class PacketStarts : public testing::TestWithParam<StartsCase> {};

TEST_P(PacketStarts, FindTheNewestStartAtOrBeforeTheOffset) {
  CStreamState state{SPL::StreamID{}};
  for (int64_t s : GetParam().starts) {
    state.AddPacketStart(s);
    state.AddPesStart(s, s * 10);
  }
  EXPECT_EQ(state.PacketStartOf(GetParam().query), GetParam().expected);
  EXPECT_EQ(state.PesStartOf(GetParam().query), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, PacketStarts,
                         testing::Values(StartsCase{"Empty", {}, 500, 500},
                                         StartsCase{"InsideNewest", {0, 188, 376}, 400, 376},
                                         StartsCase{"InsideOlder", {0, 188, 376}, 200, 188},
                                         StartsCase{"AtAStart", {0, 188, 376}, 188, 188},
                                         StartsCase{"BeforeAll", {188, 376}, 100, 100},
                                         // The newest start at or before the offset wins, even
                                         // when an older one lies nearer.
                                         StartsCase{"NewestFirst", {1000, 0}, 1500, 0}),
                         [](const testing::TestParamInfo<StartsCase>& info) { return std::string(info.param.name); });

TEST(PacketStarts, TakingAPesStartTakesItsTimeOnce) {
  CStreamState state{SPL::StreamID{}};
  state.AddPesStart(100, 5000);
  state.AddPesStart(300, 7000);
  EXPECT_EQ(state.TakePesStart(350).offset, 300);
  EXPECT_EQ(state.TakePesStart(320).time, kMissingTime);
  const CStreamState::PesStart older = state.TakePesStart(150);
  EXPECT_EQ(older.offset, 100);
  EXPECT_EQ(older.time, 5000);
  const CStreamState::PesStart none = state.TakePesStart(50);
  EXPECT_EQ(none.offset, 50);
  EXPECT_EQ(none.time, kMissingTime);
}

TEST(PacketStarts, ListsKeepTheNewestHundredPastTwoHundred) {
  CStreamState state{SPL::StreamID{}};
  size_t length = 0;
  for (int64_t i = 0; i < 201; ++i) length = state.AddPacketStart(i * 188);
  EXPECT_EQ(length, 100u);
  EXPECT_EQ(state.PacketStartOf(101 * 188 + 5), 101 * 188);
  // Older packets are forgotten: their offsets stay as they are.
  EXPECT_EQ(state.PacketStartOf(100 * 188 + 5), 100 * 188 + 5);
  for (int64_t i = 0; i < 200; ++i) length = state.AddPesStart(i, 0);
  EXPECT_EQ(length, 200u);
}

// A row of starts added at once keeps what adding them one by one keeps,
// wherever the row meets the list's cut: the same length, and the same
// start found for every offset from before the oldest to past the newest.
TEST(PacketStarts, ARowKeepsWhatItsStartsOneByOneKeep) {
  constexpr size_t kBefore[] = {0, 1, 99, 150, 199, 200};
  constexpr uint32_t kCounts[] = {0, 1, 2, 100, 101, 102, 201, 450};
  constexpr uint32_t kStrides[] = {188, 192, 204};
  for (const size_t before : kBefore) {
    for (const uint32_t count : kCounts) {
      for (const uint32_t stride : kStrides) {
        SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(count) + " of " + std::to_string(stride));
        CStreamState row{SPL::StreamID{}};
        CStreamState oneByOne{SPL::StreamID{}};
        int64_t offset = 1000;
        size_t expected = 0;
        for (size_t i = 0; i < before; ++i, offset += 188) {
          row.AddPacketStart(offset);
          expected = oneByOne.AddPacketStart(offset);
        }
        for (uint32_t i = 0; i < count; ++i) expected = oneByOne.AddPacketStart(offset + int64_t{i} * stride);
        EXPECT_EQ(row.AddPacketStarts(offset, stride, count), expected);
        const int64_t end = offset + int64_t{count + 1} * stride;
        for (int64_t x = 900; x < end; x += 47) ASSERT_EQ(row.PacketStartOf(x), oneByOne.PacketStartOf(x)) << x;
      }
    }
  }
}

class FixedBase : public IndexatorBase {
 public:
  int64_t GetOffsetBase() const override { return base; }
  int64_t base = 0;
};

SPL_TS::TSPacketHdr PacketOf(uint16_t pid) {
  SPL_TS::TSPacketHdr header;
  header.pid_bits = pid;
  return header;
}

TEST(NotifyHandler, TransportPacketsGivePesStartsTheirPacketOffset) {
  FixedBase analyzer;
  analyzer.base = 10'000;
  NotifyHandler sink(&analyzer);
  const SPL::StreamID id(0, 0, 0, 0x100, true);
  SPL_VES::VESStreamDetector probe;
  sink.CreateBuilder(id, &probe);
  ASSERT_EQ(sink.GetBuilderCount(), 1);
  // Packets of another PID do not count.
  sink.OnTsPacket(0, PacketOf(0x100));
  sink.OnTsPacket(188, PacketOf(0x101));
  sink.OnTsPacket(376, PacketOf(0x100));
  SPL_PS::PSPesPacket pes;
  pes.has_PTS = 1;
  pes.PTS = 90'000;
  sink.OnPsPesHeader(376 + 4, pes, id);
  CSequenceBase* builder = sink.FindBuilder(id);
  ASSERT_NE(builder, nullptr);
  // A picture anywhere in that PES, even in a later packet, gets the
  // packet's start plus the offset base, and the time of the PES.
  const CStreamState::PesStart start = builder->TakePesStart(10'000 + 600);
  EXPECT_EQ(start.offset, 10'000 + 376);
  EXPECT_EQ(start.time, 10'000'000);
  // A PES of a stream without a builder is ignored.
  sink.OnPsPesHeader(900, pes, SPL::StreamID(0, 0, 0, 0x101, true));
  EXPECT_EQ(builder->PesStartOf(10'000 + 950), 10'000 + 376);
}

// Packets come in runs of one PID, whose builder is remembered: a builder
// made or remade after earlier packets of its PID still gets every packet
// start from then on.
// An analyzer that keeps its offset base where the sink loads it, as the
// indexer's own does.
class KeptBase : public FixedBase {
 public:
  const int64_t* GetOffsetBaseCell() const override { return &base; }
};

// Packet starts carry the offset base of the moment, whether the analyzer
// tells it by the call or keeps it where the sink loads it: also once it
// has moved on with a continued file, in the PID's run and after another
// PID's packet.
TEST(NotifyHandler, PacketStartsCarryTheOffsetBaseOfTheMoment) {
  FixedBase told;
  KeptBase kept;
  for (FixedBase* analyzer : {&told, static_cast<FixedBase*>(&kept)}) {
    analyzer->base = 10'000;
    NotifyHandler sink(analyzer);
    const SPL::StreamID id(0, 0, 0, 0x100, true);
    SPL_VES::VESStreamDetector probe;
    sink.CreateBuilder(id, &probe);
    CSequenceBase* builder = sink.FindBuilder(id);
    ASSERT_NE(builder, nullptr);
    SPL_PS::PSPesPacket pes;
    sink.OnTsPacket(0, PacketOf(0x100));
    sink.OnTsPacket(188, PacketOf(0x100));
    sink.OnPsPesHeader(188 + 4, pes, id);
    EXPECT_EQ(builder->TakePesStart(10'000 + 300).offset, 10'000 + 188);
    analyzer->base = 50'000;
    sink.OnTsPacket(376, PacketOf(0x100));
    sink.OnPsPesHeader(376 + 4, pes, id);
    EXPECT_EQ(builder->TakePesStart(50'000 + 400).offset, 50'000 + 376);
    sink.OnTsPacket(564, PacketOf(0x101));
    sink.OnTsPacket(752, PacketOf(0x100));
    sink.OnPsPesHeader(752 + 4, pes, id);
    EXPECT_EQ(builder->TakePesStart(50'000 + 800).offset, 50'000 + 752);
  }
}

TEST(NotifyHandler, PacketStartsGoToTheBuilderOfTheMomentAfterBuildersChange) {
  FixedBase analyzer;
  NotifyHandler sink(&analyzer);
  const SPL::StreamID id(0, 0, 0, 0x100, true);
  SPL_VES::VESStreamDetector probe;
  SPL_PS::PSPesPacket pes;
  sink.OnTsPacket(0, PacketOf(0x100));  // no builder yet
  sink.CreateBuilder(id, &probe);
  sink.OnTsPacket(188, PacketOf(0x100));
  sink.OnPsPesHeader(188 + 4, pes, id);
  ASSERT_NE(sink.FindBuilder(id), nullptr);
  EXPECT_EQ(sink.FindBuilder(id)->TakePesStart(300).offset, 188);
  sink.DeleteBuilders();
  sink.OnTsPacket(188, PacketOf(0x100));  // no builder to give it to (the old one is gone)
  sink.CreateBuilder(id, &probe);
  sink.OnTsPacket(376, PacketOf(0x100));
  sink.OnPsPesHeader(376 + 4, pes, id);
  ASSERT_NE(sink.FindBuilder(id), nullptr);
  EXPECT_EQ(sink.FindBuilder(id)->TakePesStart(500).offset, 376);
}

// PES headers of many streams in turn, each of the same header tag, the
// first with a builder: only its own headers become its PES starts, with
// more streams heard than the sink remembers, and after the builders and
// streams were made anew.
TEST(NotifyHandler, EachStreamsUnitsTakeItsOwnRoute) {
  FixedBase analyzer;
  NotifyHandler sink(&analyzer);
  SPL_VES::VESStreamDetector probe;
  const uint8_t bytes[] = {0, 0, 1, 0xE0, 0, 3, 0x80, 0, 0};
  constexpr size_t kStreams = 70;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::unique_ptr<SPL_PS::PSPESStream>> streams;
    for (size_t k = 0; k < kStreams; ++k) {
      const auto id = static_cast<uint8_t>(0x90 + k);
      streams.push_back(std::make_unique<SPL_PS::PSPESStream>(SPL::StreamID(0, id, 0, 0, false), nullptr));
      streams.back()->AddListener(&sink);
    }
    const SPL::StreamID indexed = streams[0]->GetStreamID();
    sink.CreateBuilder(indexed, &probe);
    CSequenceBase* builder = sink.FindBuilder(indexed);
    ASSERT_NE(builder, nullptr);
    int64_t ownStart = -1;
    int64_t offset = 0;
    for (size_t step = 0; step < 4 * kStreams; ++step) {
      // Every stream in turn, the indexed one every ninth packet too.
      const size_t which = step % 9 == 4 ? 0 : (step * 13 + static_cast<size_t>(round)) % kStreams;
      offset += 1000;
      SPL_PS::PSPesPacket header;
      ASSERT_TRUE(header.Parse(bytes, sizeof bytes, true));
      SPL::BaseEventParser<SPL_PS::PSPesPacket> event(&header);
      event.Set(offset, bytes, sizeof bytes, false);
      SPL::EventResult result;
      streams[which]->OnPesPacket(&event, &result);
      if (which == 0) ownStart = offset;
      if (ownStart >= 0) {
        ASSERT_EQ(builder->PesStartOf(offset + 100), ownStart) << "round " << round << ", step " << step;
      }
    }
    sink.DeleteBuilders();
  }
}

TEST(NotifyHandler, PesWithoutTimeStampHasTheMissingTime) {
  FixedBase analyzer;
  NotifyHandler sink(&analyzer);
  const SPL::StreamID id(0, 0xE0, 0, 0, false);
  SPL_VES::VESStreamDetector probe;
  sink.CreateBuilder(id, &probe);
  SPL_PS::PSPesPacket pes;
  sink.OnPsPesHeader(2048, pes, id);
  const CStreamState::PesStart start = sink.FindBuilder(id)->TakePesStart(2100);
  EXPECT_EQ(start.offset, 2048);
  EXPECT_EQ(start.time, kMissingTime);
}

// A PVA video packet without its own PTS takes the last audio PES time
// stamp: 90 kHz ticks like its own, so both become 100 ns units alike.
TEST(NotifyHandler, PvaFallbackTimeIsConvertedFrom90kHz) {
  FixedBase analyzer;
  NotifyHandler sink(&analyzer);
  const SPL::StreamID id(0, 1, 0, 0, false);
  SPL_VES::VESStreamDetector probe;
  sink.CreateBuilder(id, &probe);
  SPL_PVA::PVAHdr own;
  own.PTS_flag = 1;
  own.PTS = 180'000;
  sink.OnPvaHeader(0, own, 45'000, id);
  EXPECT_EQ(sink.FindBuilder(id)->TakePesStart(10).time, 20'000'000);
  SPL_PVA::PVAHdr without;
  sink.OnPvaHeader(1000, without, 45'000, id);
  EXPECT_EQ(sink.FindBuilder(id)->TakePesStart(1010).time, 5'000'000);
  sink.OnPvaHeader(2000, without, kMissingTime, id);
  EXPECT_EQ(sink.FindBuilder(id)->TakePesStart(2010).time, kMissingTime);
}

TEST(NotifyHandler, MakesOneVideoBuilderOnly) {
  FixedBase analyzer;
  NotifyHandler sink(&analyzer);
  SPL_AAC::AACStreamDescriptor audio;
  sink.CreateBuilder(SPL::StreamID(0, 0xC0, 0, 0, false), &audio);
  sink.CreateBuilder(SPL::StreamID(0, 0xE1, 0, 0, false), nullptr);
  EXPECT_EQ(sink.GetBuilderCount(), 0);
  SPL_VES::VESStreamDetector video;
  sink.CreateBuilder(SPL::StreamID(0, 0xE0, 0, 0, false), &video);
  sink.CreateBuilder(SPL::StreamID(0, 0xE1, 0, 0, false), &video);
  EXPECT_EQ(sink.GetBuilderCount(), 1);
  EXPECT_NE(sink.FindBuilder(SPL::StreamID(0, 0xE0, 0, 0, false)), nullptr);
  EXPECT_EQ(sink.FindBuilder(SPL::StreamID(0, 0xE1, 0, 0, false)), nullptr);
  EXPECT_EQ(sink.GetAccessUnitsProcessed(), 0);
  sink.DeleteBuilders();
  EXPECT_EQ(sink.GetBuilderCount(), 0);
}

struct BuilderCase {
  const char* name;
  std::unique_ptr<SPL::BaseStreamDetector> (*probe)();
  bool (*isExpected)(const CSequenceBase*);
  std::array<char, 4> typeCode;
};

template <class Probe>
std::unique_ptr<SPL::BaseStreamDetector> Make() {
  return std::make_unique<Probe>();
}
template <class Builder>
bool Is(const CSequenceBase* builder) {
  return dynamic_cast<const Builder*>(builder) != nullptr;
}

class BuilderOfProbe : public testing::TestWithParam<BuilderCase> {};

// The probe's format picks the builder; MPEG-1/2 and MPEG-4 Part 2 streams
// keep the "IPB" index type code, the others an empty one.
TEST_P(BuilderOfProbe, IsTheVideoBuilderOfItsFormat) {
  FixedBase analyzer;
  NotifyHandler sink(&analyzer);
  const auto probe = GetParam().probe();
  sink.CreateBuilder(SPL::StreamID{}, probe.get());
  const CSequenceBase* builder = sink.FindBuilder(SPL::StreamID{});
  ASSERT_NE(builder, nullptr);
  EXPECT_TRUE(GetParam().isExpected(builder));
  EXPECT_TRUE(builder->IsVideo());
  EXPECT_EQ(builder->GetHeader().typeCode, GetParam().typeCode);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BuilderOfProbe,
    testing::Values(BuilderCase{"Mpeg12", &Make<SPL_VES::VESStreamDetector>, &Is<CSequenceMPEG2>, {'I', 'P', 'B', 0}},
                    BuilderCase{"H264", &Make<SPL_H264::H264StreamDescriptor>, &Is<CSequenceH264>, {0, 0, 0, 0}},
                    BuilderCase{"Mpeg4", &Make<SPL_MPEG4::MPEG4StreamDescriptor>, &Is<CSequenceMPEG4>,
                                {'I', 'P', 'B', 0}},
                    BuilderCase{"Vc1", &Make<SPL_VC1::VC1StreamDescriptor>, &Is<CSequenceVC1>, {0, 0, 0, 0}},
                    BuilderCase{"H263", &Make<SPL_H263::H263StreamDescriptor>, &Is<CSequenceH263>, {0, 0, 0, 0}}),
    [](const testing::TestParamInfo<BuilderCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using PsProcessor =
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, SPL_PS::PSProgramStream>;

// The sink on a real program stream: the container announces its video
// stream when detection ends, only that stream is heard (the audio
// stream's packets reach no listener), the PES headers record their
// starts, and each picture takes the start of the PES packet it begins in,
// as FFmpeg's packets do.
TEST(NotifyHandler, ProgramStreamPicturesTakeTheirPesPacketStart) {
  const std::vector<uint8_t> data = test_support::ReadTestData("ps_mp2.vob");
  const auto packets = test_support::ReadCsv("ps_mp2.vob.packets.csv");
  const auto kinds = test_support::CsvColumn(packets, "codec_type");
  const auto positions = test_support::CsvColumn(packets, "pos");
  FixedBase analyzer;
  NotifyHandler sink(&analyzer);
  PsProcessor processor;
  processor.GetStream().AddListener(&sink);
  processor.Process(0, data.data(), static_cast<uint32_t>(data.size()), false);
  ASSERT_TRUE(processor.GetStream().IsDetected(true));
  processor.GetStream().ResetDetection();
  ASSERT_EQ(sink.GetBuilderCount(), 1);
  const auto& children = processor.GetStream().GetAnnouncedStreams();
  ASSERT_GT(children.size(), 1u);
  for (const auto& [id, child] : children)
    EXPECT_EQ(child->HearsState(SPL_PS::PESStream_Header), sink.FindBuilder(id) != nullptr) << int{id.streamId};
  sink.SetMode(1);
  processor.Reset();
  processor.ProcessLast(0, data.data(), static_cast<uint32_t>(data.size()));

  test_support::TempDir dir;
  CIndexFile file;
  ASSERT_EQ(file.Open(dir.File("ps.vlmix")), S_OK);
  ASSERT_EQ(file.WriteFileHeader("/ps_mp2.vob", "M2PR", 1), S_OK);
  ASSERT_EQ(sink.FinishAndWrite(file), S_OK);
  file.Close();
  const index_test::MixFile mix = index_test::ReadMix(dir.File("ps.vlmix"));
  ASSERT_TRUE(mix.wellFormed);
  ASSERT_EQ(mix.descriptors.size(), 1u);
  EXPECT_EQ(mix.descriptors[0].flags, MpegMIX::MIX_INDEX_HEADER::kHasStreamId);
  EXPECT_EQ(mix.descriptors[0].streamId, 0xE0);
  // FFmpeg gives no position to a picture that does not begin its PES
  // packet; ours then carry the start of the packet it begins in.
  std::vector<std::string> videoPositions;
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == "video") videoPositions.push_back(positions[i]);
  ASSERT_EQ(mix.entries.size(), videoPositions.size());
  size_t compared = 0;
  for (size_t i = 0; i < mix.entries.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(mix.entries[i].offset, mix.entries[i - 1].offset) << i;
    }
    if (videoPositions[i].empty()) continue;
    EXPECT_EQ(mix.entries[i].offset, std::stoll(videoPositions[i])) << i;
    ++compared;
  }
  EXPECT_GT(compared, mix.entries.size() / 2);
}

}  // namespace
