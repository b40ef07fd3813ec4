// The raw-video source playing into a capture sink: every whole picture of
// the file, byte for byte, stamped at the record's rate, then end of
// stream; restarts, refusals while connected, a file cut while it plays,
// and Stop ending a blocked delivery.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "outside/rawsource/raw_source_filter.h"
#include "outside/rawsource/tests/raw_source_harness.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using namespace outside;
using namespace rawsource_test;

// An upper limit and not a delay: the waits return as soon as what they wait for has happened.
constexpr int kWaitMs = 10000;

struct PlayCase {
  const char* name;
  const char* file;
  int32_t width, height, format;
  const char* oracle;  // the pictures as they must arrive
  GUID subtype;
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlayedFile : public testing::TestWithParam<PlayCase> {};

TEST_P(PlayedFile, DeliversEveryPictureAsTheOracleHoldsIt) {
  const PlayCase& c = GetParam();
  RawGraph g;
  RawSourceParameters p;
  p.width = c.width;
  p.height = c.height;
  p.formatCode = c.format;
  p.path = test_support::TestDataPath(c.file);
  ASSERT_EQ(WriteParameters(g.source.Get(), p), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);

  const CMediaType& type = g.sink->Input()->CurrentMediaType();
  EXPECT_EQ(type.majortype, MEDIATYPE_Video);
  EXPECT_EQ(type.subtype, c.subtype);
  ASSERT_EQ(type.formattype, FORMAT_VideoInfo);
  const VIDEOINFOHEADER* info = VideoInfo(type);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->bmiHeader.biWidth, c.width);
  EXPECT_EQ(info->bmiHeader.biHeight, c.height);
  // The record leaves the rate at its default of 50 pictures a second, which makes 10000000 / 50 =
  // 200000 units a picture.
  EXPECT_EQ(info->AvgTimePerFrame, 200000);

  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  // The stream has to end before Stop, which would otherwise cut off pictures still to come.
  ASSERT_TRUE(g.sink->WaitForEndOfStream(kWaitMs));
  g.control->Stop();

  const std::vector<uint8_t> oracle = test_support::ReadTestData(c.oracle);
  const std::vector<dshow_test::CapturedSample> samples = g.sink->Samples();
  const size_t bytes = size_t(type.lSampleSize);
  // The size divides the reference's length below and so must not be zero.
  ASSERT_GT(bytes, 0u);
  ASSERT_EQ(samples.size(), oracle.size() / bytes);
  for (size_t n = 0; n < samples.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(samples[n].bytes.size(), bytes);
    EXPECT_TRUE(std::equal(samples[n].bytes.begin(), samples[n].bytes.end(), oracle.begin() + n * bytes));
    EXPECT_EQ(samples[n].timeResult, S_OK);
    EXPECT_EQ(samples[n].start, REFERENCE_TIME(n) * 200000);
    // Each picture stops exactly where the next one starts: picture 2 runs from 400000 to 600000.
    EXPECT_EQ(samples[n].stop, REFERENCE_TIME(n + 1) * 200000);
    EXPECT_TRUE(samples[n].sync);
  }
  EXPECT_EQ(g.sink->Events().back(), "EndOfStream");
}

// Apart from the yv12R row, each file is its own reference, so the bytes must arrive as they are
// stored. The sizes per picture are 38016 bytes for YV12 and 50688 for UYVY at 176 x 144, and
// 202752 for UYVY at 352 x 288.
const PlayCase kPlayed[] = {
    {"yv12", "rawplayer/qcif_yv12.yuv", 176, 144, kRawFormatYv12, "rawplayer/qcif_yv12.yuv", MEDIASUBTYPE_YV12},
    // An I420 file arrives as FFmpeg's plane shuffle of it.
    {"yv12R", "rawplayer/qcif_iyuv.yuv", 176, 144, kRawFormatYv12R, "rawplayer/qcif_yv12.yuv", MEDIASUBTYPE_YV12},
    {"uyvyQcif", "rawplayer/qcif_uyvy.yuv", 176, 144, kRawFormatUyvy, "rawplayer/qcif_uyvy.yuv", MEDIASUBTYPE_UYVY},
    {"uyvyCif", "sablemere/cif422_ref.uyvy", 352, 288, kRawFormatUyvy, "sablemere/cif422_ref.uyvy",
     MEDIASUBTYPE_UYVY},
};
INSTANTIATE_TEST_SUITE_P(Files, PlayedFile, testing::ValuesIn(kPlayed),
                         [](const auto& info) { return std::string(info.param.name); });

// Format and rate stay at their defaults, YV12 and 50 pictures a second. An empty path leaves the
// source's present file in place, which lets a test change the size or format alone.
RawSourceParameters Qcif(const std::string& path) {
  RawSourceParameters p;
  p.width = 176;
  p.height = 144;
  p.path = path;
  return p;
}

// 64 x 48 YV12 pictures: a cut file delivers its whole ones only.
TEST(RawVideoSource, CutFileDeliversItsWholePicturesThenEnds) {
  test_support::TempDir dir;
  const std::vector<uint8_t> whole = test_support::ReadTestData("sablemere/small420_ref.yuv");
  const size_t picture = 64 * 48 * 3 / 2;
  {
    // The inner block closes the stream, so all bytes are in the file before the source measures
    // it: 3 * 4608 + 100 = 13924.
    std::ofstream out(dir.File("cut.yuv"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(whole.data()), std::streamsize(3 * picture + 100));
  }
  RawGraph g;
  RawSourceParameters p;
  p.width = 64;
  p.height = 48;
  p.path = dir.File("cut.yuv");
  ASSERT_EQ(WriteParameters(g.source.Get(), p), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  ASSERT_TRUE(g.sink->WaitForEndOfStream(kWaitMs));
  EXPECT_EQ(g.sink->SampleCount(), 3u);
  int64_t trailing = 0;
  EXPECT_EQ(ConfigOf(g.source.Get())->GetTrailingBytes(&trailing), S_OK);
  EXPECT_EQ(trailing, 100);
}

TEST(RawVideoSource, IsNotConnectableUntilConfigured) {
  RawGraph g;
  EXPECT_TRUE(FAILED(g.Connect()));  // neither size nor file
  ASSERT_EQ(LoadFile(g.source.Get(), test_support::TestDataPath("rawplayer/qcif_yv12.yuv")), S_OK);
  EXPECT_TRUE(FAILED(g.Connect()));  // no size
  EXPECT_FALSE(g.sink->Input()->IsConnected());
  // The empty path keeps the file loaded above, so this adds just the missing size and completes
  // the setup.
  ASSERT_EQ(WriteParameters(g.source.Get(), Qcif("")), S_OK);
  EXPECT_EQ(g.Connect(), S_OK);
}

TEST(RawVideoSource, KeepsItsPictureTypeWhileConnected) {
  RawGraph g;
  const std::string yv12 = test_support::TestDataPath("rawplayer/qcif_yv12.yuv");
  ASSERT_EQ(WriteParameters(g.source.Get(), Qcif(yv12)), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);
  RawSourceParameters other = Qcif("");
  // A 352 x 144 picture takes 76032 bytes and would fit in this file of 114048, as would a UYVY
  // picture of 50688 below. The refusals therefore come from the connection, whose agreed picture
  // type would change, and not from the file's length.
  other.width = 352;
  EXPECT_EQ(WriteParameters(g.source.Get(), other), VFW_E_ALREADY_CONNECTED);
  other = Qcif("");
  other.formatCode = kRawFormatUyvy;
  EXPECT_EQ(WriteParameters(g.source.Get(), other), VFW_E_ALREADY_CONNECTED);
  // The same pictures from another file, and "YV12 R" for YV12, are fine.
  other = Qcif(test_support::TestDataPath("rawplayer/qcif_iyuv.yuv"));
  other.formatCode = kRawFormatYv12R;
  EXPECT_EQ(WriteParameters(g.source.Get(), other), S_OK);

  // Paused counts as running here, because the streaming thread works with the file and parameters
  // taken when the pin became active. Even a record that was fine while stopped is now refused.
  ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
  EXPECT_EQ(LoadFile(g.source.Get(), yv12), VFW_E_NOT_STOPPED);
  EXPECT_EQ(WriteParameters(g.source.Get(), Qcif(yv12)), VFW_E_NOT_STOPPED);
}

TEST(RawVideoSource, SeeksInMediaTimeOnlyAndOnlyToTheStart) {
  RawGraph g;
  ASSERT_EQ(WriteParameters(g.source.Get(), Qcif(test_support::TestDataPath("rawplayer/qcif_yv12.yuv"))), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(g.SourcePin()->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress()), S_OK);
  // The interface answers an unsupported format with S_FALSE, which SUCCEEDED would take for a
  // yes, so the exact code is compared.
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), E_INVALIDARG);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 3 * 200000);
  // The start of the second picture, well inside the duration of 600000: it is refused for not
  // being 0, not for being out of range.
  LONGLONG at = 200000;
  EXPECT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            E_INVALIDARG);
  EXPECT_EQ(seeking->SetRate(2.0), E_INVALIDARG);

  // Played to the end, position 0 plays everything again.
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  ASSERT_TRUE(g.sink->WaitForEndOfStream(kWaitMs));
  at = 0;
  ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  // Three pictures from the first pass and three from the second. This wait has to come before the
  // one for the end of the stream, because until the restart takes effect the last event may still
  // be the first pass's EndOfStream.
  ASSERT_TRUE(dshow_test::BoundedWait([&] { return g.sink->SampleCount() == 6; }, kWaitMs));
  ASSERT_TRUE(dshow_test::BoundedWait([&] { return g.sink->Events().back() == "EndOfStream"; }, kWaitMs));
  const std::vector<dshow_test::CapturedSample> samples = g.sink->Samples();
  EXPECT_EQ(samples[3].bytes, samples[0].bytes);
  EXPECT_EQ(samples[3].start, 0);
  const std::vector<std::string> events = g.sink->Events();
  // The first pass accounts for events 0 to 4, so 5 to 7 are what the restart sends before its
  // first picture. The flush must be over before the new segment begins.
  const std::vector<std::string> restart(events.begin() + 5, events.begin() + 8);
  EXPECT_EQ(restart, (std::vector<std::string>{"BeginFlush", "EndFlush", "NewSegment"}));
}

TEST(RawVideoSource, StopEndsADeliveryHeldDownstreamWithinOneSecond) {
  RawGraph g;
  ASSERT_EQ(WriteParameters(g.source.Get(), Qcif(test_support::TestDataPath("rawplayer/qcif_yv12.yuv"))), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);
  g.sink->CloseGate();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  // Stop is tried only once a delivery is really held in the sink; earlier, it could succeed
  // without having to free a blocked thread.
  ASSERT_TRUE(g.sink->WaitForGatedReceive(kWaitMs));
  // Stop runs on another thread so that this one can measure how long it takes.
  auto stopped = std::async(std::launch::async, [&] { return g.control->Stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_EQ(stopped.get(), S_OK);
  // And it plays again from the start.
  g.sink->OpenGate();
  // Drops what the stopped run left in the sink, so the count below covers the second run alone.
  // The gate has to be open before Run, or the first delivery would be held again.
  g.sink->Clear();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  ASSERT_TRUE(g.sink->WaitForEndOfStream(kWaitMs));
  EXPECT_EQ(g.sink->SampleCount(), 3u);
}

// The file loses pictures while the source plays: the stream ends with an
// error where the pictures end, and the graph hears of it.
TEST(RawVideoSource, FileCutWhilePlayingEndsTheStreamWithAnError) {
  test_support::TempDir dir;
  const std::string path = dir.File("shrinking.yuv");
  std::filesystem::copy_file(test_support::TestDataPath("rawplayer/qcif_yv12.yuv"), path);
  RawGraph g;
  ASSERT_EQ(WriteParameters(g.source.Get(), Qcif(path)), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);
  g.sink->CloseGate();
  ASSERT_TRUE(SUCCEEDED(g.control->Run()));
  // By now the first picture has been read and is held in the sink, so cutting the file cannot
  // touch it.
  ASSERT_TRUE(g.sink->WaitForGatedReceive(kWaitMs));
  // Leaves 38016 + 10 bytes: the first picture whole and 10 bytes of the second, so the next read
  // comes up short in the middle of a picture.
  std::filesystem::resize_file(path, 176 * 144 * 3 / 2 + 10);
  g.sink->OpenGate();
  ASSERT_TRUE(g.sink->WaitForEndOfStream(kWaitMs));
  EXPECT_EQ(g.sink->SampleCount(), 1u);
  ComPtr<IMediaEventEx> events;
  ASSERT_EQ(g.graph.As(&events), S_OK);
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  // The loop reads events until none arrives for a second. Or-ing the result keeps an abort that
  // was seen even when other events follow it.
  bool aborted = false;
  while (events->GetEvent(&code, &p1, &p2, 1000) == S_OK) aborted |= code == EC_ERRORABORT;
  EXPECT_TRUE(aborted);
}

TEST(RawVideoSource, FileEmptiedBeforePlayingRefusesToPause) {
  test_support::TempDir dir;
  const std::string path = dir.File("emptied.yuv");
  std::filesystem::copy_file(test_support::TestDataPath("rawplayer/qcif_yv12.yuv"), path);
  RawGraph g;
  ASSERT_EQ(WriteParameters(g.source.Get(), Qcif(path)), S_OK);
  ASSERT_EQ(g.Connect(), S_OK);
  // The connection was made while the file was whole, so the file has to be measured again when
  // the pin becomes active. Pause itself must fail, and not start a stream without pictures.
  std::filesystem::resize_file(path, 0);
  EXPECT_TRUE(FAILED(g.control->Pause()));
}

using DllEntry = HRESULT (*)();

// Registered for creation by class id only: graph building never picks it.
TEST(RawSourceComponent, RegistersAtDoNotUseMeritAndCreatesByClass) {
  // Comes before the registration so that the entries go into the test's own registry.
  dshow_test::TempRegistry registry;
  ASSERT_EQ(RegisterServerFile(RAWSOURCE_PATH), S_OK);
  const auto filter = filter_registry::ReadFilter(CLSID_RawVideoSource);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->merit, DWORD(MERIT_DO_NOT_USE));
  ComPtr<IBaseFilter> source;
  // Unlike NewRawSource, this goes through the registered component and its class factory, so it
  // covers the exported entry points too.
  ASSERT_EQ(CoCreateInstance(CLSID_RawVideoSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             source.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IRawVideoSourceConfig> config;
  EXPECT_EQ(source.As(&config), S_OK);
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(source->GetClassID(&clsid), S_OK);
  // A saved graph records this id to create the filter again, so it must match the one the class
  // is registered under.
  EXPECT_EQ(clsid, CLSID_RawVideoSource);
  EXPECT_EQ(UnregisterServerFile(RAWSOURCE_PATH), S_OK);
}

}  // namespace
