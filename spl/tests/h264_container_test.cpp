// H.264 carried in packets of a container, as transport packets carry it:
// the slices announced, their first_mb_in_slice and every other field must
// be those of the bare stream, at their true file offsets, however packet
// and read boundaries cut the headers; and FFmpeg's transport stream gives
// the slices of the bare stream it was made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/base_notify.h"
#include "spl/base_stream_template.h"
#include "spl/tests/h264_run.h"
#include "spl/tests/test_container.h"
#include "spl/tests/ts_recorder.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;

using H264InPackets = SPL::BaseStreamTemplate<H264InPlace, PacketStream>;

class PacketProcessor : public SPL::ParserProcessor<PacketParser, PacketConsumer, H264InPackets> {};

struct PacketCase {
  const char* fixture;
  uint32_t payloadSize;
  uint32_t maxRead;  // reads of 1..maxRead bytes
};

class H264InContainer : public testing::TestWithParam<PacketCase> {};

TEST_P(H264InContainer, AnnouncesTheBareStreamsUnitsAtTheirFileOffsets) {
  const auto es = test_support::ReadTestData(GetParam().fixture);
  ASSERT_FALSE(es.empty());
  const uint32_t payload = GetParam().payloadSize;
  auto expected = RunH264(es);
  for (auto& e : expected) e.offset = PacketizedOffset(e.offset, payload);

  auto processor = std::make_unique<PacketProcessor>();
  H264Recorder recorder;
  processor->GetStream().GetProcessor().GetStream().AddListener(&recorder);
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  const uint32_t maxRead = GetParam().maxRead;
  const auto file = Packetize(es, payload);
  Feed(*processor, file.data(), file.size(), {.nextChunk = [&rng, maxRead] { return 1 + rng() % maxRead; }});
  EXPECT_EQ(Describe(recorder.events), Describe(expected)) << "seed " << test_support::Seed();
}

INSTANTIATE_TEST_SUITE_P(Cases, H264InContainer,
                         testing::Values(PacketCase{"es_h264_slices8.264", 184, 1000},
                                         PacketCase{"es_h264_slices8.264", 184, 1'048'575},
                                         PacketCase{"es_h264_hrd.264", 184, 5000},
                                         PacketCase{"es_h264_444.264", 7, 300}),
                         [](const auto& info) {
                           return FixtureTestName(info.param.fixture) + "Payload" +
                                  std::to_string(info.param.payloadSize) + "Reads" + std::to_string(info.param.maxRead);
                         });

// Records the H.264 streams a transport stream's PID streams announce.
class H264OfTransportStream : public SPL::BaseNotify {
 public:
  void Notify(SPL::StreamStateHelper* source) override {
    SPL_PS::PSProgramStream* ps = FollowToFinalStream(source, this);
    if (!ps) return;
    if (auto* h264 = dynamic_cast<SPL_H264::H264Stream*>(ps->GetNewStream()->GetInnerStream())) {
      h264->AddListener(&recorder);
      ++streams;
    }
  }
  H264Recorder recorder;
  int streams = 0;
};

std::vector<Fields> SlicesOf(const std::vector<H264Event>& events) {
  std::vector<Fields> slices;
  for (const H264Event& e : events)
    if (e.state == SPL_H264::Slice) slices.push_back(SyntaxFields(e));
  return slices;
}

std::vector<uint32_t> FirstMbsOf(const std::vector<H264Event>& events) {
  std::vector<uint32_t> firstMbs;
  for (const H264Event& e : events)
    if (e.state == SPL_H264::Slice) firstMbs.push_back(std::get<SPL_H264::H264HdrSlice>(e.header).first_mb_in_slice);
  return firstMbs;
}

// es_h264_hrd.264 holds the same bytes as the video PID of
// ts_h264_slices_hrd.ts: four slices per picture, each with the same header
// whether the library reads the bare stream or the PES payloads of the
// transport stream, pre-scanned and parsed as the analysis session does.
TEST(H264InTransportStream, GivesTheSlicesOfTheBareStream) {
  const auto es = test_support::ReadTestData("es_h264_hrd.264");
  const auto ts = test_support::ReadTestData("ts_h264_slices_hrd.ts");
  const auto bare = RunH264(es);

  auto processor = std::make_unique<TSProcessor>();
  H264OfTransportStream listener;
  processor->GetStream().AddListener(&listener);
  Feed(*processor, ts.data(), ts.size());
  processor->GetStream().ResetDetection();
  processor->Reset();
  listener.recorder.events.clear();
  Feed(*processor, ts.data(), ts.size());
  ASSERT_EQ(listener.streams, 1);

  const auto firstMbs = FirstMbsOf(listener.recorder.events);
  // Four slices to each picture FFmpeg decodes.
  const size_t pictures = test_support::ReadCsv("ts_h264_slices_hrd.ts.frames.csv").size() - 1;
  ASSERT_EQ(firstMbs.size(), 4 * pictures);
  EXPECT_EQ(static_cast<size_t>(std::count(firstMbs.begin(), firstMbs.end(), 0u)), pictures);
  EXPECT_EQ(firstMbs, FirstMbsOf(bare));
  EXPECT_EQ(SlicesOf(listener.recorder.events), SlicesOf(bare));
}

}  // namespace
