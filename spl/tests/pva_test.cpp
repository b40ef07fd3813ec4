// PVA: packet headers, the probe, the audio PTS from the PES header inside
// audio packets, and a PVA file built from the MPEG video and MPEG audio
// fixtures (FFmpeg's PVA demuxer reads it as 50 pictures and 84 frames).

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/parser_processor.h"
#include "spl/pva/pva_e_stream.h"
#include "spl/pva/pva_hdr.h"
#include "spl/pva/pva_parser.h"
#include "spl/pva/pva_parser_consumer.h"
#include "spl/pva/pva_stream.h"
#include "spl/pva/pva_stream_descriptor.h"
#include "spl/tests/mutation.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ps_run.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;
using SPL_PVA::PVAHdr;

using PVAProcessor = SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAStream>;

// One repeated value cannot form the two different sync bytes "AV" that open a PVA packet, so this
// filler never looks like a packet start.
std::vector<uint8_t> Bytes(size_t n, uint8_t value = 0x5A) { return std::vector<uint8_t>(n, value); }

// The 1152 passed here is also the size in bytes of one audio frame: the last test expects 84 *
// 1152 bytes of audio payload.
std::vector<uint8_t> BuiltFile() {
  return PvaFile(test_support::ReadTestData("ves_mpeg2.m2v"), test_support::ReadTestData("a_mp2.mp2"), 1152);
}

TEST(PVAHdr, VideoPacketWithPtsHasTwelveHeaderBytes) {
  // The length field counts the four PTS bytes together with the payload, so 1000 bytes give 1004.
  // The fixed header is 8 bytes and the PTS brings it to 12, which makes the whole packet 12 +
  // 1000 = 1012.
  const auto packet = PvaPacket(1, 7, Bytes(1000), 0x12345678);
  PVAHdr header;
  ASSERT_TRUE(header.Parse(packet.data(), static_cast<uint32_t>(packet.size())));
  EXPECT_EQ(header.pva_length, 1004);
  EXPECT_EQ(header.counter, 7);
  EXPECT_EQ(header.PTS, 0x12345678);
  EXPECT_EQ(header.header_size, 12u);
  EXPECT_EQ(header.payload_length, 1000u);
  EXPECT_EQ(header.packet_size, 1012u);
}

TEST(PVAHdr, AudioPacketReadsNoPtsFromItsHeader) {
  // The same header object parses both packets on purpose. The video packet leaves 900 in PTS, and
  // the audio packet must report its flag without overwriting that value, which shows that no PTS
  // was read. Its sizes also leave out a PTS: 8 header bytes and 10 of payload make 18.
  PVAHdr header;
  const auto video = PvaPacket(1, 0, Bytes(10), 900);
  ASSERT_TRUE(header.Parse(video.data(), static_cast<uint32_t>(video.size())));
  auto audio = PvaPacket(2, 0, Bytes(10));
  audio[5] = 0x10;  // PTS flag
  ASSERT_TRUE(header.Parse(audio.data(), static_cast<uint32_t>(audio.size())));
  EXPECT_EQ(header.PTS_flag, 1u);
  EXPECT_EQ(header.PTS, 900);
  EXPECT_EQ(header.header_size, 8u);
  EXPECT_EQ(header.packet_size, 18u);
}

TEST(PVAHdr, RefusesVideoPtsLongerThanThePacketAndWaitsForACutHeader) {
  PVAHdr header;
  auto packet = PvaPacket(1, 0, {}, 1);
  // This is the low byte of the 16-bit length. Three is one byte short of a PTS, and more input
  // could not change that, so the refusal must not be reported as truncation.
  packet[7] = 3;  // length 3 cannot hold the PTS
  EXPECT_FALSE(header.Parse(packet.data(), static_cast<uint32_t>(packet.size())));
  EXPECT_FALSE(header.IsTruncated());
  const auto whole = PvaPacket(1, 0, Bytes(20), 1);
  // The header with its PTS needs 12 bytes and only 10 are given. Here more data would help, so
  // the parser has to report truncation.
  EXPECT_FALSE(header.Parse(whole.data(), 10));
  EXPECT_TRUE(header.IsTruncated());
  EXPECT_FALSE(header.Parse(whole.data(), 1));
}

// Packets lie back to back, each with a PTS. With a payload of 100 each takes 8 + 4 + 100 = 112
// bytes, the stride that the probe cases count on.
std::vector<uint8_t> Chain(int packets, uint32_t payload) {
  std::vector<uint8_t> file;
  for (int i = 0; i < packets; ++i) {
    const auto p = PvaPacket(1, static_cast<uint8_t>(i), Bytes(payload), 3600u * i);
    file.insert(file.end(), p.begin(), p.end());
  }
  return file;
}

struct ProbeCase {
  const char* name;
  // Built when the test runs, not each time the suite lists its tests.
  std::vector<uint8_t> (*data)();
  bool detected;
};

class PVAProbe : public testing::TestWithParam<ProbeCase> {};

// The result has to be returned and also kept in the probe, so both are compared with the expected
// value.
TEST_P(PVAProbe, Detects) {
  SPL_PVA::PVAStreamDescriptor probe;
  const std::vector<uint8_t> data = GetParam().data();
  EXPECT_EQ(probe.Detect(data.data(), static_cast<uint32_t>(data.size())), GetParam().detected);
  EXPECT_EQ(probe.IsDetected(), GetParam().detected);
}

// The inserted byte leaves a run of three packets, then five more that reach the end of the data.
// Neither run has the seven packets of the accepted chain, and the probe must not add them up
// across the gap.
std::vector<uint8_t> WithGap() {
  auto file = Chain(8, 100);
  file.insert(file.begin() + 3 * 112, 0x00);  // the fourth packet starts a byte late
  return file;
}

// 30 bytes of junk, two packets of 112 and 60 trailing bytes make 314. The 60 bytes are too few
// for a third packet of that size, so two in a row have to be enough here.
std::vector<uint8_t> TwoAtTheEnd() {
  auto file = Bytes(30, 0x11);
  const auto chain = Chain(2, 100);
  file.insert(file.end(), chain.begin(), chain.end());
  file.resize(file.size() + 60, 0x22);
  return file;
}

// Seven chained packets are accepted and six are not when 400 further bytes follow, because those
// bytes had room for a seventh packet. Shorter chains count only where the data ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, PVAProbe,
    testing::Values(ProbeCase{"SevenChainedPackets", [] { return Chain(7, 100); }, true},
                    ProbeCase{"SixChainedPacketsWithRoomForMore", [] { return Join({Chain(6, 100), Bytes(400)}); },
                              false},
                    ProbeCase{"TwoChainedPacketsAtTheEnd", TwoAtTheEnd, true},
                    ProbeCase{"ChainBrokenByAByte", WithGap, false},
                    ProbeCase{"NoPackets", [] { return Bytes(5000); }, false}, ProbeCase{"BuiltFile", BuiltFile, true},
                    ProbeCase{"Empty", [] { return std::vector<uint8_t>{}; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An audio stream alone: its packets carry PES packets.
class AudioStream : public SPL::ParserProcessor<SPL_PVA::PVAParser, SPL_PVA::PVAParserConsumer, SPL_PVA::PVAEStream> {
 public:
  // The elementary stream is the root of this processor, so the id that marks it as audio is set
  // by hand, before any data is fed.
  AudioStream() { GetStream().SetStreamID(SPL::StreamID(0, 2, 0, 0, false)); }
};

// Joins the payload of all events but keeps one PTS and one offset for each event, so a test can
// check the bytes and the event boundaries separately. It holds a reference, so the stream must
// outlive it.
class PayloadRecorder : public SPL::BaseNotify {
 public:
  explicit PayloadRecorder(const SPL_PVA::PVAEStream& stream) : stream_(stream) {}
  void Notify(SPL::StreamStateHelper* source) override {
    if (source->GetState() != SPL_PVA::PVAEStream_Payload) return;
    const SPL::BaseEvent* e = source->GetEvent();
    payload.insert(payload.end(), e->GetData(), e->GetData() + e->GetSize());
    // The PTS is a field of the stream, not of the event, so it has to be read during the
    // notification, before the next packet changes it.
    pts.push_back(stream_.audio_PTS);
    offsets.push_back(e->GetOffset());
  }
  std::vector<uint8_t> payload;
  std::vector<int64_t> pts;
  std::vector<int64_t> offsets;

 private:
  const SPL_PVA::PVAEStream& stream_;
};

TEST(PVAEStream, AudioPayloadFollowsThePesHeaderAndGivesItsPts) {
  const auto frame = Bytes(300, 0x33);
  // 0x1FFFFFFFF is the largest value that the 33 bits of a PES time stamp can hold, so a lost top
  // bit would show.
  const auto file = Join({PvaPacket(2, 0, PesPacket(0xC0, frame, WithPts(0x1FFFFFFFF))), PvaPacket(2, 1, Bytes(40, 0x44))});
  AudioStream processor;
  PayloadRecorder recorder(processor.GetStream());
  processor.GetStream().AddListener(&recorder);
  Feed(processor, file.data(), file.size());
  // The second packet has no PES header: all of it is payload, with no time.
  EXPECT_EQ(recorder.payload, Join({frame, Bytes(40, 0x44)}));
  EXPECT_EQ(recorder.pts, (std::vector<int64_t>{0x1FFFFFFFF, SPL_PVA::PVAEStream::kNoTime}));
  // 8 bytes of PVA header, then 14 of PES header: 9 fixed bytes and 5 for the PTS. The second
  // payload follows 300 bytes of frame and another 8-byte PVA header.
  const int64_t firstPayload = 8 + 14;
  EXPECT_EQ(recorder.offsets, (std::vector<int64_t>{firstPayload, firstPayload + 300 + 8}));
}

TEST(PVAStream, ParsesVideoAndAudioOfABuiltFileToTheLastFrameWhateverTheReadSizes) {
  const auto file = BuiltFile();
  const auto frames = test_support::ReadCsv("ves_mpeg2.m2v.frames.csv");
  // Where the builder put each packet.
  std::vector<int64_t> starts;
  // Bytes 6 and 7 hold the big-endian length of what follows the 8 fixed bytes, so each step lands
  // on the next packet. The parser's offsets are checked against this independent walk.
  for (size_t at = 0; at + 8 <= file.size(); at += 8u + (file[at + 6] << 8 | file[at + 7])) starts.push_back(static_cast<int64_t>(at));
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  for (uint32_t maxRead : {0u, 11u, 3000u}) {
    SCOPED_TRACE(testing::Message() << "reads up to " << maxRead << ", seed " << test_support::Seed());
    FeedOptions options;
    // Zero keeps the default feeding. The other limits give random reads of 1 to 11 or 1 to 3000
    // bytes, so headers and payloads get cut at changing places, and the seed in the trace is
    // needed to repeat a failure.
    if (maxRead) options = {.bufferCapacity = 100'000, .nextChunk = [&rng, maxRead] { return 1 + rng() % maxRead; }};
    auto processor = std::make_unique<PVAProcessor>();
    MuxRecorder recorder;
    RunSessionLike(*processor, file, recorder, options);
    std::vector<int64_t> offsets;
    for (const PacketRecord& p : recorder.packets) offsets.push_back(p.offset);
    EXPECT_EQ(offsets, starts);
    ASSERT_EQ(recorder.streams.size(), 2u);
    EXPECT_EQ(recorder.streams[0].id.streamId, SPL_PVA::kPVAVideo);
    EXPECT_EQ(recorder.streams[0].format, "MPEG video");
    EXPECT_EQ(recorder.streams[0].headers.size(), frames.size() - 1);
    EXPECT_EQ(recorder.streams[0].payloadBytes, static_cast<int64_t>(test_support::ReadTestData("ves_mpeg2.m2v").size()));
    // The audio payload starts after the PES header inside each packet.
    EXPECT_EQ(recorder.streams[1].id.streamId, SPL_PVA::kPVAAudio);
    EXPECT_EQ(recorder.streams[1].format, "MPEG audio");
    EXPECT_EQ(recorder.streams[1].headers.size(), 84u);
    EXPECT_EQ(recorder.streams[1].payloadBytes, 84 * 1152);
  }
}

}  // namespace
