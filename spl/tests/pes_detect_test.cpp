// The PES payload detector on its own: which probes a hint and a stream id
// select, private stream 1 split into DVD sub-streams, a full buffer, and
// the positions its probes ask it to keep.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spl/es_kind.h"
#include "spl/pes/detect_streams.h"
#include "spl/pes/detect_streams_sub.h"
#include "spl/pes/detection_buffer.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;
using SPL::DetectStreams;
using SPL::DetectStreamsSub;

// The first 60,000 bytes of the file; resize would pad a shorter file with zeros.
std::vector<uint8_t> Video() {
  auto es = test_support::ReadTestData("ves_mpeg2.m2v");
  es.resize(60'000);
  return es;
}

// Every piece is fed as the start of a packet, the last one possibly shorter. Payload whose
// packets arrive in parts needs direct Feed calls with the flag false for the later parts.
void FeedInPackets(DetectStreams& detector, const std::vector<uint8_t>& payload, uint32_t packet = 2000) {
  for (size_t at = 0; at < payload.size(); at += packet)
    detector.Feed(payload.data() + at, static_cast<uint32_t>(std::min<size_t>(packet, payload.size() - at)), true);
}

// One detector set-up and the kind it must find. A detected value of 0 also means that IsDetected
// must be false.
struct PlanCase {
  const char* name;
  uint8_t streamId;
  int32_t hint;
  bool withPayload;
  int32_t detected;
};

class DetectorPlan : public testing::TestWithParam<PlanCase> {};

TEST_P(DetectorPlan, FindsWhatTheHintAndStreamIdSelect) {
  const PlanCase& c = GetParam();
  DetectStreams detector(SPL::StreamID(0, c.streamId, 0, 0, false), c.hint);
  if (c.withPayload) FeedInPackets(detector, Video());
  EXPECT_EQ(detector.IsDetected(true), c.detected != 0);
  EXPECT_EQ(detector.GetDetectedFormat(), c.detected);
}

// The payload, where there is one, is the same MPEG video in every case, so the results show what
// the hint and stream id decide. Padding and DVB subtitles are reported even though the bytes are
// video, and the audio hint finds nothing in them. The two private stream 2 cases differ in the
// payload alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectorPlan,
    testing::Values(PlanCase{"VideoHint", 0xE0, SPL::ESKind_MPEGVideo, true, SPL::ESKind_MPEGVideo},
                    PlanCase{"NoHintVideoStreamId", 0xE7, SPL::ESKind_None, true, SPL::ESKind_MPEGVideo},
                    PlanCase{"NoHintProgramStreamMap", 0xBC, SPL::ESKind_None, true, SPL::ESKind_None},
                    PlanCase{"AudioHintRunsNoVideoProbe", 0xC0, SPL::ESKind_MPEGAudio, true, SPL::ESKind_None},
                    PlanCase{"PrivateStream2OnceItHasPayload", 0xBF, SPL::ESKind_Private2, true, SPL::ESKind_Private2},
                    PlanCase{"PrivateStream2WithoutPayload", 0xBF, SPL::ESKind_Private2, false, SPL::ESKind_None},
                    PlanCase{"Padding", 0xBE, SPL::ESKind_Padding, true, SPL::ESKind_Padding},
                    PlanCase{"DvbSubtitles", 0xBD, SPL::ESKind_DVBSubtitle, true, SPL::ESKind_DVBSubtitle}),
    [](const auto& info) { return std::string(info.param.name); });

// The hint names MPEG audio but the result is AAC, so a hint selects a group of probes and not the
// final answer.
TEST(Detector, AudioHintFindsAdtsAacWhenMpegAudioFails) {
  DetectStreams detector(SPL::StreamID(0, 0xC0, 0, 0, false), SPL::ESKind_MPEGAudio);
  FeedInPackets(detector, test_support::ReadTestData("a_aac.aac"));
  EXPECT_TRUE(detector.IsDetected(true));
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_AAC);
}

TEST(Detector, Aes3IsFoundFromFourPacketStartsInARow) {
  DetectStreams detector(SPL::StreamID(0, 0xBD, 0, 0x100, true), SPL::ESKind_AES3);
  std::vector<uint8_t> packet{0x00, 0xF0, 0x40, 0x00};
  // 240 bytes after the 4-byte header, as its first two bytes, 0x00F0, say.
  packet.resize(4 + 240, 0x77);
  for (int i = 0; i < 3; ++i) {
    detector.Feed(packet.data(), static_cast<uint32_t>(packet.size()), true);
    // A continuation, marked by the flag false. It must neither count as a packet start nor break
    // the row.
    detector.Feed(packet.data() + 4, 20, false);
  }
  // Three starts are one too few; the fourth, fed below, completes the row.
  EXPECT_FALSE(detector.IsDetected(true));
  detector.Feed(packet.data(), static_cast<uint32_t>(packet.size()), true);
  EXPECT_TRUE(detector.IsDetected(true));
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_AES3);
  EXPECT_EQ(detector.GetAES3Probe().GetHeader().audio_packet_size, 240);
}

TEST(Detector, FullBufferIsProbedEmptiedAndFillsAgain) {
  // 300 KB without a sequence header, then the video: the buffer fills,
  // is probed, emptied, and the video is found later.
  std::vector<uint8_t> payload(300'000, 0x11);
  // The filler has no zero bytes and so no start code. It fills exactly 150 packets of 2000 bytes,
  // so the video begins at the start of a packet.
  const auto video = Video();
  payload.insert(payload.end(), video.begin(), video.end());
  DetectStreams detector(SPL::StreamID(0, 0xE0, 0, 0, false), SPL::ESKind_MPEGVideo);
  FeedInPackets(detector, payload);
  EXPECT_TRUE(detector.IsDetected(true));
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_MPEGVideo);
  EXPECT_TRUE(detector.GetMPEGVideoProbe().IsDetected());
}

// 1000 bytes of the video give no result yet. The rest is fed from byte 1000 on, so the detector
// has seen the same 60,000 bytes in order by the second check.
TEST(Detector, DuringTheParseProbesOnlyAsThePayloadGrows) {
  DetectStreams detector(SPL::StreamID(0, 0xE0, 0, 0, false), SPL::ESKind_MPEGVideo);
  const auto video = Video();
  detector.Feed(video.data(), 1000, true);
  EXPECT_FALSE(detector.DetectAsPayloadGrows());
  FeedInPackets(detector, std::vector<uint8_t>(video.begin() + 1000, video.end()));
  EXPECT_TRUE(detector.DetectAsPayloadGrows());
}

// A payload that opens with its sub-stream id: an LPCM header with a frame header count of 3 and
// 200 zero bytes, or the id and a sub-picture unit.
std::vector<uint8_t> SubPayload(uint8_t subStreamId) {
  if (SPL::IsSubStreamLPCM(subStreamId)) return Join({LpcmHeader(subStreamId, 3), std::vector<uint8_t>(200, 0)});
  return Join({{subStreamId}, SubPictureUnit(60)});
}

TEST(PrivateStream1Detector, SplitsTheDvdSubStreamsByTheirFirstPayloadByte) {
  // The stream id names sub-stream 0xA1, yet the sub-detectors below follow the payload's first
  // byte.
  DetectStreams detector(SPL::StreamID(0, 0xBD, 0xA1, 0, false), SPL::ESKind_Private1);
  for (uint8_t id : {0xA1, 0x21, 0xA0, 0x50, 0x20}) {
    const auto payload = SubPayload(id);
    // The packet arrives in two pieces: only the first starts it.
    detector.Feed(payload.data(), 9, true);
    // This piece has no id of its own and must reach the sub-stream that the first piece opened.
    // Fed with the flag true, its first byte would be taken for an id.
    detector.Feed(payload.data() + 9, static_cast<uint32_t>(payload.size() - 9), false);
  }
  std::vector<uint8_t> ids;
  for (const auto& [id, sub] : detector.GetSubDetectors()) {
    // Collected in the container's order, which is ascending by id and not the order of feeding.
    ids.push_back(id);
    EXPECT_EQ(sub->GetSubStreamID().subStreamId, id);
    EXPECT_EQ(sub->GetSubStreamID().streamId, 0xBD);
    EXPECT_EQ(sub->GetDetected(), DetectStreamsSub::KindOf(id));
  }
  EXPECT_EQ(ids, (std::vector<uint8_t>{0x20, 0x21, 0xA0, 0xA1}));  // 0x50 is no DVD sub-stream
  EXPECT_TRUE(detector.IsDetected(true));
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_Private1);
  // Reaches the header through the sub-detector, so the value 3 from SubPayload proves that the
  // two pieces were joined for the right sub-stream.
  EXPECT_EQ(detector.GetSubDetectors().at(0xA1)->GetLPCMProbe().GetHeader().number_of_frame_header, 3);
}

TEST(PrivateStream1Detector, IsDetectedOnlyWhenEverySubStreamIs) {
  DetectStreams detector(SPL::StreamID(0, 0xBD, 0, 0, false), SPL::ESKind_Private1);
  const auto lpcm = SubPayload(0xA0);
  detector.Feed(lpcm.data(), static_cast<uint32_t>(lpcm.size()), true);
  // An LPCM sub-stream whose header has a reserved bit set is not detected.
  auto bad = SubPayload(0xA2);
  bad[4] |= 0x20;
  detector.Feed(bad.data(), static_cast<uint32_t>(bad.size()), true);
  // The two questions differ: IsDetected needs both sub-streams and fails on 0xA2, while
  // DetectAsPayloadGrows is already true with 0xA0 found.
  EXPECT_FALSE(detector.IsDetected(true));
  EXPECT_TRUE(detector.DetectAsPayloadGrows());
  EXPECT_EQ(detector.GetDetectedFormat(), SPL::ESKind_Private1);
}

TEST(DetectionBuffer, KeepsOnlyPositionsInsideItsData) {
  SPL::DetectionBuffer buffer;
  const std::vector<uint8_t> bytes(100, 7);
  buffer.Append(1000, bytes.data(), 100, [] {});
  const uint8_t* data = buffer.Data();
  buffer.KeepFrom(data - 10);  // a position from before: nothing moves back
  EXPECT_EQ(buffer.Size(), 100u);
  // One byte beyond the end of the 100, so this request is ignored as well.
  buffer.KeepFrom(data + 101);
  EXPECT_EQ(buffer.Size(), 100u);
  // Drops the first 40 bytes and keeps 60. The kept bytes stay where they are and Data() moves up
  // to them, so pointers into them remain good.
  buffer.KeepFrom(data + 40);
  EXPECT_EQ(buffer.Size(), 60u);
  EXPECT_EQ(buffer.Data(), data + 40);
}

// The limit is 1000 bytes. The first 600 fit, so nothing is probed; the second 600 would make
// 1200, so the callback runs once and the old bytes go. The size of 600 shows that the new bytes
// are kept whole, not split to fill the buffer first, which would leave 200.
TEST(DetectionBuffer, IsAllocatedOnTheFirstBytesAndProbedWhenFull) {
  SPL::DetectionBuffer buffer;
  EXPECT_EQ(buffer.Data(), nullptr);
  int attempts = 0;
  const std::vector<uint8_t> bytes(600, 7);
  buffer.Append(1000, bytes.data(), 600, [&] { ++attempts; });
  EXPECT_EQ(attempts, 0);
  buffer.Append(1000, bytes.data(), 600, [&] { ++attempts; });
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(buffer.Size(), 600u);
}

}  // namespace
