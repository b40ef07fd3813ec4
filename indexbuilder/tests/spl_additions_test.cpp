// What the indexer added to the parsing library: the video probe's form
// with a mode flag, and starting the H.264 consumer from a probe's
// parameter sets.

#include <gtest/gtest.h>

#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/parser_processor.h"
#include "spl/ves/ves_stream_detector.h"
#include "tests/support/test_data.h"

namespace {

TEST(VesProbeModeFlag, ChangesNothing) {
  for (const char* name : {"ves_mpeg2.m2v", "ves_mpeg1.m1v", "es_h264.264", "a_mp2.mp2"}) {
    const std::vector<uint8_t> data = test_support::ReadTestData(name);
    for (uint32_t size : {0u, 100u, 5000u, static_cast<uint32_t>(data.size())}) {
      SPL_VES::VESStreamDetector plain, flagged, lenient;
      const bool expected = plain.Detect(data.data(), size);
      EXPECT_EQ(flagged.Detect(data.data(), size, true), expected) << name << " " << size;
      EXPECT_EQ(lenient.Detect(data.data(), size, false), expected) << name << " " << size;
    }
  }
}

// Slices announced by the stream, counted by a listener.
struct SliceCounter : SPL::BaseNotify {
  void Notify(SPL::StreamStateHelper* source) override { slices += source->GetState() == SPL_H264::Slice; }
  int slices = 0;
};

TEST(H264ConsumerPriming, SlicesAfterTheParameterSetsParseInContext) {
  using Processor = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;
  const std::vector<uint8_t> data = test_support::ReadTestData("es_h264.264");
  SPL_H264::H264StreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(data.data(), static_cast<uint32_t>(data.size())));
  // Start parsing after the first slice's start: its parameter sets lie behind.
  const uint32_t from = 64;
  auto run = [&](bool primed) {
    Processor processor;
    SliceCounter counter;
    processor.GetStream().AddListener(&counter);
    if (primed) processor.GetConsumer().PrimeParameterSets(probe.GetParameterSets());
    processor.ProcessLast(from, data.data() + from, static_cast<uint32_t>(data.size() - from));
    return counter.slices;
  };
  // Unprimed, the slices before the stream repeats its parameter sets are lost.
  EXPECT_GT(run(true), run(false));
  EXPECT_EQ(run(true), 50);
}

}  // namespace
