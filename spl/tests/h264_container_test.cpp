// H.264 carried in packets of a container, as transport packets carry it:
// the slices announced, their first_mb_in_slice and every other field must
// be those of the bare stream, at their true file offsets, however packet
// and read boundaries cut the headers.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/base_stream_template.h"
#include "spl/tests/h264_run.h"
#include "spl/tests/test_container.h"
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

}  // namespace
