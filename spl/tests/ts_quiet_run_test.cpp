// Runs of quiet packets: read in a block, the usual packets of a video PID
// whose payloads hold no start code are counted and told to the sinks in one
// call (which a sink takes one by one or as a row), and their stream takes
// only the run's last payload; a run may end on a packet whose adaptation
// field only stuffs. Read one byte at a time every packet is read on its
// own, through the PES layer's whole path. Both must hear the same H.264
// units, PES packets and packets (their fields too), whatever the damage:
// lost, repeated or shuffled packets, counter jumps, adaptation fields of
// any length, with flags or stuffing only, zero bytes that trail a unit,
// scrambled or errored packets, unit starts and PID
// changes inside a PES packet, PES lengths that lie, start codes cut by the
// packets' borders, and lost sync bytes. The same holds for the runs of an
// MPEG-4 systems video PID whose payloads only count towards a slice read
// from its front, whose PES packets, SL headers and unit lengths may lie too.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "spl/h264/h264_stream.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/tests/feed.h"
#include "spl/tests/h264_recorder.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/sl_ts_builder.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_packet_sink.h"
#include "spl/ts/ts_stream_pid.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPMTPid = 0x1000;
constexpr uint16_t kVideoPid = 0x100;
constexpr uint16_t kAudioPid = 0x101;

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes Psi(uint8_t& patCounter, uint8_t& pmtCounter) {
  Bytes ts = SectionPackets(0, PatSection({{1, kPMTPid}}), patCounter);
  Append(ts, SectionPackets(kPMTPid, PmtSection(1, kVideoPid, {{0x1B, kVideoPid, {}}, {0x03, kAudioPid, {}}}),
                            pmtCounter));
  return ts;
}

// The fixture's access units (the units up to each slice), start codes and
// all.
std::vector<Bytes> AccessUnits() {
  return AccessUnitsOf(test_support::ReadTestData("es_h264.264"));
}

// What the damage may do to the packets of one PES packet (the first is its
// unit start).
enum Damage {
  kLost,
  kRepeated,
  kSwapped,
  kCounterJump,
  kField,
  kScrambled,
  kError,
  kUnitStart,
  kOtherPid,
  kZeroBorder,
  kSyncLost
};
constexpr int kDamages = 11;

// A start code cut by the border of packet k with the packet before (an
// access unit delimiter's, which is heard), or two zero bytes there without
// one; after k's field if it has one.
void ZeroBorder(std::mt19937& rng, std::vector<Bytes>& cut, size_t k) {
  Bytes& p = cut[k];
  const uint32_t before = 1 + rng() % 3;
  for (uint32_t b = 0; b < before; ++b) cut[k - 1][187 - b] = 0;
  const Bytes after = rng() % 4 == 0 ? Bytes{0, 0x47} : Bytes{0, 1, 0x09, 0x10};
  const uint32_t skip = before == 3 ? 1 : 0;
  const uint32_t payload = (p[3] & 0x20) != 0 ? 5u + std::min<uint32_t>(p[4], 183) : 4u;
  if (payload + after.size() <= 188) std::copy(after.begin() + skip, after.end(), p.begin() + payload);
}

// Damages about `damage` of one PES packet's transport packets (never the
// first, its unit start).
void DamagePackets(std::mt19937& rng, std::vector<Bytes>& cut, uint32_t damage) {
  for (uint32_t n = damage == 0 ? 0 : rng() % (2 * damage + 1); n > 0 && cut.size() > 2; --n) {
    const size_t k = 1 + rng() % (cut.size() - 1);
    Bytes& p = cut[k];
    switch (static_cast<Damage>(rng() % kDamages)) {
      case kLost:
        cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      case kRepeated:
        cut.insert(cut.begin() + static_cast<std::ptrdiff_t>(k), p);
        break;
      case kSwapped:
        std::swap(p, cut[k - 1]);
        break;
      case kCounterJump:
        p[3] = static_cast<uint8_t>((p[3] & 0xF0) | ((p[3] + 1 + rng() % 14) & 0x0F));
        break;
      case kField: {
        // A field of any length (0 to 183, or one too long) in front of the
        // payload, which keeps its last bytes.
        const uint32_t length = rng() % 186;
        Bytes field(188, 0xFF);
        std::copy(p.begin(), p.begin() + 4, field.begin());
        field[3] = static_cast<uint8_t>(field[3] | 0x20);
        field[4] = static_cast<uint8_t>(length);
        // Flags mostly, or a field that only stuffs.
        if (length > 0) field[5] = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng() & 0xF0);
        const uint32_t from = 5 + std::min<uint32_t>(length, 183);
        std::copy(p.end() - (188 - from), p.end(), field.begin() + from);
        p = field;
        break;
      }
      case kScrambled:
        p[3] = static_cast<uint8_t>(p[3] | (1 + rng() % 3) << 6);
        break;
      case kError:
        p[1] = static_cast<uint8_t>(p[1] | 0x80);
        break;
      case kUnitStart:
        p[1] = static_cast<uint8_t>(p[1] | 0x40);
        break;
      case kOtherPid:
        p[2] = static_cast<uint8_t>(rng() % 2 == 0 ? kAudioPid : 0x1FF);
        break;
      case kSyncLost:
        p[0] = static_cast<uint8_t>(0x48 + rng() % 0xB8);
        break;
      case kZeroBorder:
        ZeroBorder(rng, cut, k);
        break;
    }
  }
}

// The packets of a stream, 188 bytes each.
std::vector<Bytes> PacketsOf(const Bytes& ts) {
  std::vector<Bytes> cut;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188)
    cut.emplace_back(ts.begin() + static_cast<std::ptrdiff_t>(at), ts.begin() + static_cast<std::ptrdiff_t>(at + 188));
  return cut;
}

// The fixture's video (PES packets without length, now and then one with a
// length that may lie) with audio packets and tables between, damaged about
// `damage` times per PES packet.
Bytes DamagedStream(std::mt19937& rng, const std::vector<Bytes>& units, uint32_t damage) {
  uint8_t pat = 0, pmt = 0, video = 0, audio = 0;
  Bytes ts = Psi(pat, pmt);
  for (size_t i = 0; i < units.size(); ++i) {
    PesOptions options = WithPts(90000 + static_cast<int64_t>(i) * 3600);
    options.unbounded = rng() % 5 != 0;
    Bytes unit = units[i];
    // Now and then zero bytes trail the access unit, or a filler unit of
    // any length ends it: the last packet's shorter payload (after a
    // stuffing field) then holds them.
    if (rng() % 4 == 0) unit.insert(unit.end(), 1 + rng() % 3, 0);
    if (rng() % 4 == 0) {
      Append(unit, {0, 0, 1, 0x0C});
      unit.insert(unit.end(), rng() % 40, 0xFF);
      unit.push_back(0x80);
    }
    Bytes pes = PesPacket(0xE0, unit, options);
    if (!options.unbounded && rng() % 2 == 0) {
      const uint32_t length = rng() % 0x10000;
      pes[4] = static_cast<uint8_t>(length >> 8);
      pes[5] = static_cast<uint8_t>(length);
    }
    // Whole payloads mostly; now and then shorter ones, stuffed by a field.
    const uint32_t maxPayload = rng() % 6 == 0 ? 100 + rng() % 84 : 184;
    // Now and then a PES packet that fills its last packet, so the next unit
    // start comes right after a run's last packet, counted from it.
    if (options.unbounded && maxPayload == 184 && rng() % 3 == 0)
      pes.resize(pes.size() + (184 - pes.size() % 184) % 184, 0x5A);
    std::vector<Bytes> cut = PacketsOf(PesPackets(kVideoPid, pes, video, maxPayload));
    DamagePackets(rng, cut, damage);
    // The last packet, whose field mostly stuffs, now and then meets the
    // one before on zero bytes, or comes twice.
    if (damage != 0 && cut.size() > 2 && rng() % 4 == 0) {
      if (rng() % 2 == 0)
        ZeroBorder(rng, cut, cut.size() - 1);
      else
        cut.push_back(cut.back());
    }
    for (size_t k = 0; k < cut.size(); ++k) {
      Append(ts, cut[k]);
      if (rng() % 9 == 0) Append(ts, TsPacket(kAudioPid, Bytes(184, static_cast<uint8_t>(rng())), Counter(audio++ & 0x0F)));
    }
    if (i % 7 == 6) Append(ts, Psi(pat, pmt));
  }
  return ts;
}

constexpr uint16_t kSLVideoPid = 0x201;

// The fixture in SL packets of length-prefixed units (one access unit per
// PES packet, with its length), whole payloads mostly; with those, about
// half the slices (each its access unit's last unit) are made longer to end
// right at their last transport packet's end. Each video PES packet
// is damaged as DamagedStream's, and now and then, but in the first one, a
// byte of its PES header, its SL header or its first unit's length is
// changed (the units after it are then cut anywhere); audio packets come
// between.
Bytes DamagedSLStream(std::mt19937& rng, const std::vector<Bytes>& units, uint32_t damage) {
  SLStreamOptions options;
  options.maxPayload = rng() % 4 == 0 ? 100 + rng() % 84 : 184;
  std::vector<Bytes> padded = units;
  if (options.maxPayload == 184) {
    const SLTransportStream sl = BuildSLTransportStream(units, options);
    for (size_t i = 0; i < units.size(); ++i) {
      const size_t end = i + 1 < units.size() ? static_cast<size_t>(sl.accessUnitPackets[i + 1]) : sl.ts.size();
      size_t last = end - 188;
      while (((sl.ts[last + 1] & 0x1F) << 8 | sl.ts[last + 2]) != kSLVideoPid) last -= 188;
      // The stuffing its last packet's field holds.
      const uint32_t stuffing = sl.ts[last + 3] & 0x20 ? 1u + sl.ts[last + 4] : 0u;
      if (rng() % 2 == 0) padded[i].insert(padded[i].end(), stuffing, 0xFF);
    }
  }
  const std::vector<Bytes> packets = PacketsOf(BuildSLTransportStream(padded, options).ts);
  Bytes ts;
  uint8_t audio = 0;
  std::vector<Bytes> pes;
  bool first = true;
  const auto flush = [&] {
    if (pes.empty()) return;
    DamagePackets(rng, pes, damage);
    // The PES header's 9 bytes, the SL header's 7, the length's 4.
    if (damage != 0 && !first && rng() % 3 == 0) pes[0][4 + rng() % 20] = static_cast<uint8_t>(rng());
    first = false;
    for (const Bytes& p : pes) {
      Append(ts, p);
      if (rng() % 9 == 0)
        Append(ts, TsPacket(kAudioPid, Bytes(184, static_cast<uint8_t>(rng())), Counter(audio++ & 0x0F)));
    }
    pes.clear();
  };
  for (const Bytes& p : packets) {
    const bool video = ((p[1] & 0x1F) << 8 | p[2]) == kSLVideoPid;
    if (!video || (p[1] & 0x40) != 0) flush();
    if (video) {
      pes.push_back(p);
    } else {
      Append(ts, p);
    }
  }
  flush();
  return ts;
}

// A packet's adaptation field as its header gives it: length, the eight
// flags, and the clock references read; empty without a field.
using Field = std::vector<int64_t>;
Field FieldOf(const SPL_TS::TSPacketHdr& header) {
  const SPL_TS::TSAdaptationField* f = header.GetAdaptationField();
  if (!f) return {};
  return {f->adaptation_field_length,
          f->discontinuity_indicator,
          f->random_access_indicator,
          f->elementary_stream_priority_indicator,
          f->PCR_flag,
          f->OPCR_flag,
          f->splicing_point_flag,
          f->transport_private_data_flag,
          f->adaptation_field_extension_flag,
          f->HasPCR() ? f->PCR * 300 + f->PCR_extension : -1,
          f->HasOPCR() ? f->OPCR : -1,
          f->IsValid()};
}
// Where a packet lies, its header's PID and control bytes, and its field.
using Packet = std::tuple<int64_t, uint16_t, uint8_t, Field>;

// Keeps what a sink, the PES layer of each PID and the H.264 streams tell,
// hearing neither payload nor packets through Notify, as the index
// builder listens. rowsAtOnce: a row of packets is kept from its bytes
// in one call, as the index builder keeps its starts, instead of one
// OnTsPacket each.
class Heard : public SPL_TS::TSPacketSink {
 public:
  explicit Heard(bool rowsAtOnce) : rowsAtOnce_(rowsAtOnce) {}

  void OnTsPacket(int64_t offset, const SPL_TS::TSPacketHdr& header) override {
    packets.emplace_back(offset, header.pid_bits, header.control_bits, FieldOf(header));
  }
  void OnTsPackets(int64_t offset, const uint8_t* row, uint32_t stride, uint32_t count,
                   SPL_TS::TSPacketHdr& header) override {
    if (!rowsAtOnce_) {
      TSPacketSink::OnTsPackets(offset, row, stride, count, header);
      return;
    }
    for (uint32_t i = 0; i < count; ++i, row += stride)
      packets.emplace_back(offset + int64_t{i} * stride, static_cast<uint16_t>(row[1] << 8 | row[2]), row[3],
                           Field{});
  }
  void Notify(SPL::StreamStateHelper* source) override {
    if (auto* transport = dynamic_cast<SPL_TS::TSTransportStream*>(source)) {
      if (transport->GetStateValue() != SPL_TS::TransportStream_NewPIDStream) return;
      if (auto* pid = dynamic_cast<SPL_TS::TSStreamPID*>(transport->GetNewPIDStream()))
        pid->GetProgramStream().AddListener(this);
      return;
    }
    auto* program = dynamic_cast<SPL_PS::PSProgramStream*>(source);
    if (!program) return;
    if (program->GetStateValue() == SPL_PS::ProgramStream_PesPacket) {
      pes.emplace_back(source->GetEvent()->GetOffset(), source->GetEvent()->IsFirst());
    } else if (program->GetStateValue() == SPL_PS::ProgramStream_NewStream && program->GetNewStream()) {
      if (auto* h264 = dynamic_cast<SPL_H264::H264Stream*>(program->GetNewStream()->GetInnerStream()))
        h264->AddListener(&units);
    }
  }
  bool HearsPayload() const override { return false; }

  std::vector<Packet> packets;
  // Each PES header's offset and whether the counter jumped before it.
  std::vector<std::pair<int64_t, bool>> pes;
  H264Recorder units;

 private:
  bool rowsAtOnce_;
};

struct Reading {
  std::vector<Packet> packets;
  std::vector<std::pair<int64_t, bool>> pes;
  std::vector<std::string> units;
};

// A pre-scan over the whole input, the end of detection and the parse, in
// reads of the given sizes.
// How the packets are heard: by one sink, by one that keeps rows at once,
// or by two sinks (which then hear each packet in turn; the second one
// must hear what the first one does).
enum class Sinks { kOne, kOneTakingRows, kTwo };

// followPid: the one PID followed, or kEveryPID; sl: MPEG-4 systems
// streams are read.
Reading Read(const Bytes& ts, const std::function<uint32_t()>& nextRead, uint32_t followPid, bool sl = false,
             Sinks sinks = Sinks::kOne) {
  TSProcessor processor;
  if (sl) {
    SPL_TS::TSOptions options;
    options.mpeg4SystemsStreams = true;
    processor.GetStream().SetOptions(options);
  }
  Heard heard(sinks == Sinks::kOneTakingRows);
  Heard second(true);
  processor.GetStream().AddListener(&heard);
  if (sinks == Sinks::kTwo) processor.GetStream().AddListener(&second);
  const FeedOptions options{.bufferCapacity = 64 * 1024, .nextChunk = nextRead};
  Feed(processor, ts.data(), ts.size(), options);
  processor.GetStream().ResetDetection();
  processor.GetStream().FollowOnlyPID(followPid);
  processor.Reset();
  Feed(processor, ts.data(), ts.size(), options);
  if (sinks == Sinks::kTwo) {
    EXPECT_EQ(second.packets, heard.packets);
  }
  return {heard.packets, heard.pes, Describe(heard.units.events)};
}

using DamagedStreamMaker = Bytes (*)(std::mt19937& rng, const std::vector<Bytes>& units, uint32_t damage);

// Whole, damaged a little and damaged much; following every PID or the
// video's only; in whole reads, reads of a few packets and random reads.
void ExpectBlocksHearWhatBytesHear(DamagedStreamMaker damaged, uint16_t videoPid, bool sl) {
  const std::vector<Bytes> units = AccessUnits();
  ASSERT_GT(units.size(), 20u);
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  const int iterations = test_support::Iterations(12);
  for (int iteration = 0; iteration < iterations; ++iteration) {
    SCOPED_TRACE("seed " + std::to_string(test_support::Seed()) + " iteration " + std::to_string(iteration));
    const uint32_t damage = iteration % 3 == 0 ? 0 : iteration % 3 == 1 ? 1 : 4;
    const Bytes ts = damaged(rng, units, damage);
    const uint32_t followPid = iteration % 2 == 1 ? videoPid : SPL_TS::TSTransportStream::kEveryPID;
    const Reading byByte = Read(ts, [] { return 1u; }, followPid, sl);
    ASSERT_FALSE(byByte.units.empty());
    if (damage == 0) {
      EXPECT_GE(byByte.units.size(), units.size());
    }
    const std::pair<const char*, std::function<uint32_t()>> reads[] = {
        {"whole", [] { return 1u << 20; }},
        {"a few packets", [&rng] { return 188u * (1 + rng() % 12) + rng() % 3; }},
        {"random", [&rng] { return 1 + static_cast<uint32_t>(rng() % 5000); }},
    };
    for (const auto& [name, read] : reads) {
      for (const auto& [sinksName, sinks] : {std::pair{"one sink", Sinks::kOne},
                                             std::pair{"one sink taking rows", Sinks::kOneTakingRows},
                                             std::pair{"two sinks", Sinks::kTwo}}) {
        SCOPED_TRACE(std::string(name) + ", " + sinksName);
        const Reading inBlocks = Read(ts, read, followPid, sl, sinks);
        EXPECT_EQ(inBlocks.packets, byByte.packets);
        EXPECT_EQ(inBlocks.pes, byByte.pes);
        EXPECT_EQ(inBlocks.units, byByte.units);
      }
    }
  }
}

TEST(QuietRuns, HearWhatPacketsReadOneByOneHear) { ExpectBlocksHearWhatBytesHear(DamagedStream, kVideoPid, false); }

// An MPEG-4 systems video PID, whose runs are counted.
TEST(QuietRuns, CountedRunsHearWhatPacketsReadOneByOneHear) {
  ExpectBlocksHearWhatBytesHear(DamagedSLStream, kSLVideoPid, true);
}

}  // namespace
