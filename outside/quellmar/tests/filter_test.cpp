#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "moduleconfig/param.h"
#include "outside/quellmar/tests/quellmar_graph.h"
#include "outside/quellmar/tests/video_md5.h"
#include "platform/dshow/errors.h"
#include "tests/support/test_data.h"

namespace quellmar::testing {
namespace {

using namespace test_support;

int32_t ContainerCodeOf(CQuellmarFilter* filter) {
  ComPtr<IModuleConfig> config;
  filter->NonDelegatingQueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress());
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(config->GetValue(&kParamContainer, &v), S_OK);
  return v.intVal;
}

struct AcceptCase {
  const char* fixture;
  HRESULT connect;
  int32_t code;
  std::vector<std::u16string> pins;
};

class AcceptanceTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptanceTest, ConnectsWithItsPinsOrRefusesLeavingNoPins) {
  const AcceptCase& c = GetParam();
  QuellmarGraph graph;
  EXPECT_EQ(graph.Connect(TestDataPath(c.fixture)), c.connect);
  std::vector<std::u16string> names;
  for (size_t i = 0; i < graph.OutputCount(); ++i) {
    names.push_back(graph.Output(i)->Name());
    CMediaType mt;
    ASSERT_EQ(graph.Output(i)->GetMediaType(0, &mt), S_OK);
    EXPECT_EQ(mt.majortype, names.back().starts_with(u"Video") ? MEDIATYPE_Video : MEDIATYPE_Audio);
    EXPECT_GT(mt.cbFormat, 0u);
  }
  EXPECT_EQ(names, c.pins);
  EXPECT_EQ(ContainerCodeOf(graph.Filter()), c.code);
  EXPECT_EQ(graph.Filter()->GetPin(0)->IsConnected(), c.connect == S_OK);
}

const std::vector<std::u16string> kVideoAudio = {u"Video", u"Audio"};
const std::vector<std::u16string> kVideo = {u"Video"};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AcceptanceTest,
    ::testing::Values(AcceptCase{"ts_mpeg2_mp2.ts", S_OK, 3, kVideoAudio},
                      AcceptCase{"ts_h264_aac.ts", S_OK, 3, kVideoAudio},
                      AcceptCase{"m2ts_h264_ac3.m2ts", S_OK, 3, kVideoAudio},
                      AcceptCase{"ts_two_programs.ts", S_OK, 3, {u"Video", u"Video 2", u"Audio", u"Audio 2"}},
                      AcceptCase{"ps_mp2.vob", S_OK, 2, kVideoAudio},
                      AcceptCase{"ps_ac3_lpcm.vob", S_OK, 2, {u"Video", u"Audio", u"Audio 2"}},
                      AcceptCase{"sys_mpeg1.mpg", S_OK, 1, kVideoAudio},
                      AcceptCase{"ves_mpeg2.m2v", S_OK, 4, kVideo}, AcceptCase{"ves_mpeg1.m1v", S_OK, 4, kVideo},
                      AcceptCase{"es_h264.264", S_OK, 8, kVideo}, AcceptCase{"es_mpeg4.m4v", S_OK, 9, kVideo},
                      AcceptCase{"es_h263.263", S_OK, 11, kVideo},
                      AcceptCase{"refuse.mp4", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"refuse.avi", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"refuse.mkv", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"refuse.asf", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"refuse.ogg", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"refuse_empty.bin", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"refuse_random.bin", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"a_ac3.ac3", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"a_mp2.mp2", VFW_E_TYPE_NOT_ACCEPTED, 0, {}},
                      AcceptCase{"mp4_h264_aac.mp4", VFW_E_TYPE_NOT_ACCEPTED, 0, {}}),
    [](const auto& info) { return FixtureTestName(info.param.fixture); });

class FilterDeliveryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FilterDeliveryTest, VideoPinDeliversTheCopiedStreamThenEndOfStream) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath(GetParam())), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  dshow_test::CaptureSink* video = graph.Sink(0);
  ASSERT_NE(video, nullptr);
  const auto samples = video->Samples();
  EXPECT_EQ(Md5Hex(samples, [](const auto& s) -> const auto& { return s.bytes; }), OracleVideoMd5(GetParam()));
  ASSERT_FALSE(samples.empty());
  EXPECT_TRUE(samples.front().sync);
  const auto events = video->Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "NewSegment");
  EXPECT_EQ(events.back(), "EndOfStream");
  EXPECT_EQ(graph.Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FilterDeliveryTest,
                         ::testing::Values("ts_mpeg2_mp2.ts", "ts_h264_aac.ts", "m2ts_h264_ac3.m2ts", "ps_mp2.vob",
                                           "ps_ac3_lpcm.vob", "sys_mpeg1.mpg", "ves_mpeg2.m2v", "es_h264.264",
                                           "es_mpeg4.m4v"),
                         [](const auto& info) { return FixtureTestName(info.param); });

TEST(FilterTimeTest, WithoutAnIndexTheFirstVideoPictureStartsAtZero) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  const auto samples = graph.Sink(0)->Samples();
  ASSERT_GE(samples.size(), 3u);
  EXPECT_EQ(samples[0].timeResult, S_OK);
  EXPECT_EQ(samples[0].start, 0);
  // MPEG-2 with two B pictures: the second coded picture (a P) is shown three
  // periods after the first.
  EXPECT_EQ(samples[1].start, 3 * 400000);
}

TEST(FilterStopTest, StopWithEveryBufferHeldReturnsAtOnce) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  graph.AttachSinks();
  for (size_t i = 0; i < graph.OutputCount(); ++i) graph.Sink(i)->CloseGate();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.Sink(0)->WaitForGatedReceive(5000));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(graph.Stop(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST(FilterValueTest, StoresTheValueItIsGiven) {
  QuellmarGraph graph;
  ComPtr<IQuellmarValue> value;
  ASSERT_EQ(graph.Filter()->NonDelegatingQueryInterface(IQuellmarValue::iid, value.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(value->SetValue(3), S_OK);
  int32_t back = 0;
  EXPECT_EQ(value->GetValue(&back), S_OK);
  EXPECT_EQ(back, 3);
  EXPECT_EQ(value->GetValue(nullptr), E_POINTER);
}

}  // namespace
}  // namespace quellmar::testing
