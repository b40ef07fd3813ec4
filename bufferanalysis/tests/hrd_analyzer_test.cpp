/*
 * Runs the analyser from file to results: a test opens a stream, starts the graph on a video
 * output, polls the progress to 100, calls Analyze and then reads the getters. That order matters,
 * because the pins exist once a file is open and the results once the stream has been parsed.
 * Expected picture sizes come from packet lists beside the fixtures, while the VC-1 stream is
 * built in memory. Further tests cover pausing, lost bytes and refused input, and the last one
 * loads the built component through its exported functions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bufferanalysis/demux_loader.h"
#include "bufferanalysis/hrd_analyzer.h"
#include "bufferanalysis/tests/analyser_fixture.h"
#include "platform/com/module_loader.h"
#include "platform/text/utf.h"
#include "spl/tests/vc1_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace vessrin;
using vessrin_test::AnalyserTest;

// Takes the fixture's first intra picture (17506 bytes, delivered whole) but
// not the later ones (about 19000).
constexpr size_t kSmallReceiveBuffer = 18 * 1024;

ComPtr<IHrdAnalyzer> NewAnalyzer() {
  ComPtr<IHrdAnalyzer> analyzer;
  // ASSERT macros return void, so a helper that gives back a value has to use EXPECT.
  EXPECT_EQ(CreateHrdAnalyzer(IID_IHrdAnalyzer, analyzer.ReleaseAndGetVoidAddress()), S_OK);
  return analyzer;
}

std::vector<std::string> PacketSizes(const std::string& fixture) {
  return test_support::CsvColumn(test_support::ReadCsv(fixture + ".packets.csv"), "size");
}

// The size of picture row k of the detected kind.
int32_t PictureSize(IHrdAnalyzer* analyzer, int32_t kind, int32_t k) {
  double arrival = 0, removal = 0;
  // The size starts at -1, which no packet has, so a getter that fails without writing shows up as
  // a mismatch in the caller.
  int32_t size = -1, type = 0, extra = 0;
  if (kind == kStreamMpeg2) analyzer->GetMpeg2PictureInfo(k, &arrival, &removal, &size, &type, &extra);
  else analyzer->GetH264PictureInfo(k, &arrival, &removal, &size, &type, &extra);
  return size;
}

// The index Start takes (counting every output pin) of the first video pin.
int FirstVideoOutput(IHrdAnalyzer* analyzer) {
  // Open must have succeeded first, since it brings the demultiplexer into the graph. The cast
  // relies on CreateHrdAnalyzer handing out a CHrdAnalyzer.
  IBaseFilter* demux = static_cast<CHrdAnalyzer*>(analyzer)->Graph().Demultiplexer();
  for (int i = 0; i < 8; ++i)
    if (VideoOutputPin(demux, i)) return i;
  return -1;
}

// Polls the progress to 100; every earlier answer stays at or below 99
// and never goes back.
void RunToTheEnd(IHrdAnalyzer* analyzer) {
  int32_t last = 0, percent = 0;
  // A stalled stream fails after a minute instead of hanging the test run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next
    // statement.
    ASSERT_EQ(analyzer->GetProgress(&percent), S_OK);
    ASSERT_GE(percent, last);
    ASSERT_LE(percent, 100);
    last = percent;
    if (percent == 100) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FAIL() << "progress stopped at " << last;
}

// One stream and what its analysis must give. The transport stream borrows the packet list of the
// elementary stream named in packetsOf; constantRate is 1 for the cbr fixtures and 0 for the vbr
// one.
struct StreamCase {
  const char* fixture;
  const char* packetsOf;  // the elementary stream whose packets the pictures are
  CLSID demux;
  int32_t kind;
  int32_t constantRate;
  // The MP4 demultiplexer rewrites the samples (parameter sets in front,
  // start codes for lengths), so only the ES fixtures compare sizes.
  bool sameBytes = true;
};

// AnalyserTest is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AnalyserOnFixtures : public AnalyserTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(AnalyserOnFixtures, DeliversEveryPictureAndAnalysesTheDetectedKind) {
  const StreamCase& c = GetParam();
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  const std::u16string path = Utf8ToUtf16(test_support::TestDataPath(c.fixture));
  ASSERT_EQ(analyzer->Open(path.c_str()), S_OK);
  IBaseFilter* demux = static_cast<CHrdAnalyzer*>(analyzer.Get())->Graph().Demultiplexer();
  ASSERT_NE(demux, nullptr);
  CLSID demuxClass;
  ASSERT_EQ(demux->GetClassID(&demuxClass), S_OK);
  EXPECT_EQ(demuxClass, c.demux);

  BSTR name = nullptr;
  ASSERT_EQ(analyzer->GetVideoPinName(0, &name), S_OK);
  EXPECT_TRUE(IsVideoPinName(name));
  // The returned string belongs to the caller and has to be freed here.
  SysFreeString(name);

  // Start numbers all the outputs, while GetVideoPinName above was asked for the first video pin,
  // so that 0 cannot simply be reused.
  const int pin = FirstVideoOutput(analyzer.Get());
  ASSERT_GE(pin, 0);
  // Two runs on one object: the second rebuilds, empties and detects anew.
  for (int run = 0; run < 2; ++run) {
    // Adds the run number to any failure message, including those raised inside RunToTheEnd.
    SCOPED_TRACE(run);
    ASSERT_EQ(analyzer->Start(pin), S_OK);
    RunToTheEnd(analyzer.Get());
    ASSERT_EQ(analyzer->Analyze(), S_OK);
    int32_t kind = -1, pictures = 0, constantRate = -1, points = 0;
    EXPECT_EQ(analyzer->GetStreamKind(&kind), S_OK);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(analyzer->GetPictureCount(&pictures), S_OK);
    // Every picture, the last one too, has a row of FFmpeg's packet size:
    // the graph delivered every byte in order. (The last H.264 access unit
    // lacks the delimiter each other one counts from its successor.)
    const auto sizes = PacketSizes(c.packetsOf);
    // An ASSERT, because the loop below indexes sizes by picture and must not run past its end.
    ASSERT_EQ(static_cast<size_t>(pictures), sizes.size());
    // For the MP4 case sameBytes is false, so the loop body never runs and only the picture count
    // is compared.
    for (int32_t k = 0; c.sameBytes && k < pictures; ++k) {
      // A last H.264 packet listed with 1000 bytes must therefore appear as a row of 994.
      const int32_t shortfall = kind == kStreamH264 && k + 1 == pictures ? 6 : 0;
      ASSERT_EQ(PictureSize(analyzer.Get(), kind, k), std::stoi(sizes[static_cast<size_t>(k)]) - shortfall)
          << "picture " << k;
    }
    EXPECT_EQ(analyzer->GetRateMode(&constantRate), S_OK);
    EXPECT_EQ(constantRate, c.constantRate);
    EXPECT_EQ(analyzer->GetPointCount(&points), S_OK);
    EXPECT_GT(points, 0);
  }
  // The streamed text is evaluated only when the check fails, and then told has at least one
  // entry, so front() is valid.
  EXPECT_TRUE(told.empty()) << told.front().first;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, AnalyserOnFixtures,
    ::testing::Values(StreamCase{"es_h264_cbr_hrd.264", "es_h264_cbr_hrd.264", CLSID_MpegDemultiplexer, 2, 1},
                      StreamCase{"ts_h264_vbr_hrd.ts", "es_h264_vbr_hrd.264", CLSID_MpegDemultiplexer, 2, 0},
                      StreamCase{"mp4_h264_cbr_hrd.mp4", "mp4_h264_cbr_hrd.mp4", CLSID_Mp4Demultiplexer, 2, 1, false},
                      StreamCase{"ves_mpeg2_cbr_vbv.m2v", "ves_mpeg2_cbr_vbv.m2v", CLSID_MpegDemultiplexer, 1, 1}),
    [](const auto& info) {
      std::string name = info.param.fixture;
      // Dots are not allowed in test names: "es_h264_cbr_hrd.264" becomes "es_h264_cbr_hrd_264".
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(AnalyserTest, GettersKeepToTheirRangesAfterAnAnalysis) {
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  const std::u16string path = Utf8ToUtf16(test_support::TestDataPath("ves_mpeg2_cbr_vbv.m2v"));
  ASSERT_EQ(analyzer->Open(path.c_str()), S_OK);
  ASSERT_EQ(analyzer->Start(FirstVideoOutput(analyzer.Get())), S_OK);
  RunToTheEnd(analyzer.Get());
  ASSERT_EQ(analyzer->Analyze(), S_OK);

  int32_t count = 0, fullness = -1, size = 0, type = 0, extra = 0, code = 0, value = 0;
  double time = -1, arrival = 0, removal = 0;
  ASSERT_EQ(analyzer->GetPointCount(&count), S_OK);
  // Index -1 is accepted for points and yields zeros, unlike an index at or past the count. Both
  // variables start at -1, so the zeros prove that they were written.
  EXPECT_EQ(analyzer->GetPoint(-1, &time, &fullness), S_OK);
  EXPECT_EQ(time, 0.0);
  EXPECT_EQ(fullness, 0);
  EXPECT_EQ(analyzer->GetPoint(count - 1, &time, &fullness), S_OK);
  EXPECT_EQ(analyzer->GetPoint(count, &time, &fullness), E_FAIL);

  // count now holds the number of pictures instead of points, and the range checks below depend on
  // that.
  ASSERT_EQ(analyzer->GetPictureCount(&count), S_OK);
  EXPECT_EQ(analyzer->GetMpeg2PictureInfo(0, &arrival, &removal, &size, &type, &extra), S_OK);
  EXPECT_GT(size, 0);
  EXPECT_EQ(analyzer->GetMpeg2PictureInfo(-1, &arrival, &removal, &size, &type, &extra), E_FAIL);
  EXPECT_EQ(analyzer->GetMpeg2PictureInfo(count, &arrival, &removal, &size, &type, &extra), E_FAIL);
  // The stream is MPEG-2, so the row getters of the other kinds refuse even index 0.
  EXPECT_EQ(analyzer->GetH264PictureInfo(0, &arrival, &removal, &size, &type, &extra), E_FAIL);
  EXPECT_EQ(analyzer->GetVc1PictureInfo(0, &removal, &size), E_FAIL);
  // Unlike the row getters, this one succeeds past the end and answers 0.
  EXPECT_EQ(analyzer->GetPictureTime(count, &removal), S_OK);
  EXPECT_EQ(removal, 0.0);
  EXPECT_EQ(analyzer->GetEvent(-1, &time, &code, &value), E_FAIL);
  EXPECT_EQ(analyzer->GetEvent(0, &time, &code, &value), E_FAIL);  // a conforming stream

  int32_t bufferBytes = 0, bitRate = 0;
  double frameRate = 0;
  EXPECT_EQ(analyzer->GetBufferParams(&bufferBytes, &bitRate, &frameRate), S_OK);
  EXPECT_GT(bufferBytes, 0);
  EXPECT_EQ(bitRate, 2000000);
  EXPECT_EQ(frameRate, 25.0);
}

TEST_F(AnalyserTest, BeforeAnyAnalysisThereIsNoRateModeAndNoProgress) {
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  // These start values are not ones a getter would give, so an untouched variable can be told from
  // a written one.
  int32_t mode = -1, kind = -1, percent = -7;
  EXPECT_EQ(analyzer->GetRateMode(&mode), E_FAIL);
  EXPECT_EQ(analyzer->GetStreamKind(&kind), S_OK);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(analyzer->GetProgress(&percent), S_OK);
  EXPECT_EQ(percent, -7);  // no sink: nothing written
  // With nothing open, pausing, resuming and analysing all succeed without effect, so a client
  // need not check the state first.
  EXPECT_EQ(analyzer->PauseFeed(), S_OK);
  EXPECT_EQ(analyzer->ResumeFeed(), S_OK);
  EXPECT_EQ(analyzer->Analyze(), S_OK);
  BSTR name = nullptr;
  // No file has been opened, so there is no demultiplexer whose pins could be named.
  EXPECT_EQ(analyzer->GetVideoPinName(0, &name), E_FAIL);
}

TEST_F(AnalyserTest, StoppingWhileTheFeedIsPausedReturnsWithinASecond) {
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  const std::u16string path = Utf8ToUtf16(test_support::TestDataPath("ts_h264_cbr_hrd.ts"));
  ASSERT_EQ(analyzer->Open(path.c_str()), S_OK);
  ASSERT_EQ(analyzer->Start(FirstVideoOutput(analyzer.Get())), S_OK);
  ASSERT_EQ(analyzer->PauseFeed(), S_OK);
  // Gives the streaming thread time to deliver and be held by the pause, which is the state Stop
  // has to cope with.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  AnalysisGraph& graph = static_cast<CHrdAnalyzer*>(analyzer.Get())->Graph();
  const auto before = std::chrono::steady_clock::now();
  // Stop must wake the held delivery. If it merely waited for the streaming thread, the two would
  // block each other.
  EXPECT_EQ(graph.Stop(), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  int32_t percent = 0;
  ASSERT_EQ(analyzer->GetProgress(&percent), S_OK);
  EXPECT_LE(percent, 99);  // the sink never saw the end
}

// Progress is read while the stream flows: whatever the demultiplexer has
// read, the answer is at most 99 until the sink has parsed the end, and
// 100 from then on.
TEST_F(AnalyserTest, ProgressReachesOneHundredOnlyWithTheEndOfTheStream) {
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  const std::u16string path = Utf8ToUtf16(test_support::TestDataPath("ts_h264_cbr_hrd.ts"));
  ASSERT_EQ(analyzer->Open(path.c_str()), S_OK);
  ASSERT_EQ(analyzer->Start(FirstVideoOutput(analyzer.Get())), S_OK);
  // Fetched after Start, because before a run there is no sink to ask.
  CTransFilter* sink = static_cast<CHrdAnalyzer*>(analyzer.Get())->Graph().Sink();
  ASSERT_NE(sink, nullptr);

  // Held on its first delivery, the stream cannot have ended.
  ASSERT_EQ(analyzer->PauseFeed(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Starts below the valid range, so the lower bound below also proves that GetProgress wrote a
  // value.
  int32_t percent = -1;
  ASSERT_EQ(analyzer->GetProgress(&percent), S_OK);
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 99);
  ASSERT_EQ(analyzer->ResumeFeed(), S_OK);

  int32_t readings = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "progress stopped at " << percent;
    // The stream can end on another thread while the progress is being read, so the end flag is
    // sampled on both sides. If it was set before, the answer must be 100; if it is still clear
    // afterwards, at most 99. When it changes in between, either answer is accepted and the loop
    // reads again.
    const bool endedBefore = sink->EndSeen();
    ASSERT_EQ(analyzer->GetProgress(&percent), S_OK);
    const bool endedAfter = sink->EndSeen();
    ++readings;
    if (endedBefore) {
      EXPECT_EQ(percent, 100);
      break;
    }
    if (!endedAfter) {
      ASSERT_LE(percent, 99) << "reading " << readings;
    }
  }
  // Reading again after the end must not move the value away from 100.
  ASSERT_EQ(analyzer->GetProgress(&percent), S_OK);
  EXPECT_EQ(percent, 100);
}

// A receive buffer too small for the pictures loses bytes: the analysis of
// what was collected says so once and fails instead of passing for whole.
TEST_F(AnalyserTest, BytesTheReceiveBufferCouldNotTakeMakeTheAnalysisFail) {
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  auto* object = static_cast<CHrdAnalyzer*>(analyzer.Get());
  const std::u16string path = Utf8ToUtf16(test_support::TestDataPath("ves_mpeg2_cbr_vbv.m2v"));
  ASSERT_EQ(analyzer->Open(path.c_str()), S_OK);
  // Set before Start so that the run uses it. The limit is 18432 bytes: the first picture of 17506
  // fits, but one of about 19000 is refused even when the buffer is empty.
  object->Graph().SetSinkCapacity(kSmallReceiveBuffer);
  ASSERT_EQ(analyzer->Start(FirstVideoOutput(analyzer.Get())), S_OK);
  // The progress still reaches 100 although bytes were lost, so only Overflowed and the result of
  // Analyze reveal the gap.
  RunToTheEnd(analyzer.Get());
  ASSERT_TRUE(object->Graph().Sink()->Overflowed());

  EXPECT_EQ(analyzer->Analyze(), E_FAIL);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, kIncompleteText);
  EXPECT_EQ(told[0].second, std::string("Error"));
  // What was collected stays readable after the failed analysis, with fewer pictures than the
  // packet list has.
  int32_t pictures = 0;
  ASSERT_EQ(analyzer->GetPictureCount(&pictures), S_OK);
  EXPECT_LT(static_cast<size_t>(pictures), PacketSizes("ves_mpeg2_cbr_vbv.m2v").size());
}

TEST_F(AnalyserTest, OpeningAMissingFileFails) {
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  EXPECT_TRUE(FAILED(analyzer->Open(u"/nonexistent/file.ts")));
}

TEST_F(AnalyserTest, ConnectingAPinThatIsNotVideoFails) {
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  const std::u16string path = Utf8ToUtf16(test_support::TestDataPath("es_h264_vbr_hrd.264"));
  ASSERT_EQ(analyzer->Open(path.c_str()), S_OK);
  // The file itself opens, so the failure comes from the pin index, which matches no video output.
  EXPECT_EQ(analyzer->Start(7), E_FAIL);
}

// FFmpeg writes no VC-1: an advanced-profile elementary stream with a leaky
// bucket, large enough to pass the sink's parse threshold.
std::vector<uint8_t> Vc1Stream() {
  // The display extension, frame rate and leaky bucket are all switched on because TimeVc1 fails
  // when one of them is absent.
  spl_test::Vc1Seq seq;
  seq.displayExt = 1;
  seq.framerateFlag = 1;
  seq.frameRateNr = 2;  // 25000
  seq.frameRateDr = 1;  // / 1000
  seq.hrd = 1;
  // (15624 + 1) << (6 + 3) is 15625 * 512 = 8,000,000.
  seq.hrdRates = {15624};  // 8,000,000 bit/s
  seq.bitRateExponent = 3;
  seq.hrdBuffers = {62499};  // 1,000,000 bytes
  seq.bufferSizeExponent = 3;
  spl_test::Vc1EntryPoint ep;
  // Coded as one less than the share in 256ths: 128 / 256 is half of the buffer.
  ep.hrdFullness = {127};
  // 100 pictures with 4000 macroblock bytes each come to 400,000 bytes, well above the 180,223
  // that the test requires.
  std::vector<spl_test::Vc1Picture> list(100);
  for (auto& p : list) {
    p.ptype = 6;
    p.macroblockBytes = 4000;
    for (auto& layer : p.layer) layer.planes.assign(1, spl_test::Vc1Plane{});
  }
  return spl_test::Vc1StreamBytes(seq, ep, list);
}

TEST_F(AnalyserTest, AVc1StreamHasNoRateMode) {
  test_support::TempDir dir;
  const auto bytes = Vc1Stream();
  // Checked first, so that a stream too short to be parsed is reported here and not as a failed
  // detection later.
  ASSERT_GT(bytes.size(), 0x2BFFFu);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Open reads it.
  std::ofstream(dir.File("stream.vc1"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ComPtr<IHrdAnalyzer> analyzer = NewAnalyzer();
  const std::u16string path = Utf8ToUtf16(dir.File("stream.vc1"));
  ASSERT_EQ(analyzer->Open(path.c_str()), S_OK);
  ASSERT_EQ(analyzer->Start(FirstVideoOutput(analyzer.Get())), S_OK);
  RunToTheEnd(analyzer.Get());
  ASSERT_EQ(analyzer->Analyze(), S_OK);
  int32_t kind = 0, mode = -1, count = 0, size = 0;
  double removal = 0;
  EXPECT_EQ(analyzer->GetStreamKind(&kind), S_OK);
  EXPECT_EQ(kind, kStreamVc1);
  // The analysis succeeded, so this failure belongs to the kind of stream and not to missing
  // results.
  EXPECT_EQ(analyzer->GetRateMode(&mode), E_FAIL);
  ASSERT_EQ(analyzer->GetPictureCount(&count), S_OK);
  ASSERT_GT(count, 0);
  EXPECT_EQ(analyzer->GetVc1PictureInfo(0, &removal, &size), S_OK);
  // In full, 128 * 1,000,000 / 256 = 500,000 bytes, and 500,000 * 8 / 8,000,000 = 0.5 seconds.
  EXPECT_DOUBLE_EQ(removal, 0.5);  // 127/256 of 1 MB at 8 Mbit/s
  EXPECT_EQ(analyzer->GetVc1PictureInfo(count, &removal, &size), E_FAIL);
  // One variable can stand in for several results here because the call is expected to fail and
  // the values are not read.
  EXPECT_EQ(analyzer->GetH264PictureInfo(0, &removal, &removal, &size, &size, &size), E_FAIL);
}

// The component as a client loads it.
class VessrinComponent : public AnalyserTest {
 protected:
  void SetUp() override {
    // The base must run first, as it installs the notifier that collects messages. A failed ASSERT
    // further down keeps the test body from running.
    AnalyserTest::SetUp();
    module = CoLoadLibrary(std::string(VESSRIN_TEST_COMPONENT_DIR) + "/Vessrin.so");
    ASSERT_NE(module, nullptr) << CoLastLoadError();
    // The functions are looked up by name and cast, so the aliases below must match the exported
    // signatures exactly.
    getClassObject = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    canUnloadNow = reinterpret_cast<CanUnloadNow>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnloadNow, nullptr);
  }
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  using CanUnloadNow = HRESULT (*)();
  HMODULE module = nullptr;
  GetClassObject getClassObject = nullptr;
  CanUnloadNow canUnloadNow = nullptr;
};

TEST_F(VessrinComponent, GivesAnAnalyserForAnyClassId) {
  constexpr CLSID kArbitrary = MakeGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  // Nothing has been created yet, so the component may be unloaded; this is the baseline for the
  // two later checks.
  ASSERT_EQ(canUnloadNow(), S_OK);
  {
    ComPtr<IHrdAnalyzer> analyzer;
    // The analyser's interface can be requested straight from DllGetClassObject, without a
    // factory; the factory route is tried further down.
    ASSERT_EQ(getClassObject(kArbitrary, IID_IHrdAnalyzer, analyzer.ReleaseAndGetVoidAddress()), S_OK);
    int32_t kind = -1;
    EXPECT_EQ(analyzer->GetStreamKind(&kind), S_OK);
    EXPECT_EQ(kind, 0);
    // A living analyser has to keep the library loaded.
    EXPECT_EQ(canUnloadNow(), S_FALSE);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(kArbitrary, IID_IClassFactory, factory.ReleaseAndGetVoidAddress()), S_OK);
    ComPtr<IHrdAnalyzer> second;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IHrdAnalyzer, second.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_TRUE(second);

    ComPtr<IUnknown> other;
    constexpr IID kOtherInterface = MakeGuid("{11111111-2222-3333-4444-555555555555}");
    // Accepting any class does not mean accepting any interface: an unknown one is refused and the
    // pointer stays null.
    EXPECT_EQ(getClassObject(kArbitrary, kOtherInterface, other.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
    EXPECT_FALSE(other);
  }
  // The block above has released every pointer, so a reference leaked by the component would show
  // here as S_FALSE.
  EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
