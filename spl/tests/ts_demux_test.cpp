// Transport streams built by hand through the demultiplexer: which PMT
// entries get a PID stream and with which hint, the continuity check, PES
// headers spread over several packets, damaged PES headers, PID streams that
// appear after the pre-scan, the completeness of detection, packets read in
// a row, and MPEG-4 object descriptors carried in sections.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "spl/es_kind.h"
#include "spl/tests/feed.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_program_stream.h"
#include "spl/ts/ts_stream_pid.h"
#include "tests/support/bit_writer.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPMTPid = 0x1000;

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// PAT and PMT of one program with these streams.
Bytes Psi(const std::vector<PmtStream>& streams, uint8_t& patCounter, uint8_t& pmtCounter, uint8_t version = 0,
          const Bytes& programInfo = {}) {
  Bytes ts = SectionPackets(0, PatSection({{1, kPMTPid}}), patCounter);
  Append(ts, SectionPackets(kPMTPid, PmtSection(1, streams.empty() ? 0x1FFF : streams[0].pid, streams, programInfo,
                                                version),
                            pmtCounter));
  return ts;
}

// MPEG audio frames of the fixture, each in a PES packet with a PTS.
std::vector<Bytes> AudioPes(int frames) {
  const Bytes mp2 = test_support::ReadTestData("a_mp2.mp2");
  const size_t frameSize = 1152;  // 384 kbit/s at 48 kHz
  std::vector<Bytes> pes;
  for (int i = 0; i < frames && (i + 1) * frameSize <= mp2.size(); ++i) {
    const Bytes frame(mp2.begin() + static_cast<std::ptrdiff_t>(i * frameSize),
                      mp2.begin() + static_cast<std::ptrdiff_t>((i + 1) * frameSize));
    pes.push_back(PesPacket(0xC0, frame, WithPts(3000 + i * 2160)));
  }
  return pes;
}

// ---- Which entries become PID streams.

struct EntryCase {
  const char* name;
  uint8_t streamType;
  Bytes descriptors;
  bool made;
  int32_t kind;
};

class PmtEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(PmtEntry, GetsAPIDStreamWhenTheLibraryCanShowItsPayload) {
  const EntryCase& c = GetParam();
  uint8_t pat = 0, pmt = 0, es = 0;
  Bytes ts = Psi({{c.streamType, 0x101, c.descriptors}}, pat, pmt);
  for (const Bytes& pes : AudioPes(3)) Append(ts, PesPackets(0x101, pes, es));
  TSProcessor processor;
  TsRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, ts.data(), ts.size());
  EXPECT_EQ(recorder.packets.size(), ts.size() / 188);  // routed or not, every packet is announced
  ASSERT_EQ(recorder.pids.count(0x101), c.made ? 1u : 0u);
  if (c.made) {
    EXPECT_EQ(recorder.pids.at(0x101).kind, c.kind);
    EXPECT_EQ(recorder.pids.at(0x101).streamType, c.streamType);
    EXPECT_EQ(recorder.pids.at(0x101).pes->packets.size(), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Handmade, PmtEntry,
    testing::Values(EntryCase{"MPEGAudio", 0x03, {}, true, SPL::ESKind_None},
                    EntryCase{"AES3", 0x06, Registration("BSSD"), true, SPL::ESKind_AES3},
                    EntryCase{"RegisteredAC3", 0x06, Registration("AC-3"), true, SPL::ESKind_AC3},
                    EntryCase{"DVBSubtitles", 0x06, {0x59, 0x08, 'e', 'n', 'g', 0x10, 0, 1, 0, 1}, true,
                              SPL::ESKind_DVBSubtitle},
                    EntryCase{"PrivateDataWithoutRegistration", 0x06, {}, false, 0},
                    EntryCase{"PrivateDataRegisteredAsDTS", 0x06, Registration("DTS1"), false, 0},
                    EntryCase{"HEVC", 0x24, {}, false, 0}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

struct HintCase {
  uint8_t streamId;
  uint8_t streamType;
  int32_t kind;
  int32_t hint;
};

class PesHint : public testing::TestWithParam<HintCase> {};

TEST_P(PesHint, ComesFromTheStreamIdThenTheStreamTypeThenTheDescriptors) {
  const HintCase& c = GetParam();
  EXPECT_EQ(SPL_TS::PESKindHint(c.streamId, c.streamType, c.kind), c.hint);
}

INSTANTIATE_TEST_SUITE_P(Table, PesHint,
                         testing::Values(HintCase{0xBD, 0x81, 0, SPL::ESKind_AC3},
                                         HintCase{0xBD, 0x06, 0, SPL::ESKind_AC3},
                                         HintCase{0xE0, 0x06, 0, SPL::ESKind_MPEGVideo},
                                         HintCase{0xE0, 0x1B, 0, SPL::ESKind_H264},
                                         HintCase{0xE0, 0x10, 0, SPL::ESKind_MPEG4Visual},
                                         HintCase{0xC0, 0x0F, 0, SPL::ESKind_AAC},
                                         HintCase{0xC0, 0x04, 0, SPL::ESKind_MPEGAudio},
                                         HintCase{0xBD, 0x06, SPL::ESKind_AES3, SPL::ESKind_AES3},
                                         HintCase{0xFA, 0x12, 0, SPL::ESKind_None}));

// ---- Continuity.

SPL_TS::TSPacketHdr Header(uint16_t pid, uint8_t counter, bool payload = true) {
  TsPacketOptions options = Counter(counter);
  options.payload = payload;
  const Bytes packet = TsPacket(pid, Bytes(10, 0), options);
  SPL_TS::TSPacketHdr h;
  h.Parse(packet.data(), 188);
  return h;
}

// One packet of a PID: its counter and payload bytes (none: no payload).
struct Sent {
  uint16_t pid;
  uint8_t counter;
  std::optional<uint8_t> payloadFill;  // every payload byte
  int32_t expected;
};

TEST(Continuity, TellsInOrderFromJumpsDuplicatesAndRepeatedCountersOnNewData) {
  const Sent sent[] = {
      {0x100, 7, 1, 0},             // the PID's first packet
      {0x100, 8, 2, 0},
      {0x100, 8, std::nullopt, 2},  // no payload: the counter stays
      {0x100, 9, 3, 0},
      {0x100, 9, 3, 2},             // a duplicate: same counter, same bytes
      {0x100, 9, 4, 1},             // same counter on new bytes: a splice, not a duplicate
      {0x100, 12, 5, 1},            // two packets lost
      {0x100, 13, 6, 0},
      {0x100, 15, 7, 1},
      {0x100, 0, 8, 0},             // wraps
      {0x101, 0, 8, 0},             // another PID's counter is its own
      {0x100, 0, 9, 1},             // the bytes compared are the PID's own last ones
      {0x1FFF, 3, 1, 0},            // null packets are not counted
      {0x1FFF, 3, 1, 0},
  };
  // Outside a processor's block every payload is copied; inside one the
  // stream holds on to the caller's bytes until the block ends. Blocks of
  // one packet read through one buffer that the next packet overwrites; one
  // block holding every packet, each in bytes of its own.
  enum class Blocks { None, EachPacket, All };
  for (const Blocks blocks : {Blocks::None, Blocks::EachPacket, Blocks::All}) {
    SCOPED_TRACE(testing::Message() << "blocks " << static_cast<int>(blocks));
    SPL_TS::TSTransportStream stream;
    Bytes reused(184);
    std::vector<Bytes> kept;
    if (blocks == Blocks::All) stream.BeginCallerData();
    for (size_t i = 0; i < std::size(sent); ++i) {
      const Sent& s = sent[i];
      const size_t size = s.payloadFill ? 184 : 0;
      std::span<const uint8_t> payload;
      if (blocks == Blocks::EachPacket) {
        std::fill(reused.begin(), reused.end(), s.payloadFill.value_or(0));
        payload = {reused.data(), size};
        stream.BeginCallerData();
      } else {
        payload = kept.emplace_back(size, s.payloadFill.value_or(0));
      }
      EXPECT_EQ(stream.CheckContinuity(Header(s.pid, s.counter, s.payloadFill.has_value()), payload), s.expected)
          << "packet " << i;
      if (blocks == Blocks::EachPacket) stream.EndCallerData();
    }
    if (blocks == Blocks::All) stream.EndCallerData();
    stream.Reset();
    EXPECT_EQ(stream.CheckContinuity(Header(0x100, 0)), 0);  // forgotten
  }
}

// The payload bytes the PID's final stream announced, after a session-like run.
int64_t PayloadOf(const Bytes& ts, uint16_t pid, TsRecorder& recorder) {
  auto processor = std::make_unique<TSProcessor>();
  RunTsSessionLike(*processor, ts, recorder);
  const MuxRecorder& pes = *recorder.pids.at(pid).pes;
  return pes.streams.empty() ? -1 : pes.streams[0].payloadBytes;
}

// PAT, PMT and twenty MPEG audio frames on PID 0x101, one PES packet each.
Bytes TwentyAudioFrames() {
  uint8_t pat = 0, pmt = 0, es = 0;
  Bytes ts = Psi({{0x03, 0x101, {}}}, pat, pmt);
  for (const Bytes& pes : AudioPes(20)) Append(ts, PesPackets(0x101, pes, es));
  return ts;
}

TEST(Continuity, ARepeatedPacketIsAnnouncedButItsPayloadIsNotPassedOn) {
  Bytes ts = TwentyAudioFrames();
  TsRecorder plain;
  const int64_t bytes = PayloadOf(ts, 0x101, plain);
  ASSERT_EQ(bytes, 20 * 1152);
  // The fifth packet of the audio PID again.
  const size_t fifth = 2 * 188 + 4 * 188;
  ts.insert(ts.begin() + static_cast<std::ptrdiff_t>(fifth + 188), ts.begin() + static_cast<std::ptrdiff_t>(fifth),
            ts.begin() + static_cast<std::ptrdiff_t>(fifth + 188));
  TsRecorder doubled;
  EXPECT_EQ(PayloadOf(ts, 0x101, doubled), bytes);
  EXPECT_EQ(doubled.packets.size(), plain.packets.size() + 1);
  EXPECT_EQ(doubled.pids.at(0x101).pes->streams[0].headers.size(), 20u);
}

// Two copies of a stream spliced where the PID's counter happens to meet
// on the same value: the first packet after the seam is new data.
TEST(Continuity, ARepeatedCounterOnNewBytesIsPassedOnAsADiscontinuity) {
  const Bytes ts = TwentyAudioFrames();
  TsRecorder plain;
  const int64_t bytes = PayloadOf(ts, 0x101, plain);
  ASSERT_EQ(bytes, 20 * 1152);
  // The last audio packet's counter onto the first packet of the copy.
  Bytes copy = ts;
  const size_t firstAudio = 2 * 188, lastAudio = ts.size() - 188;
  copy[firstAudio + 3] = static_cast<uint8_t>((copy[firstAudio + 3] & 0xF0) | (ts[lastAudio + 3] & 0x0F));
  Bytes spliced = ts;
  Append(spliced, copy);
  TsRecorder twice;
  EXPECT_EQ(PayloadOf(spliced, 0x101, twice), 2 * bytes);
  EXPECT_EQ(twice.pids.at(0x101).pes->streams[0].headers.size(), 40u);
}

// ---- PES headers over several packets.

struct VideoStream {
  Bytes ts;
  std::vector<int64_t> pesOffsets;  // where each PES packet's start code lies
  size_t pictures = 0;
  size_t esBytes = 0;
};

// The MPEG-2 fixture in PES packets of `chunk` bytes with long headers (a
// PTS and 120 stuffing bytes), cut into packets of at most `maxPayload`
// bytes of payload.
VideoStream SpreadHeaders(uint32_t maxPayload, size_t chunk = 6000) {
  VideoStream v;
  const Bytes es = test_support::ReadTestData("ves_mpeg2.m2v");
  v.esBytes = es.size();
  for (size_t i = 0; i + 3 < es.size(); ++i)
    v.pictures += es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0x00;
  uint8_t pat = 0, pmt = 0, counter = 0;
  v.ts = Psi({{0x02, 0x100, {}}}, pat, pmt);
  for (size_t at = 0; at < es.size(); at += chunk) {
    const Bytes piece(es.begin() + static_cast<std::ptrdiff_t>(at),
                      es.begin() + static_cast<std::ptrdiff_t>(std::min(es.size(), at + chunk)));
    PesOptions options = WithPts(90000 + static_cast<int64_t>(at));
    options.stuffing = 120;
    options.unbounded = true;
    const Bytes pes = PesPacket(0xE0, piece, options);
    const uint32_t firstPayload = maxPayload;
    v.pesOffsets.push_back(static_cast<int64_t>(v.ts.size()) + 188 - firstPayload);
    Append(v.ts, PesPackets(0x100, pes, counter, maxPayload));
  }
  return v;
}

TEST(SpreadPesHeader, IsCollectedAndTheWholeStreamParsed) {
  for (uint32_t maxPayload : {3u, 8u, 40u, 130u, 184u}) {
    SCOPED_TRACE(testing::Message() << maxPayload << " bytes of payload per packet");
    const VideoStream v = SpreadHeaders(maxPayload);
    TsRecorder recorder;
    auto processor = std::make_unique<TSProcessor>();
    RunTsSessionLike(*processor, v.ts, recorder);
    const MuxRecorder& pes = *recorder.pids.at(0x100).pes;
    ASSERT_EQ(pes.packets.size(), v.pesOffsets.size());
    for (size_t i = 0; i < pes.packets.size(); ++i) {
      EXPECT_EQ(pes.packets[i].offset, v.pesOffsets[i]) << "PES packet " << i;
      EXPECT_EQ(pes.packets[i].pts, 90000 + static_cast<int64_t>(i * 6000));
    }
    ASSERT_EQ(pes.streams.size(), 1u);
    EXPECT_EQ(pes.streams[0].format, "MPEG video");
    EXPECT_EQ(pes.streams[0].payloadBytes, static_cast<int64_t>(v.esBytes));
    EXPECT_EQ(pes.streams[0].headers.size(), v.pictures);
  }
}

TEST(SpreadPesHeader, IsLostWhenAPacketOfItIsMissingAndTheNextPESPacketIsFine) {
  VideoStream v = SpreadHeaders(40);
  // The second packet of the second PES packet goes: its header loses bytes.
  const size_t second = static_cast<size_t>(v.pesOffsets[1] - (188 - 40)) + 188;
  v.ts.erase(v.ts.begin() + static_cast<std::ptrdiff_t>(second), v.ts.begin() + static_cast<std::ptrdiff_t>(second + 188));
  TsRecorder recorder;
  auto processor = std::make_unique<TSProcessor>();
  RunTsSessionLike(*processor, v.ts, recorder);
  const MuxRecorder& pes = *recorder.pids.at(0x100).pes;
  ASSERT_EQ(pes.packets.size(), v.pesOffsets.size() - 1);
  EXPECT_EQ(pes.packets[0].pts, 90000);
  EXPECT_EQ(pes.packets[1].pts, 90000 + 2 * 6000);
}

TEST(DamagedPesHeader, LosesItsPacketOnly) {
  uint8_t pat = 0, pmt = 0, es = 0;
  Bytes ts = Psi({{0x03, 0x101, {}}}, pat, pmt);
  auto pes = AudioPes(12);
  pes[2][6] = 0x40;  // '01' where MPEG-2 headers have '10'
  pes[4][4] = 0;
  pes[4][5] = 4;  // PES_packet_length: a packet shorter than its header
  for (const Bytes& p : pes) Append(ts, PesPackets(0x101, p, es));
  TsRecorder recorder;
  auto processor = std::make_unique<TSProcessor>();
  RunTsSessionLike(*processor, ts, recorder);
  const MuxRecorder& heard = *recorder.pids.at(0x101).pes;
  ASSERT_EQ(heard.packets.size(), 10u);
  EXPECT_EQ(heard.packets[2].pts, 3000 + 3 * 2160);
  EXPECT_EQ(heard.packets[3].pts, 3000 + 5 * 2160);
  ASSERT_EQ(heard.streams.size(), 1u);
  EXPECT_EQ(heard.streams[0].headers.size(), 10u);
}

// ---- Detection.

TEST(TransportDetection, IsCompleteOnceEveryListedPIDHasFoundItsFormat) {
  uint8_t pat = 0, pmt = 0, audio = 0;
  Bytes ts = Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt);
  for (const Bytes& pes : AudioPes(12)) Append(ts, PesPackets(0x101, pes, audio));
  TSProcessor processor;
  Feed(processor, ts.data(), ts.size());
  SPL_TS::TSTransportStream& stream = processor.GetStream();
  EXPECT_TRUE(stream.IsDetected(true));
  EXPECT_FALSE(stream.IsDetected(false));  // 0x102 has sent nothing
  uint8_t other = 0;
  Bytes more;
  for (const Bytes& pes : AudioPes(12)) Append(more, PesPackets(0x102, pes, other));
  processor.Reset();
  Feed(processor, more.data(), more.size());
  EXPECT_TRUE(stream.IsDetected(false));
}

TEST(TransportDetection, APIDStreamMadeAfterThePrescanDetectsDuringTheParse) {
  uint8_t pat = 0, pmt = 0, a = 0, b = 0;
  Bytes ts = Psi({{0x03, 0x101, {}}}, pat, pmt);
  for (const Bytes& pes : AudioPes(12)) Append(ts, PesPackets(0x101, pes, a));
  const size_t prescan = ts.size();
  // A new version of the PMT adds a second audio PID.
  Append(ts, Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt, 1));
  // Enough payload for detection to run as it grows.
  for (const Bytes& pes : AudioPes(40)) Append(ts, PesPackets(0x102, pes, b));
  TsRecorder recorder;
  auto processor = std::make_unique<TSProcessor>();
  RunTsSessionLike(*processor, ts, recorder, {}, prescan);
  ASSERT_EQ(recorder.announced, (std::vector<uint16_t>{0x101, 0x102}));
  const MuxRecorder& late = *recorder.pids.at(0x102).pes;
  ASSERT_EQ(late.streams.size(), 1u);
  EXPECT_EQ(late.streams[0].format, "MPEG audio");
  EXPECT_GE(late.streams[0].headers.size(), 20u);
}

// A PID whose packets come before any PMT lists it gets no stream then, and
// gets one from the first PMT that lists it, however often the PMT that
// does not came between.
class UnlistedPID : public testing::TestWithParam<int> {};

TEST_P(UnlistedPID, GetsItsStreamFromThePMTThatListsIt) {
  uint8_t pat = 0, pmt = 0, a = 0, b = 0;
  const std::vector<Bytes> frames = AudioPes(4);
  Bytes ts;
  for (int round = 0; round < GetParam(); ++round) {
    Append(ts, Psi({{0x03, 0x101, {}}}, pat, pmt));
    for (const Bytes& pes : frames) {
      Append(ts, PesPackets(0x101, pes, a));
      Append(ts, PesPackets(0x102, pes, b));
    }
  }
  Append(ts, Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt, 1));
  for (const Bytes& pes : frames) Append(ts, PesPackets(0x102, pes, b));
  TSProcessor processor;
  TsRecorder recorder;
  processor.GetStream().AddListener(&recorder);
  Feed(processor, ts.data(), ts.size());
  EXPECT_EQ(recorder.announced, (std::vector<uint16_t>{0x101, 0x102}));
  ASSERT_EQ(recorder.pids.count(0x102), 1u);
  EXPECT_EQ(recorder.pids.at(0x102).pes->packets.size(), frames.size());
}

INSTANTIATE_TEST_SUITE_P(TransportDetection, UnlistedPID, testing::Values(1, 3),
                         [](const auto& info) { return "UnlistedRounds" + std::to_string(info.param); });

// A user that follows one PID: the other PIDs' packets are passed over
// unannounced, while the tables are still read (a later PMT's new PID gets
// its stream) and the followed PID is parsed as without the restriction.
TEST(TransportDetection, FollowingOnePIDPassesTheOthersOverButReadsTheTables) {
  uint8_t pat = 0, pmt = 0, a = 0, b = 0;
  Bytes ts = Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt);
  const std::vector<Bytes> frames = AudioPes(12);
  for (const Bytes& pes : frames) {
    Append(ts, PesPackets(0x101, pes, a));
    Append(ts, PesPackets(0x102, pes, b));
  }
  Append(ts, Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}, {0x03, 0x103, {}}}, pat, pmt, 1));
  uint8_t c = 0;
  for (const Bytes& pes : frames) Append(ts, PesPackets(0x103, pes, c));

  TsRecorder every;
  auto all = std::make_unique<TSProcessor>();
  RunTsSessionLike(*all, ts, every);

  TsRecorder followed;
  auto one = std::make_unique<TSProcessor>();
  one->GetStream().AddListener(&followed);
  Feed(*one, ts.data(), ts.size());
  one->GetStream().ResetDetection();
  one->GetStream().FollowOnlyPID(0x101);
  one->Reset();
  followed.ClearUnits();
  Feed(*one, ts.data(), ts.size());

  for (const TsPacketRecord& packet : followed.packets)
    EXPECT_TRUE(packet.pid == 0x101 || packet.pid == 0 || packet.pid == kPMTPid) << packet.pid;
  EXPECT_EQ(followed.pmts.size(), every.pmts.size());
  EXPECT_EQ(followed.announced, every.announced);
  // The PES packets heard in the parse (the pre-scan's were forgotten).
  EXPECT_EQ(followed.pids.at(0x101).pes->packets.size(), every.pids.at(0x101).pes->packets.size());
  EXPECT_EQ(followed.pids.at(0x101).pes->packets.size(), 12u);
  EXPECT_TRUE(followed.pids.at(0x102).pes->packets.empty());
  EXPECT_FALSE(every.pids.at(0x102).pes->packets.empty());
  const StreamRecord& audio = followed.pids.at(0x101).pes->streams.at(0);
  EXPECT_EQ(audio.headers, every.pids.at(0x101).pes->streams.at(0).headers);
  EXPECT_EQ(audio.payloadBytes, every.pids.at(0x101).pes->streams.at(0).payloadBytes);
}

// ---- Packet sinks: told each packet directly, without the listener walk.

// Keeps the packets it is told and what reaches its Notify.
class SinkRecorder : public SPL_TS::TSPacketSink {
 public:
  void OnTsPacket(int64_t offset, const SPL_TS::TSPacketHdr& header) override {
    packets.push_back({offset, header.GetPID()});
  }
  void Notify(SPL::StreamStateHelper* source) override {
    auto* transport = dynamic_cast<SPL_TS::TSTransportStream*>(source);
    if (transport && transport->GetStateValue() == SPL_TS::TransportStream_Packet) ++packetNotifies;
    else ++otherNotifies;
  }
  std::vector<std::pair<int64_t, uint16_t>> packets;
  size_t packetNotifies = 0;
  size_t otherNotifies = 0;
};

struct SinkCase {
  const char* name;
  bool plainListener;     // a listener that hears packets through Notify as well
  bool followOne;         // the second pass reads PID 0x101 and the tables only
  bool dropPlainMidway;   // the plain listener leaves before the second pass
};

class PacketSink : public testing::TestWithParam<SinkCase> {};

TEST_P(PacketSink, IsToldWhatAListenerHearsAndNotifyIsWalkedOnlyForListenersThatHearPackets) {
  const SinkCase& c = GetParam();
  uint8_t pat = 0, pmt = 0, a = 0, b = 0;
  Bytes ts = Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt);
  for (const Bytes& pes : AudioPes(6)) {
    Append(ts, PesPackets(0x101, pes, a));
    Append(ts, PesPackets(0x102, pes, b));
  }
  Append(ts, Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt));

  // What a listener alone hears, pass by pass.
  TSProcessor reference;
  TsRecorder heard;
  reference.GetStream().AddListener(&heard);
  Feed(reference, ts.data(), ts.size());
  const size_t firstPass = heard.packets.size();
  if (c.followOne) reference.GetStream().FollowOnlyPID(0x101);
  reference.Reset();
  Feed(reference, ts.data(), ts.size());

  TSProcessor processor;
  SinkRecorder sink;
  TsRecorder plain;
  processor.GetStream().AddListener(&sink);
  processor.GetStream().AddListener(&sink);  // once only
  if (c.plainListener) processor.GetStream().AddListener(&plain);
  Feed(processor, ts.data(), ts.size());
  if (c.dropPlainMidway) processor.GetStream().RemoveListener(&plain);
  if (c.followOne) processor.GetStream().FollowOnlyPID(0x101);
  processor.Reset();
  Feed(processor, ts.data(), ts.size());

  ASSERT_EQ(sink.packets.size(), heard.packets.size());
  for (size_t i = 0; i < heard.packets.size(); ++i) {
    EXPECT_EQ(sink.packets[i].first, heard.packets[i].offset) << i;
    EXPECT_EQ(sink.packets[i].second, heard.packets[i].pid) << i;
  }
  // The walk for a packet happens only while a listener hears packets.
  const size_t walked = !c.plainListener ? 0 : c.dropPlainMidway ? firstPass : heard.packets.size();
  EXPECT_EQ(sink.packetNotifies, walked);
  EXPECT_EQ(plain.packets.size(), c.plainListener ? walked : 0u);
  // Tables and new PID streams still come through Notify.
  EXPECT_EQ(sink.otherNotifies, heard.pats.size() + heard.pmts.size() + heard.announced.size());
}

INSTANTIATE_TEST_SUITE_P(
    TransportStream, PacketSink,
    testing::Values(SinkCase{"Alone", false, false, false}, SinkCase{"AloneFollowingOnePID", false, true, false},
                    SinkCase{"WithAListener", true, false, false},
                    SinkCase{"WithAListenerFollowingOnePID", true, true, false},
                    SinkCase{"WithAListenerThatLeaves", true, false, true}),
    [](const testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

// ---- Packets read in a row: the transport stream reads the packets that
// follow one the finder reported without a search and an event each. Read one
// byte at a time, every packet is found by the finder; in larger reads most
// are read in a row. Both must hear the same, around what takes the reading
// out of a row: packets dropped for the followed PID, adaptation fields (one
// too long for a packet), a lost sync, repeated and lost packets.

// A sink that also keeps what each PID's PES layer announced.
class PesSink : public SinkRecorder {
 public:
  void Notify(SPL::StreamStateHelper* source) override {
    SinkRecorder::Notify(source);
    auto* transport = dynamic_cast<SPL_TS::TSTransportStream*>(source);
    if (!transport || transport->GetStateValue() != SPL_TS::TransportStream_NewPIDStream) return;
    auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(transport->GetNewPIDStream());
    if (!pid) return;
    auto& recorder = pes[pid->GetPID()];
    recorder = std::make_unique<MuxRecorder>();
    pid->GetProgramStream().AddListener(recorder.get());
  }
  std::map<uint16_t, std::unique_ptr<MuxRecorder>> pes;
};

// Two audio PIDs with clock references, a duplicate, a lost packet, a packet
// whose field is longer than a packet holds followed by a null packet of sync
// bytes (the search after it meets false packets), a lost sync, an unlisted
// PID and a packet with a field and no payload.
Bytes RowStream() {
  uint8_t pat = 0, pmt = 0, a = 0, b = 0;
  Bytes ts = Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt);
  const std::vector<Bytes> frames = AudioPes(20);
  for (size_t i = 0; i < frames.size(); ++i) {
    Bytes first = PesPackets(0x101, frames[i], a);
    Bytes second = PesPackets(0x102, frames[i], b);
    if (i == 1) Append(first, Bytes(first.end() - 188, first.end()));  // the last packet again
    if (i == 2) second.erase(second.begin() + 188, second.begin() + 2 * 188);  // a packet lost
    Append(ts, first);
    Append(ts, second);
    TsPacketOptions clock = Counter(a);
    clock.adaptation = PcrField(90000 * static_cast<int64_t>(i), static_cast<uint16_t>(i));
    clock.payload = false;
    Append(ts, TsPacket(0x101, {}, clock));
    if (i == 3) {
      Bytes longField = TsPacket(0x102, Bytes(184, 0x47), Counter(b));
      longField[3] |= 0x20;
      longField[4] = 184;
      Append(ts, longField);
      Append(ts, TsPacket(SPL_TS::kNullPID, Bytes(184, 0x47)));
    }
    if (i == 4) Append(ts, Bytes{0x47, 0x00, 0x47, 0x11, 0x22});
    if (i == 5) Append(ts, TsPacket(0x200, Bytes(184, 0x33)));
  }
  Append(ts, Psi({{0x03, 0x101, {}}, {0x03, 0x102, {}}}, pat, pmt));
  return ts;
}

struct RowCase {
  const char* name;
  uint8_t packetSize;  // 192: a time stamp in front of each packet; 204: parity after it
  bool plainListener;  // a listener that hears packets through Notify as well
  bool followOne;      // the parse reads PID 0x101 and the tables only
};

class PacketsInARow : public testing::TestWithParam<RowCase> {};

// What a sink, a plain listener and the PES layers heard in a pre-scan and
// a parse, with reads of the given sizes.
struct RowHeard {
  std::vector<std::pair<int64_t, uint16_t>> sinkPackets;
  std::vector<std::tuple<int64_t, uint16_t, int32_t, bool, uint8_t, bool, int64_t, uint16_t>> plainPackets;
  std::map<uint16_t, std::vector<std::tuple<int64_t, bool, int64_t>>> pesPackets;
  std::map<uint16_t, std::vector<int64_t>> frames;
  std::map<uint16_t, int64_t> payloadBytes;
};

RowHeard ReadRows(const RowCase& c, const Bytes& ts, const std::function<uint32_t()>& nextRead) {
  TSProcessor processor;
  processor.GetConsumer().SetPacketSize(c.packetSize);
  processor.GetParser().SetPacketSize(c.packetSize);
  PesSink sink;
  TsRecorder plain;
  processor.GetStream().AddListener(&sink);
  if (c.plainListener) processor.GetStream().AddListener(&plain);
  const FeedOptions options{.bufferCapacity = 64 * 1024, .nextChunk = nextRead};
  Feed(processor, ts.data(), ts.size(), options);
  processor.GetStream().ResetDetection();
  if (c.followOne) processor.GetStream().FollowOnlyPID(0x101);
  processor.Reset();
  Feed(processor, ts.data(), ts.size(), options);

  RowHeard heard;
  heard.sinkPackets = sink.packets;
  for (const TsPacketRecord& p : plain.packets)
    heard.plainPackets.emplace_back(p.offset, p.pid, p.counter, p.unitStart, p.headerLength, p.hasPCR, p.pcr,
                                    p.pcrExtension);
  for (const auto& [pid, recorder] : sink.pes) {
    for (const PacketRecord& p : recorder->packets) heard.pesPackets[pid].emplace_back(p.offset, p.hasPTS, p.pts);
    for (const StreamRecord& stream : recorder->streams) {
      heard.frames[pid].insert(heard.frames[pid].end(), stream.headers.begin(), stream.headers.end());
      heard.payloadBytes[pid] += stream.payloadBytes;
    }
  }
  return heard;
}

TEST_P(PacketsInARow, HearWhatTheFinderFindsPacketByPacket) {
  const RowCase& c = GetParam();
  const Bytes ts = c.packetSize == 188 ? RowStream() : WithPacketSize(RowStream(), c.packetSize, c.packetSize == 192);
  const RowHeard byByte = ReadRows(c, ts, [] { return 1u; });
  ASSERT_FALSE(byByte.sinkPackets.empty());
  ASSERT_EQ(byByte.frames.count(0x101), 1u);
  ASSERT_FALSE(byByte.frames.at(0x101).empty());
  EXPECT_EQ(byByte.plainPackets.empty(), !c.plainListener);

  std::mt19937 rng(7);
  const std::pair<const char*, std::function<uint32_t()>> reads[] = {
      {"whole", [] { return 1u << 20; }},
      {"4000", [] { return 4000u; }},
      {"packet + 17", [&c] { return c.packetSize + 17u; }},
      {"random", [&rng] { return 1 + static_cast<uint32_t>(rng() % 3000); }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    const RowHeard heard = ReadRows(c, ts, read);
    EXPECT_EQ(heard.sinkPackets, byByte.sinkPackets);
    EXPECT_EQ(heard.plainPackets, byByte.plainPackets);
    EXPECT_EQ(heard.pesPackets, byByte.pesPackets);
    EXPECT_EQ(heard.frames, byByte.frames);
    EXPECT_EQ(heard.payloadBytes, byByte.payloadBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TransportStream, PacketsInARow,
    testing::Values(RowCase{"SinkAlone", 188, false, false}, RowCase{"SinkFollowingOnePID", 188, false, true},
                    RowCase{"WithAListener", 188, true, false},
                    RowCase{"WithAListenerFollowingOnePID", 188, true, true},
                    RowCase{"TimeStamped", 192, false, false}, RowCase{"TimeStampedFollowingOnePID", 192, true, true},
                    RowCase{"Parity", 204, false, false}, RowCase{"ParityFollowingOnePID", 204, true, true}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// ---- MPEG-4 content: the initial object descriptor and object descriptor sections.

Bytes Desc(uint8_t tag, const Bytes& body) {
  Bytes d = {tag, static_cast<uint8_t>(body.size())};
  Append(d, body);
  return d;
}

// ES descriptor with a decoder configuration of streamType and an SL
// configuration with the access unit start flag and a 4-bit sequence number.
Bytes ESDescriptor(uint16_t id, uint8_t streamType) {
  test_support::BitWriter dc;
  dc.Bits(streamType == 1 ? 0x01 : 0x40, 8).Bits(streamType, 6).Bit(false).Bit(true).Bits(0, 24).Bits(0, 32).Bits(0, 32);
  test_support::BitWriter sl;
  sl.Bits(0, 8).Bits(0x80, 8).Bits(0, 32).Bits(0, 32).Bits(0, 8).Bits(0, 8).Bits(0, 8).Bits(0, 8);
  sl.Bits(0, 4).Bits(4, 5).Bits(0, 5).Bits(3, 2);
  Bytes body = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0x00};
  Append(body, Desc(0x04, dc.Take()));
  Append(body, Desc(0x06, sl.Take()));
  return Desc(0x03, body);
}

Bytes SLDescriptor(uint16_t id) { return {0x1E, 0x02, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)}; }

// An ISO/IEC 14496 section: one SL packet header byte (access unit start,
// sequence number) and an ObjectDescriptorUpdate with one object descriptor.
Bytes ODSection(uint16_t odId, const std::vector<uint16_t>& esIds) {
  Bytes od = {static_cast<uint8_t>(odId >> 2), static_cast<uint8_t>((odId & 3) << 6 | 0x1F)};
  for (uint16_t id : esIds) Append(od, ESDescriptor(id, 5));
  Bytes body = {0x90};  // SL header: start 1, sequence number 1
  Append(body, Desc(0x01, Desc(0x01, od)));
  return Section(0x05, 0, body);
}

TEST(MPEG4Systems, ObjectDescriptorSectionsAreReadWithTheirSLConfiguration) {
  Bytes programInfo = {0x1D, 0x00, 0x10, 0x01, 0x02, 0x00, 0x00, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Append(programInfo, ESDescriptor(1, 1));  // the object descriptor stream
  Append(programInfo, ESDescriptor(2, 5));  // an audio stream
  programInfo[1] = static_cast<uint8_t>(programInfo.size() - 2);
  programInfo[5] = static_cast<uint8_t>(programInfo.size() - 6);
  uint8_t pat = 0, pmt = 0, od = 0;
  Bytes ts = Psi({{0x13, 0x200, SLDescriptor(1)}, {0x12, 0x201, SLDescriptor(2)}}, pat, pmt, 0, programInfo);
  Append(ts, SectionPackets(0x200, ODSection(5, {2}), od));
  Append(ts, SectionPackets(0x200, ODSection(5, {2, 3}), od));
  Append(ts, SectionPackets(0x200, ODSection(6, {4}), od));
  TSProcessor processor;
  Feed(processor, ts.data(), ts.size());
  const SPL_TS::TSTransportStream& stream = processor.GetStream();
  EXPECT_EQ(stream.GetTablePIDKind(0x200), SPL_TS::TablePID_Section14496);
  EXPECT_EQ(stream.GetTablePIDKind(0x201), SPL_TS::TablePID_None);
  // The section PID carries no PES: it gets no PID stream.
  EXPECT_EQ(stream.FindPIDStream(0x200), nullptr);
  EXPECT_NE(stream.FindPIDStream(0x201), nullptr);
  ASSERT_EQ(stream.GetIOD().ES.size(), 2u);
  const auto& section = stream.GetSection14496();
  EXPECT_EQ(section.GetSyncLayer().accessUnitStartFlag, 1);
  ASSERT_EQ(section.GetODs().size(), 2u);
  ASSERT_NE(section.FindOD(5), nullptr);
  EXPECT_EQ(section.FindOD(5)->ES.size(), 2u);  // merged
  EXPECT_NE(section.FindOD(6), nullptr);
}

// Whether a PID carries tables follows the PAT, the PMTs (an MPEG-4 PMT's
// object descriptor PID) and the options, whichever comes first: at each
// step every PID answers as the PID kinds, the PAT and the options say.
TEST(MPEG4Systems, TablePIDsFollowThePATThePMTsAndTheOptions) {
  Bytes programInfo = {0x1D, 0x00, 0x10, 0x01, 0x02, 0x00, 0x00, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Append(programInfo, ESDescriptor(1, 1));
  programInfo[1] = static_cast<uint8_t>(programInfo.size() - 2);
  programInfo[5] = static_cast<uint8_t>(programInfo.size() - 6);
  constexpr uint16_t kRangePid = 0x1FC8;
  uint8_t pat = 0, pmt = 0;
  // The PMT on a PID of the range, before any PAT; then the PAT naming it.
  const Bytes early = SectionPackets(
      kRangePid, PmtSection(1, 0x200, {{0x13, 0x200, SLDescriptor(1)}, {0x02, 0x201, {}}}, programInfo), pmt);
  const Bytes patPackets = SectionPackets(0, PatSection({{1, kRangePid}, {0, 0x10}}), pat);

  TSProcessor processor;
  SPL_TS::TSTransportStream& stream = processor.GetStream();
  auto expectEveryPID = [&](const char* step, bool patValid) {
    SCOPED_TRACE(step);
    ASSERT_EQ(stream.GetPAT().IsValid(), patValid);
    int wrong = 0;
    for (uint32_t pid = 0; pid < SPL_TS::kPIDCount; ++pid) {
      const auto p = static_cast<uint16_t>(pid);
      const bool expected = p == 0 || (stream.GetOptions().pmtPIDRange && SPL_TS::IsPMTRangePID(p)) ||
                            (patValid && stream.GetTablePIDKind(p) != SPL_TS::TablePID_None);
      if (stream.IsTablePID(p) != expected && ++wrong <= 3) ADD_FAILURE() << "PID " << pid;
    }
    EXPECT_EQ(wrong, 0);
  };
  expectEveryPID("fresh", false);
  SPL_TS::TSOptions options = stream.GetOptions();
  options.pmtPIDRange = true;
  stream.SetOptions(options);
  expectEveryPID("range", false);
  Feed(processor, early.data(), early.size());
  EXPECT_EQ(stream.GetTablePIDKind(0x200), SPL_TS::TablePID_Section14496);
  EXPECT_FALSE(stream.IsTablePID(0x200));
  expectEveryPID("PMT before the PAT", false);
  Feed(processor, patPackets.data(), patPackets.size());
  EXPECT_TRUE(stream.IsTablePID(0x200));
  EXPECT_FALSE(stream.IsTablePID(0x10));
  expectEveryPID("PAT", true);
  options.pmtPIDRange = false;
  stream.SetOptions(options);
  EXPECT_TRUE(stream.IsTablePID(kRangePid));
  EXPECT_FALSE(stream.IsTablePID(kRangePid + 1));
  expectEveryPID("range off", true);
}

}  // namespace
