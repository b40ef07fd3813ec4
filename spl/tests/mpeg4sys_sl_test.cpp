// MPEG-4 systems content in transport streams read from damaged or unusual
// input: descriptors shorter than their fixed fields, SL packet headers at
// the edges of their layout, object descriptor sections behind a broken
// pointer_field, the streams an ES descriptor makes or does not make, and
// the video's usual payload piece taken straight from the PID stream against
// the PES container's path, random or after a slice left open.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4sys/mpeg4_descriptor_es.h"
#include "spl/mpeg4sys/mpeg4_descriptor_iod.h"
#include "spl/mpeg4sys/mpeg4_descriptor_od.h"
#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"
#include "spl/mpeg4sys/mpeg4_hdr_sync_layer.h"
#include "spl/mpeg4sys/mpeg4_sl_header_reader.h"
#include "spl/tests/feed.h"
#include "spl/tests/sl_ts_builder.h"
#include "spl/tests/ts_builder.h"
#include "spl/tests/ts_recorder.h"
#include "spl/ts/ts_stream_pid_sl.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using Bytes = std::vector<uint8_t>;
using SPL_MPEG4::MPEG4DescriptorSLConfig;
using SPL_MPEG4::MPEG4HdrSyncLayer;

// ---- Descriptors whose size byte leaves out part of their fixed fields.

struct ShortCase {
  std::string name;
  Bytes data;  // the size byte at [1] is shorter than the fields that follow
};

class ShortDescriptor : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortDescriptor, IsRefusedWithoutReadingPastTheData) {
  const Bytes& bytes = GetParam().data;
  test_support::GuardedBuffer data(bytes.size());
  std::memcpy(data.data(), bytes.data(), bytes.size());
  const auto size = static_cast<int32_t>(bytes.size());
  int32_t used = 0;
  SPL_MPEG4::MPEG4DescriptorIOD iod;
  SPL_MPEG4::MPEG4DescriptorES es;
  SPL_MPEG4::MPEG4DescriptorOD od;
  bool parsed = false;
  switch (bytes[0]) {
    case 0x1D: parsed = iod.Parse(data.data(), size, &used); break;
    case 0x03: parsed = es.Parse(data.data(), size, &used); break;
    default: parsed = od.Parse(data.data(), size, &used); break;
  }
  EXPECT_FALSE(parsed);
  EXPECT_LE(used, size);
  EXPECT_TRUE(iod.ES.empty() && od.ES.empty());
}

// Fixed fields then a well-formed ES descriptor a short size byte leaves out.
Bytes Claiming(uint8_t tag, uint8_t length, Bytes fixed) {
  Bytes d = {tag, length};
  d.insert(d.end(), fixed.begin(), fixed.end());
  const spl_test::SLBytes es = spl_test::ESDescriptorOf(2, 0x21, 4, {}, {});
  d.insert(d.end(), es.begin(), es.end());
  return d;
}

std::vector<ShortCase> ShortCases() {
  const Bytes iodFixed = {0x10, 0x01, 0x02, 0x20, 0x00, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes esFixed = {0x00, 0x02, 0x00};
  const Bytes odFixed = {0x00, 0x5F};
  std::vector<ShortCase> cases;
  for (uint8_t n = 0; n <= 3; ++n) {
    const std::string length = std::to_string(n);
    cases.push_back({"IODOfLength" + length, Claiming(0x1D, n, iodFixed)});
    if (n < 3) cases.push_back({"ESOfLength" + length, Claiming(0x03, n, esFixed)});
    if (n < 2) cases.push_back({"ODOfLength" + length, Claiming(0x01, n, odFixed)});
  }
  // The InitialObjectDescriptor's own size shorter than its profiles.
  cases.push_back({"IODWhoseInitialDescriptorEndsBeforeItsProfiles",
                   {0x1D, 0x0B, 0x10, 0x01, 0x02, 0x04, 0x00, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
  cases.push_back({"IODOfTwelveBytes", {0x1D, 0x0A, 0x10, 0x01, 0x02, 0x07, 0x00, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortDescriptor, testing::ValuesIn(ShortCases()),
                         [](const auto& info) { return info.param.name; });

// ---- SL packet headers.

struct HeaderCase {
  std::string name;
  MPEG4DescriptorSLConfig sl;
  Bytes header;
  bool parses;
  int32_t length;                 // bytes, when it parses
  int64_t compositionTimeStamp;   // when it parses
  uint16_t packetSequenceNumber;  // when it parses
};

class SyncLayerEdges : public testing::TestWithParam<HeaderCase> {};

TEST_P(SyncLayerEdges, ReadsOnlyWhatTheLayoutAndTheFlagsSay) {
  const HeaderCase& c = GetParam();
  test_support::GuardedBuffer data(c.header.size());
  std::memcpy(data.data(), c.header.data(), c.header.size());
  MPEG4HdrSyncLayer header;
  ASSERT_EQ(header.ParseInContext(data.data(), static_cast<int32_t>(c.header.size()), c.sl), c.parses);
  EXPECT_EQ(header.IsValid(), c.parses);
  if (!c.parses) return;
  EXPECT_EQ(header.headerLength, c.length);
  EXPECT_EQ(header.compositionTimeStamp, c.compositionTimeStamp);
  EXPECT_EQ(header.packetSequenceNumber, c.packetSequenceNumber);
}

MPEG4DescriptorSLConfig Layout(void (*change)(MPEG4DescriptorSLConfig&)) {
  MPEG4DescriptorSLConfig sl;
  sl.useAccessUnitStartFlag = 1;
  change(sl);
  return sl;
}

std::vector<HeaderCase> HeaderCases() {
  const auto idle = Layout([](MPEG4DescriptorSLConfig& sl) {
    sl.useIdleFlag = 1;
    sl.packetSeqNumLength = 16;
  });
  const auto padding = Layout([](MPEG4DescriptorSLConfig& sl) {
    sl.usePaddingFlag = 1;
    sl.packetSeqNumLength = 16;
  });
  const auto stamps33 = Layout([](MPEG4DescriptorSLConfig& sl) {
    sl.useTimeStampsFlag = 1;
    sl.timeStampLength = 33;
  });
  const auto stamps64 = Layout([](MPEG4DescriptorSLConfig& sl) {
    sl.useTimeStampsFlag = 1;
    sl.timeStampLength = 64;
  });
  const auto stamps65 = Layout([](MPEG4DescriptorSLConfig& sl) {
    sl.useTimeStampsFlag = 1;
    sl.timeStampLength = 65;
  });
  // start 1, DTS flag 0, CTS flag 1, then the stamp: 3 + 33 bits.
  const Bytes cts33 = {0xB0, 0x00, 0x00, 0x00, 0x10};
  // 3 + 64 bits: the top and bottom bit of the stamp set.
  const Bytes cts64 = {0xB0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20};
  return {
      {"IdlePacketCarriesOnlyItsFlags", idle, {0xC0, 0x12, 0x34}, true, 1, 0, 0},
      {"PaddingWithoutPaddingBitsEndsTheHeader", padding, {0xC0, 0x12, 0x34}, true, 1, 0, 0},
      {"PaddingBitsLetTheFieldsFollow", padding, {0xC8, 0x91, 0xA0}, true, 3, 0, 0x1234},
      {"TimeStampOf33Bits", stamps33, cts33, true, 5, int64_t{1} << 32 | 1, 0},
      {"TimeStampOf64Bits", stamps64, cts64, true, 9, static_cast<int64_t>(0x8000000000000001ull), 0},
      {"TimeStampCutByTheData", stamps33, {0xB0, 0x00, 0x00}, false, 0, 0, 0},
      {"LayoutWiderThan64Bits", stamps65, Bytes(12, 0xFF), false, 0, 0, 0},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncLayerEdges, testing::ValuesIn(HeaderCases()),
                         [](const auto& info) { return info.param.name; });

// The header read one bit at a time, bits past the data as zeros: what the
// parse must find for any layout and bytes, cut or not.
struct BitByBit {
  const Bytes& data;
  uint64_t position = 0;
  uint64_t Read(uint32_t n) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++position) {
      const uint64_t byte = position / 8;
      v = v << 1 | (byte < data.size() ? data[byte] >> (7 - position % 8) & 1 : 0);
    }
    return v;
  }
};

// A random layout: each flag used or not, each field's length drawn by
// `length` from its widest (a hand-made layout may ask for more than 32 bits
// of degradation priority).
template <class Length>
MPEG4DescriptorSLConfig RandomLayout(std::mt19937& rng, const Length& length) {
  MPEG4DescriptorSLConfig sl;
  sl.useAccessUnitStartFlag = static_cast<int32_t>(rng() % 4 != 0);
  sl.useAccessUnitEndFlag = static_cast<int32_t>(rng() % 2);
  sl.useRandomAccessPointFlag = static_cast<int32_t>(rng() % 2);
  sl.usePaddingFlag = static_cast<int32_t>(rng() % 4 == 0);
  sl.useIdleFlag = static_cast<int32_t>(rng() % 4 == 0);
  sl.useTimeStampsFlag = static_cast<int32_t>(rng() % 4 != 0);
  sl.timeStampLength = length(64);
  sl.OCRLength = length(64);
  sl.AU_Length = length(32);
  sl.instantBitrateLength = length(32);
  sl.degradationPriorityLength = length(40);
  sl.AU_seqNumLength = length(16);
  sl.packetSeqNumLength = length(16);
  return sl;
}

// Every field a header reads, to compare two readings at once.
auto HeaderFields(const MPEG4HdrSyncLayer& x) {
  return std::tuple(x.accessUnitStartFlag, x.accessUnitEndFlag, x.OCRflag, x.idleFlag, x.paddingFlag, x.paddingBits,
                    x.packetSequenceNumber, x.DegPrioflag, x.degradationPriority, x.objectClockReference,
                    x.randomAccessPointFlag, x.AU_sequenceNumber, x.decodingTimeStampFlag, x.compositionTimeStampFlag,
                    x.instantBitrateFlag, x.decodingTimeStamp, x.compositionTimeStamp, x.accessUnitLength,
                    x.instantBitrate);
}

MPEG4HdrSyncLayer ReadBitByBit(const Bytes& data, const MPEG4DescriptorSLConfig& sl, bool* parses) {
  MPEG4HdrSyncLayer h;
  BitByBit r{data};
  // Fields wider than 32 bits count as 32, but for the clocks and stamps.
  const auto field = [&r](uint32_t n) { return r.Read(n > 32 ? 32 : n); };
  if (sl.useAccessUnitStartFlag) h.accessUnitStartFlag = static_cast<int32_t>(r.Read(1));
  if (sl.useAccessUnitEndFlag) h.accessUnitEndFlag = static_cast<int32_t>(r.Read(1));
  if (sl.OCRLength > 0) h.OCRflag = static_cast<int32_t>(r.Read(1));
  if (sl.useIdleFlag) h.idleFlag = static_cast<int32_t>(r.Read(1));
  if (sl.usePaddingFlag) h.paddingFlag = static_cast<int32_t>(r.Read(1));
  if (h.paddingFlag) h.paddingBits = static_cast<uint8_t>(r.Read(3));
  if (!h.idleFlag && (!h.paddingFlag || h.paddingBits != 0)) {
    h.packetSequenceNumber = static_cast<uint16_t>(field(sl.packetSeqNumLength));
    if (sl.degradationPriorityLength > 0) {
      h.DegPrioflag = static_cast<int32_t>(r.Read(1));
      if (h.DegPrioflag) h.degradationPriority = static_cast<uint16_t>(field(sl.degradationPriorityLength));
    }
    if (h.OCRflag) h.objectClockReference = static_cast<int64_t>(r.Read(sl.OCRLength));
    if (h.accessUnitStartFlag) {
      if (sl.useRandomAccessPointFlag) h.randomAccessPointFlag = static_cast<int32_t>(r.Read(1));
      h.AU_sequenceNumber = static_cast<uint16_t>(field(sl.AU_seqNumLength));
      if (sl.useTimeStampsFlag) {
        h.decodingTimeStampFlag = static_cast<int32_t>(r.Read(1));
        h.compositionTimeStampFlag = static_cast<int32_t>(r.Read(1));
      }
      if (sl.instantBitrateLength > 0) h.instantBitrateFlag = static_cast<int32_t>(r.Read(1));
      if (h.decodingTimeStampFlag) h.decodingTimeStamp = static_cast<int64_t>(r.Read(sl.timeStampLength));
      if (h.compositionTimeStampFlag) h.compositionTimeStamp = static_cast<int64_t>(r.Read(sl.timeStampLength));
      h.accessUnitLength = static_cast<uint32_t>(field(sl.AU_Length));
      if (h.instantBitrateFlag) h.instantBitrate = static_cast<uint32_t>(field(sl.instantBitrateLength));
    }
  }
  *parses = r.position <= data.size() * 8;
  h.headerLength = static_cast<int32_t>((r.position + 7) / 8);
  return h;
}

// Random layouts within the limits (each length now and then 0 or its
// widest) and random bytes of every size up to past the longest header, in
// a buffer that faults on a read past its end.
TEST(SyncLayerHeader, ReadsWhatABitByBitReadingFinds) {
  std::mt19937 rng(1994);
  const auto length = [&rng](uint32_t widest) {
    const uint32_t pick = rng() % 4;
    return static_cast<uint8_t>(pick == 0 ? 0 : pick == 1 ? widest : rng() % (widest + 1));
  };
  const Bytes ones(48, 0xFF);
  for (int round = 0; round < 4000; ++round) {
    const MPEG4DescriptorSLConfig sl = RandomLayout(rng, length);
    Bytes bytes(rng() % 44);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    test_support::GuardedBuffer data(bytes.size());
    if (!bytes.empty()) std::memcpy(data.data(), bytes.data(), bytes.size());
    bool parses = false;
    const MPEG4HdrSyncLayer want = ReadBitByBit(bytes, sl, &parses);
    // A header read before leaves nothing behind.
    MPEG4HdrSyncLayer h;
    h.ParseInContext(ones.data(), static_cast<int32_t>(ones.size()), sl);
    ASSERT_EQ(h.ParseInContext(data.data(), static_cast<int32_t>(bytes.size()), sl), parses) << "round " << round;
    EXPECT_EQ(h.IsValid(), parses);
    EXPECT_EQ(h.IsTruncated(), !parses);
    ASSERT_EQ(HeaderFields(h), HeaderFields(want)) << "round " << round;
    if (parses) {
      ASSERT_EQ(h.headerLength, want.headerLength) << "round " << round;
    }
  }
}

// A stream's reader reads each header as ParseInContext does, whether the
// header is read by plain loads (data reaching 8 bytes past its longest
// header) or with its bounds checked: random layouts, now and then past
// their limits, and random bytes of every size from none to a few past the
// longest header and its 8 bytes, each in a buffer that faults on a read
// past its end.
TEST(SyncLayerHeader, AStreamsReaderReadsWhatParseInContextReads) {
  std::mt19937 rng(2026);
  const auto length = [&rng](uint32_t widest) {
    const uint32_t pick = rng() % 5;
    return static_cast<uint8_t>(pick == 0 ? 0 : pick == 1 ? widest : pick == 2 ? widest + 1 : rng() % (widest + 1));
  };
  for (int round = 0; round < 6000; ++round) {
    const MPEG4DescriptorSLConfig sl = RandomLayout(rng, length);
    const SPL_MPEG4::MPEG4SLHeaderReader reader(sl);
    const uint32_t whole = MPEG4HdrSyncLayer::LongestBits(sl) / 8 + 8;
    // Every other round is long enough to be read by plain loads.
    Bytes bytes(round % 2 ? rng() % (whole + 4) : whole + rng() % 4);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
    test_support::GuardedBuffer data(bytes.size());
    if (!bytes.empty()) std::memcpy(data.data(), bytes.data(), bytes.size());
    const auto size = static_cast<int32_t>(bytes.size());
    MPEG4HdrSyncLayer want;
    const bool parses = want.ParseInContext(data.data(), size, sl);
    MPEG4HdrSyncLayer h;
    ASSERT_EQ(reader.Read(data.data(), size, h), parses) << "round " << round;
    const auto fields = [](const MPEG4HdrSyncLayer& x) {
      return std::tuple_cat(HeaderFields(x), std::tuple(x.headerLength, x.IsValid(), x.IsTruncated()));
    };
    ASSERT_EQ(fields(h), fields(want)) << "round " << round << ", " << bytes.size() << " bytes";
  }
}

// ---- The transport stream's side.

spl_test::SLTransportStream SmallSLStream(uint8_t streamType = 4) {
  // Two access units of a made-up stream: the PID stream only needs its
  // ES descriptor here.
  spl_test::SLStreamOptions options;
  options.videoStreamType = streamType;
  return spl_test::BuildSLTransportStream({{0, 0, 0, 1, 0x09, 0xF0}, {0, 0, 0, 1, 0x09, 0xF0}}, options);
}

struct Parsed {
  std::unique_ptr<spl_test::TSProcessor> processor = std::make_unique<spl_test::TSProcessor>();
  SPL_TS::TSStreamPIDSL* video = nullptr;
};

// detectionFirst: the transport stream's detection ends before any data,
// so the SL PID stream is made late.
Parsed ParseSL(const Bytes& ts, bool detectionFirst = false) {
  Parsed p;
  SPL_TS::TSOptions options;
  options.mpeg4SystemsStreams = true;
  p.processor->GetStream().SetOptions(options);
  if (detectionFirst) p.processor->GetStream().ResetDetection();
  spl_test::Feed(*p.processor, ts.data(), ts.size());
  if (!detectionFirst) p.processor->GetStream().ResetDetection();
  p.video = dynamic_cast<SPL_TS::TSStreamPIDSL*>(p.processor->GetStream().FindPIDStream(0x201));
  return p;
}

struct PointerCase {
  std::string name;
  uint8_t pointer;
};

class ObjectDescriptorPointer : public testing::TestWithParam<PointerCase> {};

// A unit-start packet on the object descriptor PID whose pointer_field
// leaves nothing (or less than a section header) before the packet's end:
// it is passed over, and the next section still describes the stream.
TEST_P(ObjectDescriptorPointer, BrokenPacketIsPassedOver) {
  spl_test::SLTransportStream sl = SmallSLStream();
  Bytes payload(184, 0x05);
  payload[0] = GetParam().pointer;
  const Bytes broken = spl_test::TsPacket(0x200, payload, spl_test::Counter(15, true), true);
  sl.ts.insert(sl.ts.begin() + 2 * 188, broken.begin(), broken.end());
  const Parsed p = ParseSL(sl.ts);
  ASSERT_NE(p.video, nullptr);
  EXPECT_EQ(p.video->GetESDescriptor().ES_ID, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectDescriptorPointer,
                         testing::Values(PointerCase{"LeavingThreeBytes", 180}, PointerCase{"LeavingOneByte", 182},
                                         PointerCase{"LeavingNothing", 183}, PointerCase{"PastThePacket", 200}),
                         [](const auto& info) { return info.param.name; });

struct KindCase {
  std::string name;
  uint8_t streamType;
  int32_t mappedType;
  bool hasStream;
};

class SLStreamKind : public testing::TestWithParam<KindCase> {};

TEST_P(SLStreamKind, TheESDescriptorDecidesTheStream) {
  const Parsed p = ParseSL(SmallSLStream(GetParam().streamType).ts);
  ASSERT_NE(p.video, nullptr);
  EXPECT_TRUE(p.video->IsDetected(false));
  EXPECT_EQ(p.video->GetMappedStreamType(), GetParam().mappedType);
  EXPECT_EQ(p.video->GetStreamType(), 0x12);
  EXPECT_EQ(p.video->GetProgramStream().GetAnnouncedStreams().size(), GetParam().hasStream ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SLStreamKind,
                         testing::Values(KindCase{"VisualIsH264", 4, 0x1B, true}, KindCase{"AudioIsAAC", 5, 0x0F, true},
                                         KindCase{"SceneDescriptionGetsNone", 3, 0, false},
                                         KindCase{"ObjectDescriptorsGetNone", 1, 0, false}),
                         [](const auto& info) { return info.param.name; });

TEST(SLStreamKindLate, APIDStreamMadeAfterDetectionMakesItsStreamWithItsFirstPacket) {
  const Parsed p = ParseSL(SmallSLStream().ts, true);
  ASSERT_NE(p.video, nullptr);
  ASSERT_EQ(p.video->GetProgramStream().GetAnnouncedStreams().size(), 1u);
  SPL::BaseStream* stream = p.video->GetProgramStream().GetAnnouncedStreams().begin()->second;
  EXPECT_NE(dynamic_cast<const SPL_H264::H264StreamDescriptor*>(stream->GetProbe()), nullptr);
}

// ---- The video's usual payload piece, straight from the PID stream.

// Every payload through the PES container, as any PID stream hands it on.
class ContainerPathSL : public SPL_TS::TSStreamPIDSL {
 public:
  using TSStreamPIDSL::TSStreamPIDSL;
  bool OnPayload(int64_t offset, const uint8_t* data, uint32_t size, bool discontinuity) override {
    return TSStreamPID::OnPayload(offset, data, size, discontinuity);
  }
};

struct HeardUnit {
  bool inner;  // from the H.264 stream, else from the SL PES stream
  int32_t state;
  int64_t offset;
  uint32_t size;
  bool first;
  Bytes bytes;  // the first ones
  bool operator==(const HeardUnit&) const = default;
};

class UnitLog : public SPL::BaseNotify {
 public:
  UnitLog(const SPL::StreamStateHelper* inner, bool payload) : inner_(inner), payload_(payload) {}
  void Notify(SPL::StreamStateHelper* source) override {
    const SPL::BaseEvent* event = source->GetEvent();
    HeardUnit unit{source == inner_, source->GetState(), -1, 0, false, {}};
    if (event) {
      unit.offset = event->GetOffset();
      unit.size = event->GetSize();
      unit.first = event->IsFirst();
      if (event->GetData()) unit.bytes.assign(event->GetData(), event->GetData() + std::min(unit.size, 16u));
    }
    heard.push_back(std::move(unit));
  }
  bool HearsPayload() const override { return payload_; }

  std::vector<HeardUnit> heard;

 private:
  const SPL::StreamStateHelper* inner_;
  bool payload_;
};

// A PID stream of the video with a log on its SL PES stream and on the
// H.264 stream inside.
struct VideoPid {
  VideoPid(std::unique_ptr<SPL_TS::TSStreamPIDSL> made, bool payload) : pid(std::move(made)) {
    pid->ResetDetection();
    auto& streams = pid->GetProgramStream().GetAnnouncedStreams();
    if (streams.size() != 1) return;
    auto* pes = dynamic_cast<SPL::StreamStateHelper*>(streams.begin()->second);
    auto* inner = dynamic_cast<SPL::StreamStateHelper*>(streams.begin()->second->GetInnerStream());
    if (!pes || !inner) return;
    log = std::make_unique<UnitLog>(inner, payload);
    pes->AddListener(log.get());
    inner->AddListener(log.get());
  }
  std::unique_ptr<SPL_TS::TSStreamPIDSL> pid;
  std::unique_ptr<UnitLog> log;
};

// The access units of the H.264 fixture (the units up to each slice).
std::vector<Bytes> FixtureAccessUnits(size_t count) {
  const Bytes annexB = test_support::ReadFileBytes(test_support::TestDataPath("es_h264.264"));
  std::vector<Bytes> units(1);
  for (const Bytes& nal : spl_test::NalUnitsOf(annexB)) {
    units.back().insert(units.back().end(), {0, 0, 0, 1});
    units.back().insert(units.back().end(), nal.begin(), nal.end());
    const uint8_t type = nal.empty() ? 0 : nal[0] & 0x1F;
    if ((type == 1 || type == 5) && units.size() == count) break;
    if (type == 1 || type == 5) units.emplace_back();
  }
  return units;
}

// Random packet sizes, with payloads lost, cut short, empty or after a
// counter jump now and then: both paths hear the same units at the same
// offsets, packet by packet, with payload listeners or without.
TEST(SLVideoPiece, TheDirectPathHearsWhatTheContainersPathHears) {
  const std::vector<Bytes> units = FixtureAccessUnits(24);
  ASSERT_GT(units.size(), 20u);
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  const int iterations = test_support::Iterations(40);
  for (int iteration = 0; iteration < iterations; ++iteration) {
    SCOPED_TRACE("seed " + std::to_string(test_support::Seed()) + " iteration " + std::to_string(iteration));
    spl_test::SLStreamOptions options;
    // Whole packets, pieces that cut the PES and SL headers, any.
    options.maxPayload = iteration % 4 == 0 ? 184 : iteration % 4 == 1 ? 8 + rng() % 24 : 8 + rng() % 177;
    options.inBandParameterSets = iteration % 3 != 0;
    const spl_test::SLTransportStream sl = spl_test::BuildSLTransportStream(units, options);
    const Parsed parsed = ParseSL(sl.ts);
    ASSERT_NE(parsed.video, nullptr);
    const SPL_MPEG4::MPEG4DescriptorES& es = parsed.video->GetESDescriptor();
    const bool payload = iteration % 2 == 1;
    VideoPid direct(std::make_unique<SPL_TS::TSStreamPIDSL>(0x201, 1, 0x1B, es), payload);
    VideoPid container(std::make_unique<ContainerPathSL>(0x201, 1, 0x1B, es), payload);
    ASSERT_TRUE(direct.log && container.log);
    const bool damaged = iteration % 5 != 4;
    for (size_t at = 0; at + 188 <= sl.ts.size(); at += 188) {
      const uint8_t* packet = sl.ts.data() + at;
      if ((packet[1] & 0x1F) << 8 != 0x200 || packet[2] != 0x01) continue;
      const bool unitStart = packet[1] & 0x40;
      uint32_t header = 4;
      if (packet[3] & 0x20) header += 1 + packet[4];
      if (!(packet[3] & 0x10) || header >= 188) continue;
      const uint8_t* data = packet + header;
      uint32_t size = 188 - header;
      bool discontinuity = false;
      // A PES packet's start lost now and then (its pieces then continue
      // none), and about six other damaged packets in the stream.
      if (damaged && unitStart && rng() % 8 == 0) continue;
      if (damaged && rng() % (sl.ts.size() / 188) < 6) {
        switch (rng() % 5) {
          case 0: continue;  // lost
          case 1: size = static_cast<uint32_t>(rng() % size); break;
          case 2: size = 0; break;
          case 3: data = nullptr; break;
          case 4: discontinuity = true; break;
          default: break;
        }
      }
      const int64_t offset = static_cast<int64_t>(at + header);
      if (unitStart) {
        EXPECT_EQ(direct.pid->OnPayloadStart(offset, data, size, discontinuity),
                  container.pid->OnPayloadStart(offset, data, size, discontinuity));
      } else {
        EXPECT_EQ(direct.pid->OnPayload(offset, data, size, discontinuity),
                  container.pid->OnPayload(offset, data, size, discontinuity));
      }
      ASSERT_EQ(direct.log->heard, container.log->heard) << "after the packet at " << at;
    }
    direct.pid->Flush();
    container.pid->Flush();
    EXPECT_EQ(direct.log->heard, container.log->heard);
    const auto inner = std::count_if(direct.log->heard.begin(), direct.log->heard.end(),
                                     [](const HeardUnit& unit) { return unit.inner; });
    // Whole, every access unit's slice is heard; damaged, some still are.
    if (damaged)
      EXPECT_GT(inner, 0);
    else
      EXPECT_GE(static_cast<size_t>(inner), units.size());
  }
}

// The payload of each video transport packet (PID 0x201) in a stream.
struct VideoPacket {
  size_t at;  // the packet's offset
  bool unitStart;
  int64_t offset;  // the payload's
  const uint8_t* data;
  uint32_t size;
};
std::vector<VideoPacket> VideoPackets(const Bytes& ts) {
  std::vector<VideoPacket> packets;
  for (size_t at = 0; at + 188 <= ts.size(); at += 188) {
    const uint8_t* packet = ts.data() + at;
    if ((packet[1] & 0x1F) << 8 != 0x200 || packet[2] != 0x01) continue;
    uint32_t header = 4;
    if (packet[3] & 0x20) header += 1 + packet[4];
    if (!(packet[3] & 0x10) || header >= 188) continue;
    packets.push_back({at, (packet[1] & 0x40) != 0, static_cast<int64_t>(at + header), packet + header, 188 - header});
  }
  return packets;
}

// One payload to both paths: they return the same and have heard the same.
void FeedBoth(VideoPid& direct, VideoPid& container, bool unitStart, int64_t offset, const uint8_t* data,
              uint32_t size) {
  if (unitStart) {
    EXPECT_EQ(direct.pid->OnPayloadStart(offset, data, size, false),
              container.pid->OnPayloadStart(offset, data, size, false));
  } else {
    EXPECT_EQ(direct.pid->OnPayload(offset, data, size, false), container.pid->OnPayload(offset, data, size, false));
  }
  ASSERT_EQ(direct.log->heard, container.log->heard) << "after the payload at " << offset;
}

// A PES packet whose first piece ends at or before the end of its SL header
// (the rest of its transport packet comes as a piece of its own) while the
// last packet's slice is still open (its last packets lost): the next
// piece starts the packet's units afresh on both paths, and is never
// counted towards the old slice.
struct FirstPieceCase {
  std::string name;
  // Bytes of the SL header in the first piece (at most the whole header).
  int32_t slHeaderBytes;
};

class SLVideoFirstPiece : public testing::TestWithParam<FirstPieceCase> {};

TEST_P(SLVideoFirstPiece, StartsTheUnitsAfreshAfterAnOpenSlice) {
  const std::vector<Bytes> units = FixtureAccessUnits(8);
  const spl_test::SLTransportStream sl = spl_test::BuildSLTransportStream(units);
  const Parsed parsed = ParseSL(sl.ts);
  ASSERT_NE(parsed.video, nullptr);
  const SPL_MPEG4::MPEG4DescriptorES& es = parsed.video->GetESDescriptor();
  VideoPid direct(std::make_unique<SPL_TS::TSStreamPIDSL>(0x201, 1, 0x1B, es), false);
  VideoPid container(std::make_unique<ContainerPathSL>(0x201, 1, 0x1B, es), false);
  ASSERT_TRUE(direct.log && container.log);
  ASSERT_GT(sl.accessUnitPackets.size(), 4u);
  const auto cutStart = static_cast<size_t>(sl.accessUnitPackets[4]);
  const std::vector<VideoPacket> packets = VideoPackets(sl.ts);
  // The last three video packets before it are lost: more than one piece
  // of the slice they end is missing.
  const auto cut = std::find_if(packets.begin(), packets.end(), [&](const VideoPacket& p) { return p.at == cutStart; });
  ASSERT_GT(cut - packets.begin(), 3);
  const size_t firstLost = (cut - 3)->at;
  ASSERT_GT(static_cast<int64_t>(firstLost), sl.accessUnitPackets[3] + 188);
  for (const VideoPacket& p : packets) {
    if (p.at >= firstLost && p.at < cutStart) continue;
    uint32_t first = p.size;
    if (p.at == cutStart) {
      const uint32_t pesHeader = 9u + p.data[8];
      MPEG4HdrSyncLayer slHeader;
      ASSERT_TRUE(SPL_MPEG4::MPEG4SLHeaderReader(es.slConfig)
                      .Read(p.data + pesHeader, static_cast<int32_t>(p.size - pesHeader), slHeader));
      first = pesHeader + static_cast<uint32_t>(std::min(slHeader.headerLength, GetParam().slHeaderBytes));
    }
    ASSERT_NO_FATAL_FAILURE(FeedBoth(direct, container, p.unitStart, p.offset, p.data, first));
    if (first < p.size) {
      ASSERT_NO_FATAL_FAILURE(FeedBoth(direct, container, false, p.offset + first, p.data + first, p.size - first));
    }
  }
  // The slices of the access units from the cut one on are all heard.
  const auto slicesAfter = std::count_if(direct.log->heard.begin(), direct.log->heard.end(), [&](const HeardUnit& u) {
    const int type = u.bytes.empty() ? 0 : u.bytes[0] & 0x1F;
    return u.inner && u.offset > sl.accessUnitPackets[4] && (type == 1 || type == 5);
  });
  EXPECT_EQ(static_cast<size_t>(slicesAfter), units.size() - 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, SLVideoFirstPiece,
                         testing::Values(FirstPieceCase{"EndingWithItsSLHeader", 1000},
                                         FirstPieceCase{"EndingInsideItsSLHeader", 2},
                                         FirstPieceCase{"EndingWithItsPESHeader", 0}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
