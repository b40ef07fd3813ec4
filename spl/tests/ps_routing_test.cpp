// Routing in a program stream built by hand: one child per stream id until
// detection ends, then one final stream per format (per DVD sub-stream of
// private stream 1, announced in sub-stream id order); packets without
// length; streams that appear only after the pre-scan; detection ended in
// the middle of a packet.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/tests/mux_builder.h"
#include "spl/tests/ps_run.h"
#include "tests/support/test_data.h"

namespace {

using namespace spl_test;
using SPL_PS::PSProgramStream;

// Each packet behind a pack header.
std::vector<uint8_t> Ps(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<uint8_t> file;
  int64_t scr = 0;
  for (const auto& packet : packets) {
    const auto pack = PackHeader(scr += 1000);
    file.insert(file.end(), pack.begin(), pack.end());
    file.insert(file.end(), packet.begin(), packet.end());
  }
  return file;
}

// AC-3 packets carry two frames of the AC-3 fixture each, in turn.
std::vector<uint8_t> SubStreamPacket(uint8_t subStreamId) {
  static size_t ac3At = 0;
  if (SPL::IsSubStreamAudio(subStreamId)) {
    const auto ac3 = test_support::ReadTestData("a_ac3.ac3");
    const size_t n = 2 * 384;
    if (ac3At + n > ac3.size()) ac3At = 0;
    const std::vector<uint8_t> frames(ac3.begin() + static_cast<std::ptrdiff_t>(ac3At),
                                      ac3.begin() + static_cast<std::ptrdiff_t>(ac3At + n));
    ac3At += n;
    return PesPacket(0xBD, Join({{subStreamId, 2, 0, 1}, frames}));
  }
  if (SPL::IsSubStreamLPCM(subStreamId))
    return PesPacket(0xBD, Join({LpcmHeader(subStreamId, 4), std::vector<uint8_t>(400, 0x10)}), WithPts(900));
  if (SPL::IsSubStreamSubPicture(subStreamId)) return PesPacket(0xBD, Join({{subStreamId}, SubPictureUnit(100)}));
  return PesPacket(0xBD, Join({{subStreamId, 1, 0, 1}, std::vector<uint8_t>(300, 0x0B)}));
}

// The MPEG-2 fixture in PES packets of the stream id.
std::vector<std::vector<uint8_t>> VideoPackets(uint8_t streamId, size_t from = 0, size_t to = SIZE_MAX) {
  const auto es = test_support::ReadTestData("ves_mpeg2.m2v");
  std::vector<std::vector<uint8_t>> packets;
  to = std::min(to, es.size());
  for (size_t at = from; at < to; at += 2000) {
    const std::vector<uint8_t> chunk(es.begin() + static_cast<std::ptrdiff_t>(at),
                                     es.begin() + static_cast<std::ptrdiff_t>(std::min(to, at + 2000)));
    packets.push_back(PesPacket(streamId, chunk));
  }
  return packets;
}

std::vector<std::vector<uint8_t>> Interleave(const std::vector<std::vector<uint8_t>>& a,
                                             const std::vector<std::vector<uint8_t>>& b) {
  std::vector<std::vector<uint8_t>> all;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size()) all.push_back(a[i]);
    if (i < b.size()) all.push_back(b[i]);
  }
  return all;
}

TEST(ProgramStreamRouting, AnnouncesTheDvdSubStreamsInSubStreamIdOrder) {
  std::vector<std::vector<uint8_t>> packets;
  for (int round = 0; round < 4; ++round)
    for (uint8_t id : {0xA1, 0x21, 0x80, 0xA0, 0x20}) packets.push_back(SubStreamPacket(id));
  auto processor = std::make_unique<PSProcessor>();
  MuxRecorder recorder;
  RunSessionLike(*processor, Ps(packets), recorder);
  std::vector<std::string> announced;
  for (const StreamRecord& s : recorder.streams) {
    announced.push_back(std::to_string(s.id.subStreamId) + " " + s.format);
    EXPECT_EQ(s.id.streamId, 0xBD);
    // One header per packet; two AC-3 frames, after the four bytes of the
    // private header.
    EXPECT_EQ(s.headers.size(), s.format == "AC-3" ? 8u : 4u) << s.format;
  }
  EXPECT_EQ(announced,
            (std::vector<std::string>{"32 sub-picture", "33 sub-picture", "128 AC-3", "160 LPCM", "161 LPCM"}));
  ASSERT_EQ(recorder.streams.size(), 5u);
  EXPECT_EQ(recorder.streams[3].values, (std::vector<uint32_t>{4, 4, 4, 4}));
}

TEST(ProgramStreamRouting, OneDetectingChildTakesEverySubStreamUntilDetectionEnds) {
  const auto file = Ps({SubStreamPacket(0xA0), SubStreamPacket(0xA1), SubStreamPacket(0xA0)});
  auto processor = std::make_unique<PSProcessor>();
  Feed(*processor, file.data(), file.size());
  PSProgramStream& ps = processor->GetStream();
  ASSERT_EQ(ps.GetDetectingStreams().size(), 1u);
  EXPECT_EQ(ps.GetDetectingStreams().begin()->first, SPL::StreamID(0, 0xBD, 0, 0, false));
  EXPECT_TRUE(ps.GetAnnouncedStreams().empty());
  ps.ResetDetection();
  EXPECT_TRUE(ps.GetDetectingStreams().empty());
  ASSERT_EQ(ps.GetAnnouncedStreams().size(), 2u);
  EXPECT_EQ(ps.FindStream(SPL::StreamID(0, 0xBD, 0xA1, 0, false))->GetStreamID().subStreamId, 0xA1);
  EXPECT_EQ(ps.FindStream(SPL::StreamID(0, 0xBD, 0xA0, 0, false))->GetStreamID().subStreamId, 0xA0);
}

// Program-stream states with the stream id of the current child.
class StateRecorder : public SPL::BaseNotify {
 public:
  explicit StateRecorder(PSProgramStream& ps) : ps_(ps) {}
  void Notify(SPL::StreamStateHelper* source) override {
    const int32_t state = source->GetState();
    if (state == SPL_PS::ProgramStream_PackHeader) return;
    std::string line = std::to_string(state);
    if (state >= SPL_PS::ProgramStream_NewStream)
      line += ps_.GetNewStream() ? " " + std::to_string(ps_.GetNewStream()->GetStreamID().streamId) : " none";
    states.push_back(line);
  }
  std::vector<std::string> states;

 private:
  PSProgramStream& ps_;
};

TEST(ProgramStreamRouting, AnnouncesAChangeOfChildOnEverySwitch) {
  const auto video = VideoPackets(0xE0, 0, 8000);
  const auto other = VideoPackets(0xE1, 0, 8000);
  const auto file = Ps({video[0], video[1], other[0], other[1], video[2]});
  auto processor = std::make_unique<PSProcessor>();
  StateRecorder recorder(processor->GetStream());
  processor->GetStream().AddListener(&recorder);
  Feed(*processor, file.data(), file.size());
  EXPECT_EQ(recorder.states, (std::vector<std::string>{"0", "0", "0", "4 none", "0", "0", "4 224"}));
}

TEST(ProgramStreamRouting, DetectionAsksForAnyOrForAllStreams) {
  // A program stream map (0xBC) never gets a format.
  const auto video = VideoPackets(0xE0, 0, 40'000);
  std::vector<std::vector<uint8_t>> packets = video;
  packets.insert(packets.begin(), ShortPesPacket(0xBC, std::vector<uint8_t>(30, 0x80)));
  const auto file = Ps(packets);
  auto processor = std::make_unique<PSProcessor>();
  Feed(*processor, file.data(), file.size());
  EXPECT_FALSE(processor->GetStream().IsDetected(false));
  EXPECT_TRUE(processor->GetStream().IsDetected(true));
  processor->GetStream().ResetDetection();
  ASSERT_EQ(processor->GetStream().GetAnnouncedStreams().size(), 1u);
  EXPECT_EQ(processor->GetStream().GetAnnouncedStreams().begin()->first.streamId, 0xE0);
}

TEST(ProgramStreamRouting, PaddingAndPrivateStream2BecomePlainStreams) {
  const auto file = Ps({ShortPesPacket(0xBE, std::vector<uint8_t>(100, 0xFF)), ShortPesPacket(0xBF, {0x01, 2, 3})});
  auto processor = std::make_unique<PSProcessor>();
  MuxRecorder recorder;
  RunSessionLike(*processor, file, recorder);
  ASSERT_EQ(recorder.streams.size(), 2u);
  EXPECT_EQ(recorder.streams[0].id, SPL::StreamID(0, 0xBE, 0, 0, false));
  EXPECT_EQ(recorder.streams[0].format, "");
  EXPECT_EQ(recorder.streams[0].payloadBytes, 100);
  EXPECT_EQ(recorder.streams[1].id, SPL::StreamID(0, 0xBF, 0x01, 0, false));
  EXPECT_EQ(recorder.streams[1].payloadBytes, 3);
}

TEST(ProgramStreamRouting, PacketsWithoutLengthEndAtTheNextPacketOrPack) {
  // The video of a program stream fixture with every video PES length
  // cleared carries the same payload and gives the same pictures.
  const auto original = test_support::ReadTestData("ps_mp2.vob");
  auto unbounded = original;
  int cleared = 0;
  for (size_t i = 0; i + 6 < unbounded.size(); ++i) {
    if (unbounded[i] == 0 && unbounded[i + 1] == 0 && unbounded[i + 2] == 1 && unbounded[i + 3] == 0xE0) {
      unbounded[i + 4] = unbounded[i + 5] = 0;
      ++cleared;
    }
  }
  ASSERT_GT(cleared, 50);
  MuxRecorder expected;
  MuxRecorder got;
  auto a = std::make_unique<PSProcessor>();
  RunSessionLike(*a, original, expected);
  for (uint32_t maxRead : {0u, 5u, 3000u}) {
    SCOPED_TRACE(maxRead);
    FeedOptions options;
    uint32_t n = 0;
    if (maxRead) options = {.bufferCapacity = 100'000, .nextChunk = [&n, maxRead] { return 1 + n++ % maxRead; }};
    auto b = std::make_unique<PSProcessor>();
    MuxRecorder unboundedRecorder;
    RunSessionLike(*b, unbounded, unboundedRecorder, options);
    ASSERT_FALSE(unboundedRecorder.streams.empty());
    EXPECT_EQ(unboundedRecorder.streams[0].headers, expected.streams[0].headers);
    EXPECT_EQ(unboundedRecorder.streams[0].payloadBytes, expected.streams[0].payloadBytes);
    EXPECT_EQ(unboundedRecorder.packets.size(), expected.packets.size());
  }
}

TEST(ProgramStreamRouting, StreamThatAppearsAfterThePrescanIsDetectedAndParsed) {
  // 0xE1 starts only after the first 100 packets of 0xE0; the pre-scan
  // ends before that.
  const auto early = VideoPackets(0xE0);
  const auto late = VideoPackets(0xE1);
  std::vector<std::vector<uint8_t>> packets(early.begin(), early.begin() + 60);
  const auto rest = Interleave(std::vector<std::vector<uint8_t>>(early.begin() + 60, early.end()), late);
  packets.insert(packets.end(), rest.begin(), rest.end());
  const auto file = Ps(packets);
  auto processor = std::make_unique<PSProcessor>();
  MuxRecorder recorder;
  RunSessionLike(*processor, file, recorder, {}, 60 * 2030);
  ASSERT_EQ(recorder.streams.size(), 2u);
  const StreamRecord& first = recorder.streams[0];
  const StreamRecord& second = recorder.streams[1];
  EXPECT_EQ(first.id.streamId, 0xE0);
  EXPECT_EQ(second.id.streamId, 0xE1);
  EXPECT_EQ(second.format, "MPEG video");
  // Every picture is parsed, those in the packets that detection needed
  // too.
  EXPECT_EQ(second.headers.size(), first.headers.size());
  EXPECT_GT(second.headers.back(), first.headers.back());
}

TEST(ProgramStreamRouting, EndingDetectionInsideAPacketLeavesNoDanglingTap) {
  // A packet longer than the first buffer: detection ends (its child is
  // released) while the processor still expects the packet's rest.
  const auto es = test_support::ReadTestData("ves_mpeg2.m2v");
  const std::vector<uint8_t> big(es.begin(), es.begin() + 60'000);
  const auto file = Ps({PesPacket(0xE0, big), PesPacket(0xE0, std::vector<uint8_t>(es.begin() + 60'000, es.begin() + 62'000))});
  auto processor = std::make_unique<PSProcessor>();
  MuxRecorder recorder;
  processor->GetStream().AddListener(&recorder);
  processor->Process(0, file.data(), 30'000, false);
  ASSERT_EQ(processor->GetPending(), 0u);
  const uint32_t processed = processor->GetProcessed();
  processor->GetStream().ResetDetection();
  // The rest goes on without a rewind; the released child is not called.
  processor->ProcessLast(processed, file.data() + processed, static_cast<uint32_t>(file.size() - processed));
  ASSERT_EQ(recorder.packets.size(), 2u);
  EXPECT_EQ(recorder.packets[1].offset, static_cast<int64_t>(file.size() - 9 - 2000));
}

}  // namespace
