// Elementary-stream payload carried in packets of a container: the packet
// stream feeds an embedded in-place processor, which must announce exactly
// the headers of the bare stream, at their true file offsets, wherever the
// packet and read boundaries cut them.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "spl/base_stream_template.h"
#include "spl/tests/test_container.h"
#include "spl/tests/ves_builder.h"
#include "spl/tests/ves_run.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace spl_test;

using VesInPackets = SPL::BaseStreamTemplate<VesInPlace, PacketStream>;

// The container's processor; its stream is the packet stream itself.
class PacketProcessor : public SPL::ParserProcessor<PacketParser, PacketConsumer, VesInPackets> {};

std::vector<VesEvent> RunPacketized(const std::vector<uint8_t>& file, const FeedOptions& options) {
  auto processor = std::make_unique<PacketProcessor>();
  VesRecorder recorder;
  processor->GetStream().GetProcessor().GetStream().AddListener(&recorder);
  Feed(*processor, file.data(), file.size(), options);
  return recorder.events;
}

struct PacketCase {
  uint32_t payloadSize;
  uint32_t maxRead;  // reads of 1..maxRead bytes
};

class VesInContainer : public testing::TestWithParam<PacketCase> {};

TEST_P(VesInContainer, AnnouncesTheBareStreamsHeadersAtTheirFileOffsets) {
  const auto es = test_support::ReadTestData("ves_mpeg2_matrices.m2v");
  ASSERT_FALSE(es.empty());
  const uint32_t payload = GetParam().payloadSize;
  auto expected = RunVes(es);
  for (auto& e : expected) e.offset = PacketizedOffset(e.offset, payload);
  std::mt19937 rng(static_cast<uint32_t>(test_support::Seed()));
  const uint32_t maxRead = GetParam().maxRead;
  const auto events =
      RunPacketized(Packetize(es, payload), {.nextChunk = [&rng, maxRead] { return 1 + rng() % maxRead; }});
  EXPECT_EQ(Describe(events), Describe(expected)) << "seed " << test_support::Seed();
}

INSTANTIATE_TEST_SUITE_P(Cases, VesInContainer,
                         testing::Values(PacketCase{3, 50}, PacketCase{184, 1000}, PacketCase{184, 1'048'575},
                                         PacketCase{2000, 700}, PacketCase{65535, 100'000}),
                         [](const auto& info) {
                           return "Payload" + std::to_string(info.param.payloadSize) + "Reads" +
                                  std::to_string(info.param.maxRead);
                         });

TEST(BaseStreamTemplate, InnerStreamTakesTheContainerStreamsId) {
  const SPL::StreamID id(1, 0xE0, 0, 0x100, true);
  VesInPackets stream(id);
  EXPECT_EQ(stream.GetInnerStream()->GetStreamID(), id);
  EXPECT_EQ(stream.GetInnerStream(), &stream.GetProcessor().GetStream());
  EXPECT_EQ(stream.GetProcessor().GetCapacity(), VesInPlace::kDefaultCapacity);
  VesInPackets small(id, nullptr, 0, 1u << 20);
  EXPECT_EQ(small.GetProcessor().GetCapacity(), 1u << 20);
}

// A stream whose packets begin with four bytes that are not codec data:
// the skip drops them even when a read cuts a packet's first payload bytes.
class SkippingPackets : public VesInPackets {
 public:
  SkippingPackets() : VesInPackets(SPL::StreamID(), nullptr, 4) {}
};
class SkippingProcessor : public SPL::ParserProcessor<PacketParser, PacketConsumer, SkippingPackets> {};

TEST(BaseStreamTemplate, PayloadSkipDropsTheFirstBytesOfEveryPacket) {
  const auto es = Concat({SeqHdrBytes(), SeqExtBytes(), GopBytes(), PictureBytes(), PictureCodingExtBytes(),
                          SliceBytes(1), PictureBytes({.type = 2}), SequenceEndBytes()});
  // Packets of 10 payload bytes: 4 that look like a sequence header start,
  // then 6 of the stream.
  std::vector<uint8_t> file;
  for (size_t at = 0; at < es.size(); at += 6) {
    const size_t n = std::min<size_t>(6, es.size() - at);
    file.insert(file.end(), {'P', 'K', 0, static_cast<uint8_t>(n + 4), 0x00, 0x00, 0x01, 0xB3});
    file.insert(file.end(), es.begin() + static_cast<std::ptrdiff_t>(at), es.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  auto expected = RunVes(es);
  for (auto& e : expected) e.offset = e.offset / 6 * 14 + 8 + e.offset % 6;
  for (uint32_t read : {1u, 5u, 7u, 100u}) {
    auto processor = std::make_unique<SkippingProcessor>();
    VesRecorder recorder;
    processor->GetStream().GetProcessor().GetStream().AddListener(&recorder);
    Feed(*processor, file.data(), file.size(), {.nextChunk = [read] { return read; }});
    EXPECT_EQ(Describe(recorder.events), Describe(expected)) << "reads of " << read;
  }
}

}  // namespace
