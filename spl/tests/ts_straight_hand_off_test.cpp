// A PID's PES packets go straight to the child the last one was routed to
// while that route holds. Handed so, a stream must announce what it
// announces when every packet is routed: the same PES packets, stream
// changes and new streams, payload, codec units and packet headers, in the
// same order, whatever the damage — stream ids that change inside a PID,
// PES headers cut by the packet border, lost starts, unit starts and
// counter jumps inside a PES packet — for PIDs found in the pre-scan and
// PIDs that convert late, and for MPEG-4 systems video in SL packets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "spl/base_event_parser.h"
#include "spl/h264/h264_stream.h"
#include "spl/ps/packet_header_sink.h"
#include "spl/ps/ps_pes_stream.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/tests/feed.h"
#include "spl/tests/h264_recorder.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/sl_ts_builder.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_options.h"
#include "spl/ts/ts_stream_pid.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPMTPid = 0x1000;
constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kAudioPid = 0x101;
// Announced by the second PMT only, halfway.
constexpr uint16_t kLatePid = 0x102;
constexpr uint16_t kSLVideoPid = 0x201;

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

std::vector<Bytes> AccessUnits() {
  return AccessUnitsOf(test_support::ReadTestData("es_h264.264"));
}

// Stream ids a damaged start may carry: other classes, private stream 1
// (whose sub-stream id is read), padding, streams without header fields,
// and the MPEG-4 systems one.
constexpr uint8_t kOtherStreamIds[] = {0xE1, 0xC0, 0xBD, 0xBE, 0xBF, 0xBC, 0xF0, 0xFA};

// The transport packets of one PES packet: now and then the first holds
// only a few bytes (its header cut by the border), the rest whole
// payloads or, now and then, shorter ones.
std::vector<Bytes> Packetise(std::mt19937& rng, uint16_t pid, const Bytes& pes, uint8_t& counter, bool cutHeader) {
  std::vector<Bytes> packets;
  const uint32_t shorter = rng() % 5 == 0 ? 100 + rng() % 84 : 184;
  for (size_t at = 0; at < pes.size();) {
    const uint32_t room = at == 0 && cutHeader ? 1 + rng() % 12 : shorter;
    const size_t size = std::min<size_t>(room, pes.size() - at);
    const Bytes payload(pes.begin() + static_cast<std::ptrdiff_t>(at),
                        pes.begin() + static_cast<std::ptrdiff_t>(at + size));
    packets.push_back(TsPacket(pid, payload, Counter(counter++ & 0x0F, at == 0)));
    at += size;
  }
  return packets;
}

// Damages about `damage` of one PES packet's transport packets: its start
// gets another stream id or is lost; a later packet is lost, starts a unit,
// or jumps the counter.
void DamageStart(std::mt19937& rng, std::vector<Bytes>& packets, uint32_t damage) {
  for (uint32_t n = damage == 0 ? 0 : rng() % (2 * damage + 1); n > 0 && !packets.empty(); --n) {
    Bytes& first = packets.front();
    // The payload's first byte: after the header and any field.
    const size_t payloadAt = first[3] & 0x20 ? 5u + first[4] : 4u;
    const size_t k = rng() % packets.size();
    switch (rng() % 5) {
      case 0:
        if (payloadAt + 3 < 188) first[payloadAt + 3] = kOtherStreamIds[rng() % std::size(kOtherStreamIds)];
        break;
      case 1:
        packets.erase(packets.begin());
        break;
      case 2:
        if (k > 0) packets.erase(packets.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      case 3:
        packets[k][1] = static_cast<uint8_t>(packets[k][1] | 0x40);
        break;
      case 4:
        packets[k][3] = static_cast<uint8_t>((packets[k][3] & 0xF0) | ((packets[k][3] + 1 + rng() % 14) & 0x0F));
        break;
    }
  }
}

Bytes Psi(uint8_t& patCounter, uint8_t& pmtCounter, bool withLate) {
  std::vector<PmtStream> streams = {{0x1B, kVideoPid, {}}, {0x03, kAudioPid, {}}};
  if (withLate) streams.push_back({0x03, kLatePid, {}});
  Bytes ts = SectionPackets(0, PatSection({{1, kPMTPid}}), patCounter);
  Append(ts, SectionPackets(kPMTPid, PmtSection(1, kVideoPid, streams, {}, withLate ? 1 : 0), pmtCounter));
  return ts;
}

// The fixture's video (PES packets without length, some with one) and MPEG
// audio frames in PES packets of random lengths on two PIDs, and on a third
// from the second half on, which a second PMT announces; damaged about
// `damage` times a PES packet, but for the first video one, whose parameter
// sets the slices need.
Bytes DamagedStream(std::mt19937& rng, const std::vector<Bytes>& units, uint32_t damage) {
  const Bytes audio = test_support::ReadTestData("a_mp2.mp2");
  uint8_t pat = 0, pmt = 0, video = 0, audioCounter = 0, late = 0;
  size_t audioAt = 0;
  Bytes ts = Psi(pat, pmt, false);
  const auto audioPes = [&](uint16_t pid, uint8_t& counter) {
    const size_t size = std::min<size_t>(200 + rng() % 1200, audio.size() - audioAt);
    const Bytes frames(audio.begin() + static_cast<std::ptrdiff_t>(audioAt),
                       audio.begin() + static_cast<std::ptrdiff_t>(audioAt + size));
    audioAt = (audioAt + size) % (audio.size() - 1);
    std::vector<Bytes> packets = Packetise(rng, pid, PesPacket(0xC0, frames, WithPts(1000)), counter, rng() % 6 == 0);
    DamageStart(rng, packets, damage);
    for (const Bytes& p : packets) Append(ts, p);
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const bool second = i >= units.size() / 2;
    PesOptions options = WithPts(90000 + static_cast<int64_t>(i) * 3600);
    options.unbounded = rng() % 4 != 0;
    std::vector<Bytes> packets = Packetise(rng, kVideoPid, PesPacket(0xE0, units[i], options), video, rng() % 6 == 0);
    DamageStart(rng, packets, i == 0 ? 0 : damage);
    for (const Bytes& p : packets) Append(ts, p);
    if (rng() % 2 == 0) audioPes(kAudioPid, audioCounter);
    if (second && rng() % 2 == 0) audioPes(kLatePid, late);
    if (i % 7 == 6) Append(ts, Psi(pat, pmt, second));
  }
  return ts;
}

// The fixture in SL packets on an MPEG-4 systems PID; each video PES
// packet but the first is damaged as above.
Bytes DamagedSLStream(std::mt19937& rng, const std::vector<Bytes>& units, uint32_t damage) {
  SLStreamOptions options;
  options.maxPayload = rng() % 4 == 0 ? 100 + rng() % 84 : 184;
  const SLBytes built = BuildSLTransportStream(units, options).ts;
  Bytes ts;
  std::vector<Bytes> pes;
  bool first = true;
  const auto flush = [&] {
    if (pes.empty()) return;
    DamageStart(rng, pes, first ? 0 : damage);
    first = false;
    for (const Bytes& p : pes) Append(ts, p);
    pes.clear();
  };
  for (size_t at = 0; at + 188 <= built.size(); at += 188) {
    const Bytes p(built.begin() + static_cast<std::ptrdiff_t>(at), built.begin() + static_cast<std::ptrdiff_t>(at + 188));
    const bool video = ((p[1] & 0x1F) << 8 | p[2]) == kSLVideoPid;
    if (!video || (p[1] & 0x40) != 0) flush();
    if (video) pes.push_back(p);
    else Append(ts, p);
  }
  flush();
  return ts;
}

// Listens as the index builder does: every announcement of each PID's PES
// layer, each final stream's packet headers by their direct call, and the
// H.264 units; no payload. With payload, each final stream's and inner
// stream's payload too. Each PID stream takes every packet by the
// whole route unless straight.
class Heard : public SPL::BaseNotify, public SPL_PS::PacketHeaderSink<SPL_PS::PSPesPacket> {
 public:
  Heard(bool straight, bool payload) : straight_(straight), payload_(payload) {}

  void Notify(SPL::StreamStateHelper* source) override {
    if (auto* transport = dynamic_cast<SPL_TS::TSTransportStream*>(source)) {
      if (transport->GetStateValue() != SPL_TS::TransportStream_NewPIDStream) return;
      if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(transport->GetNewPIDStream())) {
        pid->GetProgramStream().SetStraightHandOff(straight_);
        pid->GetProgramStream().AddListener(this);
      }
      return;
    }
    const SPL::BaseEvent* event = source->GetEvent();
    const std::string at = event ? std::to_string(event->GetOffset()) + "+" + std::to_string(event->GetSize()) : "-";
    if (auto* program = dynamic_cast<SPL_PS::PSProgramStream*>(source)) {
      log.push_back("pid " + std::to_string(program->GetPID()) + " state " + std::to_string(program->GetState()) + " " + at);
      if (program->GetStateValue() != SPL_PS::ProgramStream_NewStream || !program->GetNewStream()) return;
      SPL_PS::PSPESStream* stream = program->GetNewStream();
      stream->AddListener(this);
      if (auto* h264 = dynamic_cast<SPL_H264::H264Stream*>(stream->GetInnerStream())) h264->AddListener(&units);
      return;
    }
    log.push_back("payload " + at);
  }
  bool HearsPayload() const override { return payload_; }
  void OnPacketHeader(SPL::BaseStream& stream, const SPL::BaseEventParser<SPL_PS::PSPesPacket>& event) override {
    const SPL_PS::PSPesPacket& h = *event.GetHeader();
    log.push_back("header " + std::to_string(stream.GetStreamID().pid) + " " + std::to_string(event.GetOffset()) + " " +
                  std::to_string(h.stream_id) + " " + std::to_string(h.sub_stream_id) + " " +
                  std::to_string(h.header_size) + " " + std::to_string(h.packet_length) + " " +
                  std::to_string(h.has_PTS) + " " + std::to_string(h.PTS));
  }

  std::vector<std::string> log;
  H264Recorder units;

 private:
  bool straight_;
  bool payload_;
};

struct Reading {
  std::vector<std::string> log;
  std::vector<std::string> units;
};

// A pre-scan over the first prescan bytes, the end of detection, the parse
// and, as after a seek, the parse again from seekTo, in reads of the given
// sizes.
Reading Read(const Bytes& ts, size_t prescan, size_t seekTo, const std::function<uint32_t()>& nextRead, bool sl,
             bool straight, bool payload) {
  TSProcessor processor;
  if (sl) {
    SPL_TS::TSOptions options;
    options.mpeg4SystemsStreams = true;
    processor.GetStream().SetOptions(options);
  }
  Heard heard(straight, payload);
  processor.GetStream().AddListener(&heard);
  const FeedOptions options{.bufferCapacity = 64 * 1024, .nextChunk = nextRead};
  Feed(processor, ts.data(), std::min(prescan, ts.size()), options);
  processor.GetStream().ResetDetection();
  processor.Reset();
  Feed(processor, ts.data(), ts.size(), options);
  processor.Reset();
  Feed(processor, ts.data() + seekTo, ts.size() - seekTo, options);
  return {heard.log, Describe(heard.units.events)};
}

using DamagedStreamMaker = Bytes (*)(std::mt19937& rng, const std::vector<Bytes>& units, uint32_t damage);

// Whole, damaged a little and damaged much; a pre-scan over all of it, over
// its first half (the PID the second PMT announces is made late) or over
// its first packets (every PID then converts late); a seek anywhere; with
// and without payload heard; in random reads.
void ExpectStraightHearsWhatRoutedHears(DamagedStreamMaker damaged, bool sl) {
  const std::vector<Bytes> units = AccessUnits();
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  const int iterations = test_support::Iterations(6);
  for (int iteration = 0; iteration < iterations; ++iteration) {
    SCOPED_TRACE("seed " + std::to_string(test_support::Seed()) + " iteration " + std::to_string(iteration));
    const uint32_t damage = iteration % 3 == 0 ? 0 : iteration % 3 == 1 ? 1 : 4;
    const Bytes ts = damaged(rng, units, damage);
    const uint32_t readSeed = static_cast<uint32_t>(rng());
    const size_t seekTo = rng() % ts.size();
    for (size_t prescan : {ts.size(), ts.size() / 2, size_t{188 * 8}}) {
      for (bool payload : {false, true}) {
        SCOPED_TRACE("pre-scan " + std::to_string(prescan) + (payload ? " with payload" : ""));
        std::mt19937 routedReads(readSeed), straightReads(readSeed);
        const auto routedRead = [&routedReads] { return 1 + static_cast<uint32_t>(routedReads() % 5000); };
        const auto straightRead = [&straightReads] { return 1 + static_cast<uint32_t>(straightReads() % 5000); };
        const Reading routed = Read(ts, prescan, seekTo, routedRead, sl, false, payload);
        ASSERT_FALSE(routed.units.empty());
        const Reading straight = Read(ts, prescan, seekTo, straightRead, sl, true, payload);
        EXPECT_EQ(straight.log, routed.log);
        EXPECT_EQ(straight.units, routed.units);
      }
    }
  }
}

TEST(StraightHandOff, HearsWhatRoutedPacketsHear) { ExpectStraightHearsWhatRoutedHears(DamagedStream, false); }

TEST(StraightHandOff, SLVideoHearsWhatRoutedPacketsHear) {
  ExpectStraightHearsWhatRoutedHears(DamagedSLStream, true);
}

}  // namespace
