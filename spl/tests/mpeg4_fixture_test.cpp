// The MPEG-4 Part 2 fixtures of testdata/ against FFmpeg's view of them:
// VOP types (frames), VOP times (packet timestamps, which only come out
// right when vop_time_increment has the layer's width), the layer FFmpeg
// wrote, the same VOPs inside AVI chunks, and the probe.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/tests/mpeg4_run.h"
#include "spl/tests/ves_run.h"
#include "spl/tests/oracle_csv.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace SPL_MPEG4;
using namespace spl_test;

struct Fixture {
  const char* file;
  int32_t interlaced, quarterSample, dataPartitioned, quantType;
};

const Fixture kFixtures[] = {{"es_mpeg4.m4v", 0, 0, 0, 0},
                             {"es_mpeg4_qpel_gmc.m4v", 0, 1, 0, 0},
                             {"es_mpeg4_interlaced.m4v", 1, 0, 0, 0},
                             {"es_mpeg4_dp.m4v", 0, 0, 1, 0},
                             {"es_mpeg4_mpeg_quant.m4v", 0, 0, 0, 1}};

std::string FixtureName(const testing::TestParamInfo<Fixture>& info) {
  std::string name;
  for (const char* p = info.param.file; *p && *p != '.'; ++p)
    if (*p != '_') name += (name.empty() || p[-1] == '_') ? static_cast<char>(std::toupper(*p)) : *p;
  return name;
}

std::string TypeLetter(uint8_t vopCodingType) { return std::string(1, "IPBS"[vopCodingType & 3]); }

// VOP types in coding order, from FFmpeg's frames (listed in output order
// with their coding number).
std::vector<std::string> CodedTypes(const std::string& file) {
  const auto frames = test_support::ReadCsv(file + ".frames.csv");
  const auto coded = Column(frames, "coded_picture_number");
  const auto types = Column(frames, "pict_type");
  std::vector<std::string> byNumber(coded.size());
  for (size_t row = 0; row < coded.size(); ++row) {
    const size_t n = std::stoul(coded[row]);
    if (n < byNumber.size()) byNumber[n] = types[row];
  }
  return byNumber;
}

class Mpeg4Fixture : public testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    bytes_ = test_support::ReadTestData(GetParam().file);
    ASSERT_FALSE(bytes_.empty());
    heard_ = RunMpeg4(bytes_);
    vops_ = heard_.All<MPEG4HdrVidObjPlane>();
  }
  std::vector<uint8_t> bytes_;
  Mpeg4Recorder heard_;
  std::vector<MPEG4HdrVidObjPlane> vops_;
};

TEST_P(Mpeg4Fixture, VopTypesMatchFFmpegsFrames) {
  std::vector<std::string> types;
  for (const auto& vop : vops_) types.push_back(TypeLetter(vop.vop_coding_type));
  EXPECT_EQ(types, CodedTypes(GetParam().file));
}

// FFmpeg's presentation time of each packet (1/1200000 s here), against the
// time each VOP codes: seconds from the GOV time code and modulo_time_base
// (a B-VOP counts from the reference before the last one), and
// vop_time_increment in units of 1/vop_time_increment_resolution.
TEST_P(Mpeg4Fixture, VopTimesMatchFFmpegsPacketTimes) {
  const auto packets = test_support::ReadCsv(std::string(GetParam().file) + ".packets.csv");
  const auto pts = Column(packets, "pts");
  const auto pos = Column(packets, "pos");
  std::vector<std::string> times;
  int64_t base = 0, lastBase = 0;
  uint16_t resolution = 0;
  size_t packet = 0;
  for (const auto& e : heard_.events) {
    if (const auto* vol = std::get_if<MPEG4HdrVidObjLayer>(&e.header)) resolution = vol->vop_time_increment_resolution;
    if (const auto* gov = std::get_if<MPEG4HdrGOV>(&e.header))
      base = lastBase = gov->time_code_hours * 3600 + gov->time_code_minutes * 60 + gov->time_code_seconds;
    const auto* vop = std::get_if<MPEG4HdrVidObjPlane>(&e.header);
    if (!vop) continue;
    int64_t seconds;
    if (vop->vop_coding_type == Vop_B) {
      seconds = lastBase + vop->modulo_time_base;
    } else {
      lastBase = base;
      base += vop->modulo_time_base;
      seconds = base;
    }
    ASSERT_NE(resolution, 0);
    times.push_back(std::to_string((seconds * resolution + vop->vop_time_increment) * 1'200'000 / resolution));
    // The VOP lies in the packet FFmpeg gives this time.
    while (packet + 1 < pos.size() && std::stoll(pos[packet + 1]) <= e.offset) ++packet;
    ASSERT_LT(packet, pts.size());
    EXPECT_EQ(times.back(), pts[packet]) << "VOP at " << e.offset;
  }
  EXPECT_EQ(times.size(), pts.size());
}

TEST_P(Mpeg4Fixture, LayersAreFFmpegsAdvancedSimpleLayers) {
  const auto layers = heard_.All<MPEG4HdrVidObjLayer>();
  ASSERT_FALSE(layers.empty());
  const auto streams = test_support::ReadCsv(std::string(GetParam().file) + ".streams.csv");
  for (const auto& vol : layers) {
    EXPECT_EQ(vol.video_object_type_indication, 17);
    EXPECT_EQ(vol.video_object_layer_verid, 5);
    EXPECT_EQ(std::to_string(vol.video_object_layer_width), Column(streams, "width").at(0));
    EXPECT_EQ(std::to_string(vol.video_object_layer_height), Column(streams, "height").at(0));
    EXPECT_EQ(vol.vop_time_increment_resolution, 25);
    EXPECT_EQ(vol.time_inc_bits, 5);
    EXPECT_EQ(vol.interlaced, GetParam().interlaced);
    EXPECT_EQ(vol.quarter_sample, GetParam().quarterSample);
    EXPECT_EQ(vol.data_partitioned, GetParam().dataPartitioned);
    EXPECT_EQ(vol.quant_type, GetParam().quantType);
    EXPECT_EQ(vol.load_intra_quant_mat, GetParam().quantType);
    EXPECT_EQ(vol.load_nonintra_quant_mat, GetParam().quantType);
  }
  // FFmpeg repeats the sequence, visual object, layer and GOV before every I-VOP.
  const size_t intra = std::count_if(vops_.begin(), vops_.end(), [](const auto& v) { return v.vop_coding_type == Vop_I; });
  EXPECT_EQ(layers.size(), intra);
  EXPECT_EQ(heard_.All<MPEG4HdrGOV>().size(), intra);
  EXPECT_EQ(heard_.All<MPEG4HdrVisObjStart>().size(), intra);
  EXPECT_EQ(heard_.All<MPEG4HdrVisObjSeqStart>().size(), intra);
}

// The same headers, at the same offsets, whichever way the bytes arrive.
TEST_P(Mpeg4Fixture, EveryReadingPathAnnouncesTheSameHeaders) {
  const uint64_t seed = test_support::Seed();
  std::mt19937 rng(static_cast<uint32_t>(seed));
  auto random = [&rng](uint32_t max) { return [&rng, max] { return 1 + rng() % max; }; };
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  const auto expected = Describe(heard_);
  EXPECT_EQ(Describe(RunMpeg4(bytes_, {.nextChunk = random(4000)})), expected);
  EXPECT_EQ(Describe(RunMpeg4(bytes_, {.bufferCapacity = 30000, .nextChunk = random(3000)})), expected);
  EXPECT_EQ(Describe(RunInPieces<Mpeg4InPlace, Mpeg4Recorder>(bytes_, Sizes({184}))), expected);
  EXPECT_EQ(Describe(RunInPieces<Mpeg4InPlace, Mpeg4Recorder>(bytes_, random(300))), expected);
}

TEST_P(Mpeg4Fixture, ProbeKeepsTheFirstLayerAsConfiguration) {
  MPEG4StreamDescriptor probe;
  ASSERT_TRUE(probe.Detect(bytes_.data(), static_cast<uint32_t>(bytes_.size())));
  EXPECT_TRUE(probe.IsDetected());
  const auto offsets = heard_.Offsets<MPEG4HdrVidObjLayer>();
  const auto govs = heard_.Offsets<MPEG4HdrGOV>();
  ASSERT_FALSE(offsets.empty());
  ASSERT_FALSE(govs.empty());
  EXPECT_EQ(probe.GetResumePos(), bytes_.data() + offsets[0]);
  // The layer's unit, up to the GOV header after it.
  ASSERT_EQ(probe.GetConfigSize(), uint32_t(govs[0] - offsets[0]));
  EXPECT_TRUE(std::equal(bytes_.begin() + offsets[0], bytes_.begin() + govs[0], probe.GetConfigData()));
  EXPECT_EQ(probe.GetVidObjLayer().video_object_layer_verid, 5);
  const MPEG4StreamDescriptor copy(probe);
  EXPECT_TRUE(copy.IsDetected());
  EXPECT_EQ(copy.GetConfigSize(), probe.GetConfigSize());
  EXPECT_EQ(copy.GetVidObjLayer().vop_time_increment_resolution, 25);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mpeg4Fixture, testing::ValuesIn(kFixtures), FixtureName);

// An AVI file carries one VOP (with the headers before it) per video chunk,
// as a container hands payload to the in-place processor.
TEST(Mpeg4Avi, ChunksOfAnAviFileGiveFFmpegsVopTypes) {
  const auto bytes = test_support::ReadTestData("avi_mpeg4.avi");
  const auto packets = test_support::ReadCsv("avi_mpeg4.avi.packets.csv");
  const auto stream = Column(packets, "stream_index");
  const auto pos = Column(packets, "pos");
  const auto size = Column(packets, "size");
  auto processor = std::make_unique<Mpeg4InPlace>();
  Mpeg4Recorder heard;
  processor->GetStream().AddListener(&heard);
  std::vector<int64_t> chunkStarts;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != "0") continue;
    const int64_t at = std::stoll(pos[i]);
    const uint32_t n = static_cast<uint32_t>(std::stoul(size[i]));
    ASSERT_LE(size_t(at) + n, bytes.size());
    chunkStarts.push_back(at);
    processor->Process(at, bytes.data() + at, n, false);
  }
  processor->Flush();
  std::vector<std::string> types;
  for (const auto& vop : heard.All<MPEG4HdrVidObjPlane>()) types.push_back(TypeLetter(vop.vop_coding_type));
  EXPECT_EQ(types, CodedTypes("avi_mpeg4.avi"));
  // Each VOP is at its true file offset, in the chunk FFmpeg read it from.
  const auto offsets = heard.Offsets<MPEG4HdrVidObjPlane>();
  ASSERT_EQ(offsets.size(), chunkStarts.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_GE(offsets[i], chunkStarts[i]);
    EXPECT_EQ(bytes[size_t(offsets[i]) + 3], 0xB6);
  }
}

}  // namespace
