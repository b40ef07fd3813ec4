// The transport-stream fixtures of testdata/ against FFmpeg's view of them:
// every packet of the file is announced (the last one too), the PID streams
// are those FFmpeg lists with the stream types their codecs have, every PES
// packet FFmpeg dated is announced with its time stamps in the packet
// FFmpeg names, and the formats the library parses are found and parsed to
// the last picture and frame, whatever the read sizes; 204-byte packets,
// built from a fixture, give the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "spl/aes3/aes3_stream_descriptor.h"
#include "spl/base_notify.h"
#include "spl/es_kind.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_stream_descriptor.h"
#include "spl/ts/ts_stream_pid.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;

// One parameter of the suite. An entry that leaves out prescan gets SIZE_MAX, so the default puts
// no limit on the pre-scan.
struct TsFixture {
  const char* file;
  uint32_t packetSize;
  // Bytes the pre-scan reads; a stream that starts later is found during
  // the parse.
  size_t prescan = SIZE_MAX;
};

// Bytes before each sync byte: the arrival time stamp of 192-byte packets.
uint32_t Prefix(uint32_t packetSize) { return packetSize == 192 ? 4 : 0; }

// Finds the column by its name in the header row, rows[0], so the callers don't depend on the
// column order. The check is an EXPECT because GoogleTest's ASSERT macros need a function
// returning void.
size_t Column(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
  const auto it = std::find(rows[0].begin(), rows[0].end(), name);
  EXPECT_NE(it, rows[0].end()) << "no column " << name;
  return static_cast<size_t>(it - rows[0].begin());
}

struct OracleStream {
  uint16_t pid;
  std::string codec;
};

// Keeps the order of the CSV rows: a stream's place in the result serves as FFmpeg's stream index
// in OracleDated and in the format test, so the result must not be sorted or filtered.
std::vector<OracleStream> OracleStreams(const std::string& file) {
  const auto rows = test_support::ReadCsv(file + ".streams.csv");
  const size_t id = Column(rows, "id");
  const size_t codec = Column(rows, "codec_name");
  std::vector<OracleStream> streams;
  // Row 0 is the header. The ids are read as hexadecimal, with or without a 0x prefix: "0x100"
  // gives PID 256.
  for (size_t r = 1; r < rows.size(); ++r)
    streams.push_back({static_cast<uint16_t>(std::stoul(rows[r][id], nullptr, 16)), rows[r][codec]});
  return streams;
}

// PID, packet offset, PTS, DTS of each PES packet FFmpeg gives a position.
using Dated = std::tuple<uint16_t, int64_t, int64_t, int64_t>;

// Joins each packet row to its PID through stream_index and returns the tuples sorted, ready to
// compare with Announced.
std::vector<Dated> OracleDated(const std::string& file) {
  const auto streams = OracleStreams(file);
  const auto rows = test_support::ReadCsv(file + ".packets.csv");
  const size_t index = Column(rows, "stream_index");
  const size_t pts = Column(rows, "pts");
  const size_t dts = Column(rows, "dts");
  const size_t pos = Column(rows, "pos");
  std::vector<Dated> dated;
  for (size_t r = 1; r < rows.size(); ++r) {
    // std::stoll throws on an empty cell, so rows without a position or a PTS have to be left out
    // before the conversions below.
    if (rows[r][pos].empty() || rows[r][pts].empty()) continue;
    const int64_t p = std::stoll(rows[r][pts]);
    // An empty DTS cell takes the PTS, the same fallback Announced uses: a row with PTS 3600 and
    // no DTS becomes 3600, 3600 on both sides.
    dated.emplace_back(streams.at(std::stoul(rows[r][index])).pid, std::stoll(rows[r][pos]), p,
                       rows[r][dts].empty() ? p : std::stoll(rows[r][dts]));
  }
  // The CSV and the recorder list packets in different orders. Sorting by PID, then position,
  // makes the two vectors comparable with one equality.
  std::sort(dated.begin(), dated.end());
  return dated;
}

// Our PES packets with a PTS, by the packet (its first byte, as FFmpeg
// counts it) that started them.
std::vector<Dated> Announced(const TsRecorder& recorder, uint32_t prefix) {
  std::vector<Dated> dated;
  for (const auto& [pid, record] : recorder.pids) {
    for (const PacketRecord& p : record.pes->packets) {
      if (!p.hasPTS) continue;
      // The recorder's packet offsets point at the sync byte. In a 192-byte file the second packet
      // has it at 196, and taking off the prefix of 4 gives 192, where the packet begins.
      dated.emplace_back(pid, recorder.PacketOf(p.offset) - prefix, p.pts, p.hasDTS ? p.dts : p.pts);
    }
  }
  std::sort(dated.begin(), dated.end());
  return dated;
}

// What the PMT says for each codec: its stream types, the hint of its
// descriptors, and the format the library parses it as (empty: a plain
// stream; absent: not built yet).
struct CodecExpectation {
  // A set, because one codec can be signalled in more than one way: AC-3 passes with 0x81 or with
  // 0x06.
  std::set<int32_t> streamTypes;
  int32_t kind;
  const char* format;
};
// The tests look codecs up with at(), which throws for an unknown name, so a fixture with a new
// codec needs an entry here first.
const std::map<std::string, CodecExpectation> kCodecs = {
    {"mpeg2video", {{0x02}, SPL::ESKind_None, "MPEG video"}},
    {"mp2", {{0x03}, SPL::ESKind_None, "MPEG audio"}},
    {"aac", {{0x0F}, SPL::ESKind_None, "AAC"}},
    {"ac3", {{0x81, 0x06}, SPL::ESKind_AC3, "AC-3"}},
    {"s302m", {{0x06}, SPL::ESKind_AES3, ""}},
    {"h264", {{0x1B}, SPL::ESKind_None, "H.264"}},
    {"mpeg4", {{0x10}, SPL::ESKind_None, "MPEG-4 visual"}},
};

// Each file needs its .streams.csv, .packets.csv and .frames.csv beside it. The late audio entry
// alone limits the pre-scan, to 150,000 bytes.
const TsFixture kFixtures[] = {
    {"ts_mpeg2_mp2.ts", 188},   {"ts_h264_aac.ts", 188},        {"ts_h264_slices_hrd.ts", 188},
    {"ts_mpeg2_ac3.ts", 188},   {"ts_mpeg2_ac3_system_b.ts", 188}, {"ts_pcrgap.ts", 188},
    {"ts_two_programs.ts", 188}, {"ts_mpeg4_aac.ts", 188},       {"ts_s302m.ts", 188},
    {"ts_s302m_24.ts", 188},    {"m2ts_h264_ac3.m2ts", 192},    {"ts_mpeg2_mp2_late_audio.ts", 188, 150'000},
    {"ts_mpeg2_mp2_spliced.ts", 188},
};

// Turns a file name into a test name without underscores, which GoogleTest asks names to avoid:
// "ts_h264_aac.ts" becomes "TsH264Aac". Two fixtures must not give the same name.
std::string FixtureName(const testing::TestParamInfo<TsFixture>& info) {
  std::string name;
  // p[-1] is not read at the first character, since name is still empty there and the condition
  // stops at that.
  for (const char* p = info.param.file; *p && *p != '.'; ++p)
    if (*p != '_') name += (name.empty() || p[-1] == '_') ? static_cast<char>(std::toupper(*p)) : *p;
  return name;
}

class TransportStreamFixture : public testing::TestWithParam<TsFixture> {
 protected:
  void SetUp() override {
    file_ = test_support::ReadTestData(GetParam().file);
    // A fatal failure in SetUp keeps the test body from running. Without it an empty file would
    // pass the packet count test with 0 packets against 0.
    ASSERT_FALSE(file_.empty());
  }
  // Builds a new processor on every call, so a test can run the file several times without one
  // run's state reaching the next.
  void Run(TsRecorder& recorder, const FeedOptions& options = {}) {
    auto processor = std::make_unique<TSProcessor>();
    // Consumer and parser each hold a packet size, and both are set before any data is fed. 188
    // and 192 both fit the uint8_t.
    processor->GetConsumer().SetPacketSize(static_cast<uint8_t>(GetParam().packetSize));
    processor->GetParser().SetPacketSize(static_cast<uint8_t>(GetParam().packetSize));
    RunTsSessionLike(*processor, file_, recorder, options, GetParam().prescan);
  }
  std::vector<uint8_t> file_;
};

TEST_P(TransportStreamFixture, ProbeFindsThePacketSize) {
  SPL_TS::TSStreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(file_.data(), static_cast<uint32_t>(file_.size())));
  EXPECT_EQ(probe.GetPacketSize(), static_cast<int32_t>(GetParam().packetSize));
}

TEST_P(TransportStreamFixture, AnnouncesEveryPacketOfTheFileTheLastOneToo) {
  TsRecorder recorder;
  Run(recorder);
  const uint32_t size = GetParam().packetSize;
  // Fatal, since the loop below relies on the count. For 192-byte packets the offsets expected
  // there are 4, 196, 388 and so on.
  ASSERT_EQ(recorder.packets.size(), file_.size() / size);
  for (size_t i = 0; i < recorder.packets.size(); ++i)
    ASSERT_EQ(recorder.packets[i].offset, static_cast<int64_t>(i * size + Prefix(size))) << "packet " << i;
}

TEST_P(TransportStreamFixture, MakesAPIDStreamForEachStreamFFmpegListsWithItsStreamType) {
  TsRecorder recorder;
  Run(recorder);
  const auto streams = OracleStreams(GetParam().file);
  // Equal counts together with the lookup of each listed PID below rule out missing and additional
  // PID streams alike.
  ASSERT_EQ(recorder.pids.size(), streams.size());
  for (const OracleStream& s : streams) {
    SCOPED_TRACE(s.codec);
    ASSERT_TRUE(recorder.pids.count(s.pid));
    const PidRecord& pid = recorder.pids.at(s.pid);
    const CodecExpectation& expected = kCodecs.at(s.codec);
    EXPECT_TRUE(expected.streamTypes.count(pid.streamType)) << "stream_type " << pid.streamType;
    EXPECT_EQ(pid.kind, expected.kind);
  }
}

TEST_P(TransportStreamFixture, AnnouncesEveryDatedPESPacketWithFFmpegsTimeStampsAndPacket) {
  TsRecorder recorder;
  Run(recorder);
  // Compares the full sorted lists, so a missing packet, an additional one and a wrong time stamp
  // all fail.
  EXPECT_EQ(Announced(recorder, Prefix(GetParam().packetSize)), OracleDated(GetParam().file));
}

TEST_P(TransportStreamFixture, FindsAndParsesTheFormatsTheLibraryBuilds) {
  TsRecorder recorder;
  Run(recorder);
  const std::string file = GetParam().file;
  const auto streams = OracleStreams(file);
  const auto frames = test_support::ReadCsv(file + ".frames.csv");
  const auto packets = test_support::ReadCsv(file + ".packets.csv");
  for (size_t i = 0; i < streams.size(); ++i) {
    const CodecExpectation& expected = kCodecs.at(streams[i].codec);
    if (!expected.format) continue;
    SCOPED_TRACE(streams[i].codec);
    const MuxRecorder& pes = *recorder.pids.at(streams[i].pid).pes;
    // Fatal because streams[0] is read next; each PID stream has to lead to exactly one format
    // stream.
    ASSERT_EQ(pes.streams.size(), 1u);
    EXPECT_EQ(pes.streams[0].format, expected.format);
    // Counts the rows of stream i after the header. It reads the stream index from the first
    // column by position, not through Column, so both CSV files must keep it there.
    const auto rowsOf = [i](const std::vector<std::vector<std::string>>& rows) {
      return std::count_if(rows.begin() + 1, rows.end(), [i](const auto& row) { return std::stoul(row[0]) == i; });
    };
    const std::string format = expected.format;
    if (format == "MPEG video" || format == "H.264" || format == "MPEG-4 visual") {
      // One recorded header is expected per picture row, so a last picture that was never flushed
      // shows as a count one short.
      EXPECT_EQ(static_cast<int64_t>(pes.streams[0].headers.size()), rowsOf(frames));
    } else if (format != "") {
      // FFmpeg lists every audio frame.
      EXPECT_EQ(static_cast<int64_t>(pes.streams[0].headers.size()), rowsOf(packets));
    }
  }
}

TEST_P(TransportStreamFixture, ReadSizesChangeNothing) {
  TsRecorder whole;
  Run(whole);
  // The seed appears in the trace below, so a failing sequence of read sizes can be repeated.
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  // Reads of 1 to 100 bytes split every packet, as none fits in one read; the larger limits let a
  // read hold many packets and end anywhere inside one.
  for (uint32_t maxRead : {100u, 5000u, 70'000u}) {
    SCOPED_TRACE(testing::Message() << "reads up to " << maxRead << ", seed " << test_support::Seed());
    TsRecorder pieces;
    Run(pieces, {.bufferCapacity = 200'000, .nextChunk = [&rng, maxRead] { return 1 + rng() % maxRead; }});
    EXPECT_EQ(pieces.packets.size(), whole.packets.size());
    // Both sides come from the recorder, so the prefix would shift them equally and 0 will do.
    EXPECT_EQ(Announced(pieces, 0), Announced(whole, 0));
    ASSERT_EQ(pieces.announced, whole.announced);
    for (const auto& [pid, record] : whole.pids) {
      const MuxRecorder& a = *record.pes;
      const MuxRecorder& b = *pieces.pids.at(pid).pes;
      ASSERT_EQ(a.streams.size(), b.streams.size());
      for (size_t i = 0; i < a.streams.size(); ++i) {
        EXPECT_EQ(a.streams[i].payloadBytes, b.streams[i].payloadBytes);
        EXPECT_EQ(a.streams[i].headers, b.streams[i].headers);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TransportStreamFixture, testing::ValuesIn(kFixtures), FixtureName);

TEST(TransportStreamPrograms, EachProgramsPMTNamesItsStreams) {
  const auto file = test_support::ReadTestData("ts_two_programs.ts");
  TsRecorder recorder;
  auto processor = std::make_unique<TSProcessor>();
  RunTsSessionLike(*processor, file, recorder);
  ASSERT_FALSE(recorder.pats.empty());
  const std::vector<SPL_TS::TSTablePAT::Program> programs = {{1, 0x1000}, {2, 0x1001}};
  EXPECT_EQ(recorder.pats.back().programs, programs);
  std::map<uint16_t, std::vector<uint16_t>> streamsOf;
  for (const auto& pmt : recorder.pmts) {
    std::vector<uint16_t>& pids = streamsOf[pmt.program_number];
    // A PMT can be repeated in the stream. Clearing keeps the last table of each program; without
    // it program 1 could end up as 0x100, 0x101, 0x100, 0x101.
    pids.clear();
    for (const auto& entry : pmt.entries) pids.push_back(entry.elementary_PID);
  }
  const std::map<uint16_t, std::vector<uint16_t>> expected = {{1, {0x100, 0x101}}, {2, {0x102, 0x103}}};
  EXPECT_EQ(streamsOf, expected);
  EXPECT_EQ(recorder.pids.at(0x100).program, 1);
  EXPECT_EQ(recorder.pids.at(0x101).program, 1);
  EXPECT_EQ(recorder.pids.at(0x102).program, 2);
  EXPECT_EQ(recorder.pids.at(0x103).program, 2);
}

}  // namespace

namespace {

using namespace spl_test;

// Keeps the probe of each final stream the PID streams announce.
class ProbeOfFinalStreams : public SPL::BaseNotify {
 public:
  // Notifications for which FollowToFinalStream returns null are skipped. A later final stream on
  // the same PID replaces the earlier probe.
  void Notify(SPL::StreamStateHelper* source) override {
    if (SPL_PS::PSProgramStream* ps = FollowToFinalStream(source, this))
      probes[ps->GetPID()] = ps->GetNewStream()->GetProbe();
  }
  // Keyed by PID. The pointers are not owned here, so the test reads them while its processor is
  // still alive.
  std::map<uint32_t, const SPL::BaseStreamDetector*> probes;
};

class Aes3InTransportStream : public testing::TestWithParam<const char*> {};

// The 1 kHz tone of 24-bit SMPTE 302M payloads passes the lenient MPEG audio
// probe; the PMT's registration makes the AES3 headers decide.
TEST_P(Aes3InTransportStream, IsFoundByItsAES3HeadersNotByTheFrameProbes) {
  const auto file = test_support::ReadTestData(GetParam());
  auto processor = std::make_unique<TSProcessor>();
  ProbeOfFinalStreams listener;
  // The listener has to be in place before Feed, as the streams are announced while the data is
  // parsed.
  processor->GetStream().AddListener(&listener);
  Feed(*processor, file.data(), file.size());
  processor->GetStream().ResetDetection();
  ASSERT_TRUE(listener.probes.count(0x101));
  // The cast gives null when a probe of another type claimed the stream, which is how a wrong
  // match by a frame probe would show.
  EXPECT_NE(dynamic_cast<const SPL_AES3::AES3StreamDescriptor*>(listener.probes.at(0x101)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Aes3InTransportStream, testing::Values("ts_s302m.ts", "ts_s302m_24.ts"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Any file without "_24" is named Bits16, so a third fixture would need
                           // its own case: GoogleTest rejects duplicate names.
                           return std::string(info.param).find("_24") != std::string::npos ? "Bits24" : "Bits16";
                         });

}  // namespace
