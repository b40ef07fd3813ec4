// Damaged packets of data-partitioned streams: a packet number that goes
// back, a reversible-VLC run past the last coefficient, a DC marker missing
// at the last macroblock. The picture stops with an error and is skipped
// with the pictures that depend on it, or delivered marked damaged when
// asked to; the clean stream after it decodes bit for bit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mpeg4dec/engine/decoding_driver.h"
#include "mpeg4dec/engine/tests/reference_decoding.h"
#include "mpeg4dec/engine/tests/rvlc_stream.h"
#include "tests/support/test_data.h"

namespace mpeg4dec_test {
namespace {

using namespace mpeg4dec;

struct PacketDamage {
  const char* name;
  void (*apply)(RvlcStreamPlan&);
};

const PacketDamage kPacketDamage[] = {
    {"PacketNumberGoesBack", [](RvlcStreamPlan& p) { p.packetNumberBack = 3; }},
    {"RunPastTheLastCoefficient", [](RvlcStreamPlan& p) { p.runPast63 = true; }},
    {"DcMarkerMissingAtTheLastMacroblock", [](RvlcStreamPlan& p) { p.dropLastDcMarker = true; }},
};

// The damaged variant of the committed fixture, then the fixture itself.
std::vector<uint8_t> DamagedThenClean(const PacketDamage& damage) {
  RvlcStreamPlan plan;  // the plan of m4d_rvlc.m4v
  damage.apply(plan);
  std::vector<uint8_t> stream = MakeRvlcStream(plan);
  const std::vector<uint8_t> clean = test_support::ReadTestData("m4d_rvlc.m4v");
  EXPECT_EQ(MakeRvlcStream(RvlcStreamPlan{}), clean);
  stream.insert(stream.end(), clean.begin(), clean.end());
  return stream;
}

class DamagedPacket : public testing::TestWithParam<PacketDamage> {};

TEST_P(DamagedPacket, SkipsItsPicturesAndTheCleanStreamDecodesBitExactly) {
  ExpectFrameMd5s(DecodeWithEngine(DamagedThenClean(GetParam()), 1),
                  test_support::TestDataPath("m4d_rvlc.m4v.framemd5"));
}

TEST_P(DamagedPacket, DecodeAnywayDeliversTheDamagedPictureAndTheNextOnesDecode) {
  const std::vector<uint8_t> stream = DamagedThenClean(GetParam());
  Mpeg4DecoderCore core;
  core.SetIdctPrecision(1);
  core.options.errorMode = 1;
  struct Recorder : OutputHook {
    void Deliver(const FrameStore& store) override { damaged.push_back(store.picture.damaged); }
    std::vector<bool> damaged;
  } recorder;
  core.SetOutputHook(&recorder);
  int32_t pending = 0;
  DecodeResult r{};
  core.DecodeData(stream.data(), static_cast<int32_t>(stream.size()), SampleTimeInfo{}, pending, r);
  for (int i = 0; i < 4; ++i) core.DecodeData(nullptr, 0, SampleTimeInfo{}, pending, r);
  core.SetOutputHook(nullptr);
  // The damaged intra picture comes out marked (the pictures predicted from
  // it wait for the next intra picture), then the clean four.
  ASSERT_EQ(recorder.damaged.size(), 5u);
  EXPECT_TRUE(recorder.damaged[0]);
  for (size_t i = 1; i < 5; ++i) EXPECT_FALSE(recorder.damaged[i]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(Partitioned, DamagedPacket, testing::ValuesIn(kPacketDamage),
                         [](const testing::TestParamInfo<PacketDamage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg4dec_test
