/*
 * Connects the filter to stream fixtures in a test graph and checks its pins, container code,
 * delivered bytes, picture times and stopping against stored tables and computed values. Tests
 * that play a file to its end share one path: Connect, AttachSinks, Run, WaitForEndOfStream, then
 * the samples of Sink(0), the first output, which carries video. Those samples come in coded
 * order, so the time checks map them to display order through a table of coded numbers or sort
 * them by start time. The tests of stamps near the origin write their own program stream first,
 * cut from an elementary stream and given chosen time stamps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "moduleconfig/param.h"
#include "outside/quellmar/tests/quellmar_graph.h"
#include "outside/quellmar/tests/video_md5.h"
#include "platform/dshow/errors.h"
#include "spl/tests/mux_builder.h"
#include "tests/support/bit_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace quellmar::testing {
namespace {

using namespace test_support;

// Reads the container code through the filter's configuration interface, as a client of the filter
// would. The interface reference is local, so it is released on return, before the caller's graph
// goes.
int32_t ContainerCodeOf(CQuellmarFilter* filter) {
  ComPtr<IModuleConfig> config;
  filter->NonDelegatingQueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress());
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(config->GetValue(&kParamContainer, &v), S_OK);
  return v.intVal;
}

// A refused file must leave nothing behind: code 0 and an empty pin list. For an accepted one,
// pins holds the output names in the order of the output indexes.
struct AcceptCase {
  const char* fixture;
  HRESULT connect;
  int32_t code;
  std::vector<std::u16string> pins;
};

class AcceptanceTest : public ::testing::TestWithParam<AcceptCase> {};

// The loop over the outputs also runs after a refusal, where it has to find none: names stays
// empty and equals the empty pins of the case.
TEST_P(AcceptanceTest, ConnectsWithItsPinsOrRefusesLeavingNoPins) {
  const AcceptCase& c = GetParam();
  QuellmarGraph graph;
  EXPECT_EQ(graph.Connect(TestDataPath(c.fixture)), c.connect);
  std::vector<std::u16string> names;
  for (size_t i = 0; i < graph.OutputCount(); ++i) {
    names.push_back(graph.Output(i)->Name());
    CMediaType mt;
    ASSERT_EQ(graph.Output(i)->GetMediaType(0, &mt), S_OK);
    // The prefix decides, so "Video 2" counts as video as well as "Video"; a pin of any other name
    // has to offer audio.
    EXPECT_EQ(mt.majortype, names.back().starts_with(u"Video") ? MEDIATYPE_Video : MEDIATYPE_Audio);
    EXPECT_GT(mt.cbFormat, 0u);
  }
  EXPECT_EQ(names, c.pins);
  EXPECT_EQ(ContainerCodeOf(graph.Filter()), c.code);
  // Pin 0 exists after a refusal too, and must then be left unconnected.
  EXPECT_EQ(graph.Filter()->GetPin(0)->IsConnected(), c.connect == S_OK);
}

const std::vector<std::u16string> kVideoAudio = {u"Video", u"Audio"};
const std::vector<std::u16string> kVideo = {u"Video"};

// In these cases the code follows the container, not the codecs inside: both an MPEG-2 and an
// H.264 transport stream give 3. Bare video streams are told apart by codec, though MPEG-1 and
// MPEG-2 share 4. Bare audio streams are refused like foreign containers and empty or random
// files.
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
  // Sinks go on before Run, so they see the stream from its first event and sample.
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  dshow_test::CaptureSink* video = graph.Sink(0);
  ASSERT_NE(video, nullptr);
  const auto samples = video->Samples();
  // The hash is fed the bytes of the samples alone; times and sync flags have no part in it and
  // are checked apart.
  EXPECT_EQ(Md5Hex(samples, [](const auto& s) -> const auto& { return s.bytes; }), OracleVideoMd5(GetParam()));
  // Stops the test here, since front() of an empty list is undefined.
  ASSERT_FALSE(samples.empty());
  EXPECT_TRUE(samples.front().sync);
  const auto events = video->Events();
  ASSERT_FALSE(events.empty());
  // The segment must be announced ahead of anything else and the end must come last; what lies
  // between is not checked here.
  EXPECT_EQ(events.front(), "NewSegment");
  EXPECT_EQ(events.back(), "EndOfStream");
  EXPECT_EQ(graph.Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FilterDeliveryTest,
                         ::testing::Values("ts_mpeg2_mp2.ts", "ts_h264_aac.ts", "m2ts_h264_ac3.m2ts", "ps_mp2.vob",
                                           "ps_ac3_lpcm.vob", "sys_mpeg1.mpg", "ves_mpeg2.m2v", "es_h264.264",
                                           "es_mpeg4.m4v"),
                         [](const auto& info) { return FixtureTestName(info.param); });

// Packets of the fixture's first video stream (by stream index).
size_t VideoPacketCount(const std::string& fixture) {
  const auto streamRows = ReadCsv(fixture + ".streams.csv");
  const auto kinds = CsvColumn(streamRows, "codec_type");
  const auto indexes = CsvColumn(streamRows, "index");
  const auto video = std::find(kinds.begin(), kinds.end(), "video");
  // A fixture without video counts as 0 packets.
  if (video == kinds.end()) return 0;
  // Both columns come from the same rows, so the position found in codec_type also picks the
  // stream's index.
  const std::string first = indexes.at(static_cast<size_t>(video - kinds.begin()));
  const auto rows = ReadCsv(fixture + ".packets.csv");
  const auto types = CsvColumn(rows, "codec_type");
  const auto streams = CsvColumn(rows, "stream_index");
  size_t count = 0;
  // The type alone is not enough: ts_two_programs.ts has two video streams, and packets of the
  // second must not count. The comparison adds 1 or 0.
  for (size_t i = 0; i < types.size(); ++i) count += types[i] == "video" && streams[i] == first;
  return count;
}

struct PieceCase {
  const char* fixture;
  size_t readSize;
};

class FilterPieceTest : public ::testing::TestWithParam<PieceCase> {};

// The source answering in pieces of any size, from one byte on, through the
// pre-scan and the delivery: the pictures and their cuts do not change.
TEST_P(FilterPieceTest, ReadsOfAnySizeDeliverTheCopiedStream) {
  const PieceCase& c = GetParam();
  QuellmarGraph graph;
  // Set before Connect, so that reads made while connecting are cut up as well as those of the
  // delivery.
  graph.Filter()->SetReadSize(c.readSize);
  ASSERT_EQ(graph.Connect(TestDataPath(c.fixture)), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  // A longer wait than for whole reads, since a read size of 1 can take one read per byte.
  ASSERT_TRUE(graph.WaitForEndOfStream(30000));
  const auto samples = graph.Sink(0)->Samples();
  EXPECT_EQ(Md5Hex(samples, [](const auto& s) -> const auto& { return s.bytes; }), OracleVideoMd5(c.fixture));
  // The count finds pictures merged or split at a piece boundary even where the joined bytes are
  // still right.
  EXPECT_EQ(samples.size(), VideoPacketCount(c.fixture));
  EXPECT_EQ(graph.Stop(), S_OK);
}

// Crosses eight fixtures with three sizes, 24 cases. Size 1 parts every multi-byte field. Size 7
// shares no factor with a 188-byte transport packet, so its boundaries move through all offsets
// within a packet.
std::vector<PieceCase> PieceCases() {
  std::vector<PieceCase> cases;
  for (const char* fixture : {"ts_h264_aac.ts", "m2ts_h264_ac3.m2ts", "ts_two_programs.ts", "ps_ac3_lpcm.vob",
                              "sys_mpeg1.mpg", "ves_mpeg2.m2v", "es_h264.264", "es_mpeg4.m4v"})
    for (size_t size : {size_t{1}, size_t{7}, size_t{4096}}) cases.push_back({fixture, size});
  return cases;
}

// Test names must be unique within a suite, and a fixture comes three times, so the read size is
// appended.
INSTANTIATE_TEST_SUITE_P(Fixtures, FilterPieceTest, ::testing::ValuesIn(PieceCases()), [](const auto& info) {
  return FixtureTestName(info.param.fixture) + "_" + std::to_string(info.param.readSize);
});

TEST(FilterTimeTest, WithoutAnIndexTheFirstVideoPictureStartsAtZero) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  const auto samples = graph.Sink(0)->Samples();
  // Samples are in coded order. For I P B B, shown as I B B P, at 400000 units (40 ms) a picture,
  // the starts are 0, 1200000, 400000, 800000.
  ASSERT_GE(samples.size(), 3u);
  EXPECT_EQ(samples[0].timeResult, S_OK);
  EXPECT_EQ(samples[0].start, 0);
  // MPEG-2 with two B pictures: the second coded picture (a P) is shown three
  // periods after the first.
  EXPECT_EQ(samples[1].start, 3 * 400000);
}

// The pictures of an MPEG-1/2 elementary stream, each with the headers
// before it.
std::vector<std::vector<uint8_t>> PictureUnits(const std::vector<uint8_t>& es) {
  // A picture ends at the first header after its slices. Joined again, the units give back the
  // input byte for byte.
  std::vector<std::vector<uint8_t>> units;
  size_t from = 0;
  bool sliced = false;
  // Written as i + 3 < size because size() - 3 would wrap around for a stream shorter than three
  // bytes.
  for (size_t i = 0; i + 3 < es.size(); ++i) {
    if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1) continue;
    const uint8_t code = es[i + 3];
    // 01 to AF are the slice start codes. Once one is seen, the current unit has its picture data
    // and may be closed.
    if (code >= 0x01 && code <= 0xAF) sliced = true;
    // Picture, sequence and group headers open a new unit, but just the first of a run does. For
    // B3 B8 00 01 00 the cut falls at the last 00: the opening three have no slice before them and
    // stay together. Other codes, such as extensions, never cut.
    if (sliced && (code == 0x00 || code == 0xB3 || code == 0xB8)) {
      units.emplace_back(es.begin() + static_cast<ptrdiff_t>(from), es.begin() + static_cast<ptrdiff_t>(i));
      from = i;
      sliced = false;
    }
  }
  // No later header closes the last picture, so the rest of the stream is its unit.
  units.emplace_back(es.begin() + static_cast<ptrdiff_t>(from), es.end());
  return units;
}

// Stamps count ticks of 90 kHz, while time is in units of 100 ns, so a tick is 111.1 units: two
// ticks before the origin are -222.
struct OriginCase {
  const char* name;
  int64_t firstPts;  // the first picture's, the origin
  int64_t laterPts;  // the third picture's (the first B, shown after it)
  REFERENCE_TIME time;
};

class StampNearOriginTest : public ::testing::TestWithParam<OriginCase> {};

// A stamp is a time either side of the origin, across the 33-bit counter's
// wrap too: one shortly before it (an encoder's cut may stamp a B picture
// a tick before the reference FFmpeg times) is no 26 hours after it.
TEST_P(StampNearOriginTest, StampIsTimedOnTheNearSideOfTheOrigin) {
  const OriginCase& c = GetParam();
  const auto units = PictureUnits(ReadTestData("ves_mpeg2.m2v"));
  ASSERT_GT(units.size(), 3u);
  std::vector<uint8_t> file;
  for (size_t i = 0; i < units.size(); ++i) {
    spl_test::PesOptions stamps;
    // WithPts is applied to the first and third units alone. The first sets the origin and the
    // third is the stamp under test; the others keep the default options.
    if (i == 0) stamps = spl_test::WithPts(c.firstPts);
    if (i == 2) stamps = spl_test::WithPts(c.laterPts);
    Append(file, spl_test::PackHeader(0));
    Append(file, spl_test::PesPacket(0xE0, units[i], stamps));
  }
  // Declared before the graph, so it is destroyed after it and outlives the filter's use of the
  // file.
  TempDir dir;
  const std::string path = dir.File("stamps.mpg");
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before Connect opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(path), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  const auto samples = graph.Sink(0)->Samples();
  ASSERT_GT(samples.size(), 2u);
  EXPECT_EQ(samples[0].start, 0);
  EXPECT_EQ(samples[2].start, c.time);
  EXPECT_EQ(graph.Stop(), S_OK);
}

// PTS values have 33 bits and start again at 0 here, after about 26.5 hours of 90 kHz ticks.
constexpr int64_t kWrap = int64_t{1} << 33;

// With stamps 1 and kWrap - 1, the plain difference is nearly a whole wrap, but the near side is
// two ticks back. From kWrap - 1800 to 1800 it is 3600 ticks forward, 40 ms or 400000 units, the
// same as in the case without a wrap.
INSTANTIATE_TEST_SUITE_P(Stamps, StampNearOriginTest,
                         ::testing::Values(OriginCase{"TwoTicksBefore", 48005, 48003, -222},
                                           OriginCase{"BeforeAcrossTheWrap", 1, kWrap - 1, -222},
                                           OriginCase{"AfterAcrossTheWrap", kWrap - 1800, 1800, 400000},
                                           OriginCase{"OnePeriodAfter", 48005, 48005 + 3600, 400000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ElementaryTimeCase {
  const char* fixture;
  // The picture period: `units` 100 ns units per `pictures` pictures.
  REFERENCE_TIME units;
  // Stays 1 where the period is a whole number of units. At 30000/1001 Hz it is 10010000000 /
  // 30000, or 333666.67 units.
  int64_t pictures = 1;
};

class ElementaryTimeTest : public ::testing::TestWithParam<ElementaryTimeCase> {};

// Elementary streams carry no time stamps: each picture is placed by the
// picture period of the stream's headers, from 0, in display order, rounded
// to 100 ns once (no period of 30000/1001 Hz is a whole number of units).
TEST_P(ElementaryTimeTest, EveryPictureIsTimedByThePeriodInDisplayOrder) {
  const ElementaryTimeCase& c = GetParam();
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath(c.fixture)), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  const auto samples = graph.Sink(0)->Samples();
  // The decoder's pictures in display order, each with its coded number.
  const auto coded = CsvColumn(ReadCsv(std::string(c.fixture) + ".frames.csv"), "coded_picture_number");
  ASSERT_EQ(samples.size(), coded.size());
  for (size_t shown = 0; shown < coded.size(); ++shown) {
    // The row is the display position and its value the coded position, which indexes the samples.
    // at() throws if the table names a picture that was not delivered.
    const auto& sample = samples.at(std::stoul(coded[shown]));
    ASSERT_EQ(sample.timeResult, S_OK) << "picture " << shown;
    // Doubling allows rounding to nearest in integers: adding pictures before dividing by 2 *
    // pictures adds one half. At 30000/1001 Hz, pictures 1, 2 and 3 start at 333667, 667333 and
    // 1001000, so the error does not build up. The duration is the period cut to 333666, which may
    // leave a gap of one unit before the next start.
    const int64_t twice = static_cast<int64_t>(shown) * c.units * 2;
    EXPECT_EQ(sample.start, (twice + c.pictures) / (2 * c.pictures)) << "picture " << shown;
    // The media type's whole period.
    EXPECT_EQ(sample.stop, sample.start + c.units / c.pictures) << "picture " << shown;
  }
  EXPECT_EQ(graph.Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ElementaryTimeTest,
                         ::testing::Values(ElementaryTimeCase{"ves_mpeg1.m1v", 400000},
                                           ElementaryTimeCase{"ves_mpeg2.m2v", 400000},
                                           ElementaryTimeCase{"ves_mpeg2_closed_gop.m2v", 400000},
                                           ElementaryTimeCase{"ves_mpeg2_interlaced.m2v", 400000},
                                           ElementaryTimeCase{"es_mpeg4.m4v", 400000},
                                           ElementaryTimeCase{"es_mpeg4_qpel_gmc.m4v", 400000},
                                           ElementaryTimeCase{"es_h264.264", 400000},
                                           ElementaryTimeCase{"es_h264_open_gop.264", 400000},
                                           ElementaryTimeCase{"es_h264_pyramid.264", 400000},
                                           ElementaryTimeCase{"es_h264_interlaced.264", 400000},
                                           ElementaryTimeCase{"es_h263.263", 10'010'000'000, 30'000},
                                           ElementaryTimeCase{"es_h264_2997.264", 10'010'000'000, 30'000}),
                         [](const auto& info) { return FixtureTestName(info.param.fixture); });

// firstHeldTo is a position in display order. It is the zero point for both lists of times, and
// pictures before it are not compared.
struct FfmpegTimeCase {
  const char* fixture;
  // FFmpeg stamps the first MPEG-1 picture one period before the second:
  // its times are held to from the second on.
  size_t firstHeldTo = 0;
};

class FfmpegTimeTest : public ::testing::TestWithParam<FfmpegTimeCase> {};

// At rates whose period is no whole number of 100 ns units, the pictures
// keep FFmpeg's times to the end of the file (plus one constant), instead
// of drifting by the part of the period a whole unit leaves out.
TEST_P(FfmpegTimeTest, FullPlayTimesAreFfmpegsToTheLastPicture) {
  const FfmpegTimeCase& c = GetParam();
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath(c.fixture)), S_OK);
  graph.AttachSinks();
  ASSERT_EQ(graph.Run(), S_OK);
  ASSERT_TRUE(graph.WaitForEndOfStream(10000));
  std::vector<REFERENCE_TIME> starts;
  for (const auto& sample : graph.Sink(0)->Samples()) {
    ASSERT_EQ(sample.timeResult, S_OK);
    starts.push_back(sample.start);
  }
  // Start times grow in display order, so sorting puts the samples in the order of FFmpeg's rows
  // without a table of coded numbers.
  std::sort(starts.begin(), starts.end());
  // FFmpeg's times in display order, printed to the microsecond (the last
  // picture, drained from the decoder, has none).
  const auto seconds = CsvColumn(ReadCsv(std::string(c.fixture) + ".pictures.csv"), "best_effort_timestamp_time");
  ASSERT_EQ(starts.size(), seconds.size());
  const size_t first = c.firstHeldTo;
  // Seconds become 100 ns units. The row at first must hold a time, because stod throws on an
  // empty string.
  const REFERENCE_TIME ffmpegFirst = std::llround(std::stod(seconds.at(first)) * 1e7);
  size_t compared = 0;
  for (size_t i = first; i < seconds.size(); ++i) {
    if (seconds[i].empty()) continue;
    const REFERENCE_TIME ffmpeg = std::llround(std::stod(seconds[i]) * 1e7) - ffmpegFirst;
    // Ten units are one microsecond, the most that two times rounded to the microsecond can put
    // their difference off. At 24000/1001 Hz, using 417083 for a period of 417083.33 would exceed
    // this after some 30 pictures.
    EXPECT_NEAR(starts[i] - starts[first], ffmpeg, 10) << "picture " << i;
    ++compared;
  }
  // Rows without a time are skipped, so this keeps the test from passing on a table that is mostly
  // empty.
  EXPECT_GT(compared, seconds.size() / 2);
  EXPECT_EQ(graph.Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FfmpegTimeTest,
                         ::testing::Values(FfmpegTimeCase{"ves_mpeg2_23976.m2v"}, FfmpegTimeCase{"ves_mpeg1_24.m1v", 1},
                                           FfmpegTimeCase{"ves_mpeg2_5994.m2v"},
                                           FfmpegTimeCase{"ves_mpeg2_14985.m2v"},
                                           FfmpegTimeCase{"ves_mpeg2_15_code13.m2v"}),
                         [](const auto& info) { return FixtureTestName(info.param.fixture); });

TEST(FilterStopTest, StopWithEveryBufferHeldReturnsAtOnce) {
  QuellmarGraph graph;
  ASSERT_EQ(graph.Connect(TestDataPath("ts_mpeg2_mp2.ts")), S_OK);
  graph.AttachSinks();
  // Closed before Run, so the first delivery already blocks. The test never opens the gates: Stop
  // has to end the blocked deliveries by itself.
  for (size_t i = 0; i < graph.OutputCount(); ++i) graph.Sink(i)->CloseGate();
  ASSERT_EQ(graph.Run(), S_OK);
  // Makes sure that Stop meets a delivery held in the sink and not a stream that has yet to begin.
  ASSERT_TRUE(graph.Sink(0)->WaitForGatedReceive(5000));
  // A steady clock, so that a change of the system time cannot alter the measured span.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(graph.Stop(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST(FilterValueTest, StoresTheValueItIsGiven) {
  QuellmarGraph graph;
  // Declared after the graph, so its reference is released before the graph is destroyed. The
  // value needs no connected file.
  ComPtr<IQuellmarValue> value;
  ASSERT_EQ(graph.Filter()->NonDelegatingQueryInterface(IQuellmarValue::iid, value.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(value->SetValue(3), S_OK);
  int32_t back = 0;
  EXPECT_EQ(value->GetValue(&back), S_OK);
  EXPECT_EQ(back, 3);
  // A null result pointer is answered with an error code, not written through.
  EXPECT_EQ(value->GetValue(nullptr), E_POINTER);
}

}  // namespace
}  // namespace quellmar::testing
