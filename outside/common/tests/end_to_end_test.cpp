// Whole graphs built by Render: file source → demultiplexer → decoder →
// capture sink. Every picture FFmpeg decodes from the file arrives, in
// order, with the same content, the last one too.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "indexbuilder/mpg_file_indexator_if.h"
#include "indexreader/mix_reader_if.h"
#include "moduleconfig/interfaces.h"
#include "mp4demux/filter/mp4_splitter_filter.h"
#include "outside/caldrith/caldrith_filter.h"
#include "outside/common/tests/decoder_chain.h"
#include "outside/common/tests/decoder_test_support.h"
#include "outside/common/tests/hang_watchdog.h"
#include "outside/ostrevin/ostrevin_filter.h"
#include "outside/quellmar/quellmar_filter.h"
#include "outside/quellmar/tests/component_index.h"
#include "outside/quellmar/tests/index_fake.h"
#include "platform/com/bstr.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/test_seed.h"

namespace {

using namespace outside_test;
using dshow_test::CaptureSink;

struct FileCase {
  const char* file;
  bool mp4;                           // through the MP4 demultiplexer
  const char* oracle = ".framemd5";  // in the delivered format
  bool uyvy = false;                  // delivered as UYVY
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

const FileCase kFiles[] = {
    {"ts_mpeg2_mp2.ts", false},     {"ts_h264_aac.ts", false},     {"ts_mpeg2_open_gop.ts", false},
    {"ts_h264_open_gop.ts", false}, {"ves_mpeg2.m2v", false},      {"ves_mpeg1.m1v", false},
    {"es_h264.264", false},         {"mp4_h264_aac.mp4", true},
    {"ves_mpeg2_422.m2v", false, ".uyvy422.framemd5", true},
    {"es_h264_high422.264", false, ".uyvy422.framemd5", true},
    {"es_h264_444.264", false},
    // One damaged field each: a packet start in a pack header, a wrong system header length,
    // a lost group-opening I picture.
    {"ps_scr_reads_E0.vob", false},      {"ps_scr_reads_C0.vob", false},
    {"sys_header_length_bit12.mpg", false}, {"ps_header_length_bit15.vob", false},
    {"ves_mpeg1_lost_gop_i.m1v", false},
};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

ComPtr<IBaseFilter> AsFilter(CUnknown* made) {
  ComPtr<IBaseFilter> filter;
  if (made) made->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

class RenderedGraph {
 public:
  // Plays `path`, else the test file `c.file`.
  explicit RenderedGraph(const FileCase& c, const std::string& path = {}) {
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph_.ReleaseAndGetVoidAddress()),
              S_OK);
    HRESULT hr = S_OK;
    demux_ = AsFilter(c.mp4 ? mp4demux::CMP4SplitterFilter::CreateInstance(nullptr, &hr)
                            : quellmar::CQuellmarFilter::CreateInstance(nullptr, &hr));
    graph_->AddFilter(demux_.Get(), u"Demultiplexer");
    for (bool h264 : {false, true}) {
      ComPtr<IBaseFilter> decoder;
      decoder.Attach(static_cast<IBaseFilter*>(NewDecoder(h264)));
      graph_->AddFilter(decoder.Get(), h264 ? u"H.264" : u"MPEG-2");
    }
    sink_.Attach(CaptureSink::Create());
    for (const GUID& sub : {MEDIASUBTYPE_YV12, MEDIASUBTYPE_UYVY}) {
      CMediaType mt(MEDIATYPE_Video);
      mt.subtype = sub;
      sink_->accepted.push_back(mt);
    }
    graph_->AddFilter(sink_.Get(), u"Sink");
    const std::u16string source = Wide(path.empty() ? test_support::TestDataPath(c.file) : path);
    EXPECT_EQ(graph_->AddSourceFilter(source.c_str(), u"Source", source_.ReleaseAndGetAddressOf()), S_OK);
  }
  ~RenderedGraph() {
    if (control_) control_->Stop();
  }

  HRESULT Render() {
    ComPtr<IPin> out;
    ComPtr<IEnumPins> pins;
    if (!source_) return E_FAIL;
    source_->EnumPins(pins.ReleaseAndGetAddressOf());
    if (pins->Next(1, out.ReleaseAndGetAddressOf(), nullptr) != S_OK) return E_FAIL;
    return graph_->Render(out.Get());
  }
  bool RunToEnd(int ms = 30000) { return Control() && SUCCEEDED(control_->Run()) && sink_->WaitForEndOfStream(ms); }
  bool Pause() { return Control() && SUCCEEDED(control_->Pause()); }
  CaptureSink* Sink() const { return sink_.Get(); }
  IGraphBuilder* Graph() const { return graph_.Get(); }
  IBaseFilter* Demultiplexer() const { return demux_.Get(); }
  // Seeking as a renderer does it: through the decoder's output pin.
  ComPtr<IMediaSeeking> SeekingAtSink() const {
    ComPtr<IPin> decoderOut;
    ComPtr<IMediaSeeking> seeking;
    if (SUCCEEDED(sink_->Input()->ConnectedTo(decoderOut.ReleaseAndGetAddressOf())))
      decoderOut->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
    return seeking;
  }
  // Attaches `index` to the demultiplexer; the seeking a renderer uses, in
  // pictures. Null when either step fails.
  ComPtr<IMediaSeeking> FrameSeeking(IMediaIndex* index) const {
    ComPtr<quellmar::IQuellmarIndex> slot;
    ComPtr<IMediaSeeking> seeking = SeekingAtSink();
    if (FAILED(demux_->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress())) ||
        slot->SetIndex(index) != S_OK || !seeking || seeking->SetTimeFormat(&TIME_FORMAT_FRAME) != S_OK)
      return {};
    return seeking;
  }
  // A delivered picture's MD5 as the oracles have it: UYVY as it is, YV12 as I420.
  std::string PictureMd5(const dshow_test::CapturedSample& s) const {
    const CMediaType& type = sink_->Input()->CurrentMediaType();
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    std::vector<uint8_t> bytes(s.bytes.begin(), s.bytes.begin() + s.actual);
    if (type.subtype == MEDIASUBTYPE_YV12) bytes = Yv12AsI420(bytes, info->bmiHeader.biWidth, info->bmiHeader.biHeight);
    return Md5Hex(bytes.data(), bytes.size());
  }

 private:
  bool Control() {
    if (!control_) graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
    return bool(control_);
  }

  ComPtr<IGraphBuilder> graph_;
  ComPtr<IBaseFilter> demux_, source_;
  ComPtr<CaptureSink> sink_;
  ComPtr<IMediaControl> control_;
};

class RenderedFile : public testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { RegisterBuiltinClasses(); }
};

TEST_P(RenderedFile, DeliversEveryPictureFfmpegDecodesIncludingTheLast) {
  const std::string file = GetParam().file;
  RenderedGraph graph(GetParam());
  ASSERT_EQ(graph.Render(), S_OK);
  ASSERT_TRUE(graph.RunToEnd());
  EXPECT_EQ(graph.Sink()->Input()->CurrentMediaType().subtype, GetParam().uyvy ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YV12);
  const std::vector<std::string> expected = FrameMd5(file + GetParam().oracle);
  const size_t pictures = test_support::ReadCsv(file + ".frames.csv").size() - 1;
  const auto got = graph.Sink()->Samples();
  ASSERT_EQ(got.size(), pictures);
  ASSERT_EQ(expected.size(), pictures);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(graph.PictureMd5(got[i]), expected[i]) << "picture " << i;
}

// Seeks to picture n (the seeking is in pictures) and plays on to the end:
// the pictures the sink got.
void PlayFromPicture(const RenderedGraph& graph, IMediaSeeking* seeking, size_t n,
                     std::vector<dshow_test::CapturedSample>* got) {
  graph.Sink()->Clear();
  LONGLONG position = LONGLONG(n);
  ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            S_OK);
  ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(20000));
  *got = graph.Sink()->Samples();
}

struct SeekCase {
  const char* file;
  bool h264;
};
void PrintTo(const SeekCase& c, std::ostream* os) { *os << c.file; }

class FrameSeek : public testing::TestWithParam<SeekCase> {
 protected:
  void SetUp() override { RegisterBuiltinClasses(); }
};

// With an index attached, a seek to picture N puts picture N (display
// order) at time 0: every 7th picture, the last one too.
TEST_P(FrameSeek, EverySeventhPictureComesFirstAtTimeZero) {
  const std::string file = GetParam().file;
  RenderedGraph graph({GetParam().file, false});
  ASSERT_EQ(graph.Render(), S_OK);
  const auto entries = quellmar::testing::EntriesOf(file, GetParam().h264);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking(quellmar::testing::MakeFakeIndex(entries).Get());
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.RunToEnd());

  const std::vector<std::string> expected = FrameMd5(file + ".framemd5");
  std::vector<size_t> targets;
  for (size_t n = 0; n < expected.size(); n += 7) targets.push_back(n);
  targets.push_back(expected.size() - 1);
  for (size_t n : targets) {
    SCOPED_TRACE(n);
    std::vector<dshow_test::CapturedSample> got;
    ASSERT_NO_FATAL_FAILURE(PlayFromPicture(graph, seeking.Get(), n, &got));
    ASSERT_FALSE(got.empty());
    // Preroll never reaches the sink: the first picture is the target.
    EXPECT_EQ(got.front().start, 0);
    EXPECT_EQ(graph.PictureMd5(got.front()), expected[n]);
    EXPECT_EQ(got.size(), expected.size() - n);
  }
}

// Paused, as a viewer steps to a picture: after SetPositions(N) the first
// picture the renderer gets (the one it holds) is picture N at time 0.
TEST_P(FrameSeek, WhilePausedTheHeldPictureIsTheTarget) {
  const std::string file = GetParam().file;
  RenderedGraph graph({GetParam().file, false});
  ASSERT_EQ(graph.Render(), S_OK);
  const auto entries = quellmar::testing::EntriesOf(file, GetParam().h264);
  const ComPtr<IMediaSeeking> seeking = graph.FrameSeeking(quellmar::testing::MakeFakeIndex(entries).Get());
  ASSERT_TRUE(seeking);
  ASSERT_TRUE(graph.Pause());

  const std::vector<std::string> expected = FrameMd5(file + ".framemd5");
  for (size_t n : {size_t(7), expected.size() - 1, size_t(0), expected.size() / 2}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(20000));
    graph.Sink()->Clear();
    LONGLONG position = LONGLONG(n);
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(dshow_test::BoundedWait([&] { return graph.Sink()->SampleCount() > 0; }, 20000));
    const auto held = graph.Sink()->Samples().front();
    EXPECT_EQ(held.start, 0);
    EXPECT_EQ(graph.PictureMd5(held), expected[n]);
  }
}

// The comparison program's indexing path: the index builder indexes the
// file, the index reader opens it, the index whose entry structure the
// program accepts goes to the demultiplexer, the stored value is read and
// set to 3, and frame seeking through the decoder then starts at picture N.
// The test file `file` indexed by the index builder component into `dir`
// and read back by the index reader component: the index whose entry
// structure the comparison program accepts.
void ComponentIndex(const std::string& file, test_support::TempDir& dir, ComPtr<IMediaIndex>* index) {
  ASSERT_EQ(quellmar::testing::ComponentIndex(test_support::TestDataPath(file), dir.File("index1.vlmix"), TARSENEL_PATH,
                                              MORVALE_PATH, index),
            S_OK)
      << CoLastLoadError();
}

TEST_P(FrameSeek, IndexBuiltAndReadByTheComponentsPositionsByPicture) {
  const std::string file = GetParam().file;
  test_support::TempDir dir;
  ComPtr<IMediaIndex> index;
  ASSERT_NO_FATAL_FAILURE(ComponentIndex(file, dir, &index));

  RenderedGraph graph({GetParam().file, false});
  ASSERT_EQ(graph.Render(), S_OK);
  ComPtr<quellmar::IQuellmarIndex> slot;
  ASSERT_EQ(graph.Demultiplexer()->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(slot->SetIndex(index.Get()), S_OK);
  ComPtr<quellmar::IQuellmarValue> value;
  ASSERT_EQ(graph.Demultiplexer()->QueryInterface(quellmar::IQuellmarValue::iid, value.ReleaseAndGetVoidAddress()), S_OK);
  int32_t stored = -1;
  EXPECT_EQ(value->GetValue(&stored), S_OK);
  EXPECT_EQ(value->SetValue(3), S_OK);

  ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  const std::vector<std::string> expected = FrameMd5(file + ".framemd5");
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, LONGLONG(expected.size()));
  ASSERT_TRUE(graph.RunToEnd());
  for (size_t n : {size_t(5), expected.size() - 1, size_t(0)}) {
    SCOPED_TRACE(n);
    std::vector<dshow_test::CapturedSample> got;
    ASSERT_NO_FATAL_FAILURE(PlayFromPicture(graph, seeking.Get(), n, &got));
    ASSERT_EQ(got.size(), expected.size() - n);
    EXPECT_EQ(got.front().start, 0);
    EXPECT_EQ(graph.PictureMd5(got.front()), expected[n]);
  }
  EXPECT_EQ(slot->SetIndex(nullptr), S_OK);
}

// MPEG-1 whose group-opening I picture (49 in file order) is typed 0:
// FFmpeg shows the three B pictures after it, then the last P picture of
// the group before. With the index builder's index, a seek to any picture
// of the two groups it joins shows FFmpeg's picture first.
TEST(LostGroupOpeningPicture, SeeksShowFfmpegsPicturesAroundIt) {
  RegisterBuiltinClasses();
  const std::string file = "ves_mpeg1_lost_gop_i.m1v";
  test_support::TempDir dir;
  ComPtr<IMediaIndex> index;
  ASSERT_NO_FATAL_FAILURE(ComponentIndex(file, dir, &index));
  RenderedGraph graph({file.c_str(), false});
  ASSERT_EQ(graph.Render(), S_OK);
  ComPtr<quellmar::IQuellmarIndex> slot;
  ASSERT_EQ(graph.Demultiplexer()->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(slot->SetIndex(index.Get()), S_OK);
  ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  const std::vector<std::string> expected = FrameMd5(file + ".framemd5");
  // FFmpeg's times (its stream time base): nothing is shown in the place
  // the P picture leaves, a period before the B pictures.
  const std::vector<std::string> times =
      test_support::CsvColumn(test_support::ReadCsv(file + ".shown.csv"), "best_effort_timestamp");
  ASSERT_EQ(times.size(), expected.size());
  const int64_t period = std::stoll(times[2]) - std::stoll(times[1]);
  ASSERT_GT(period, 0);
  auto ffmpegTime = [&](size_t n) { return std::stoll(times[n]) / period * 400'000; };
  ASSERT_TRUE(graph.RunToEnd());
  for (size_t n = 33; n < 60; ++n) {
    SCOPED_TRACE(n);
    std::vector<dshow_test::CapturedSample> got;
    ASSERT_NO_FATAL_FAILURE(PlayFromPicture(graph, seeking.Get(), n, &got));
    ASSERT_EQ(got.size(), expected.size() - n);
    EXPECT_EQ(got.front().start, 0);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(graph.PictureMd5(got[k]), expected[n + k]) << "picture " << n + k;
    // Each picture after the first at FFmpeg's time.
    for (size_t k = 1; k < 5; ++k)
      EXPECT_EQ(got[k].start - got[0].start, ffmpegTime(n + k) - ffmpegTime(n)) << "picture " << n + k;
  }
  EXPECT_EQ(slot->SetIndex(nullptr), S_OK);
}

// The MD5 of each picture as the oracles have it (I420), at the size of
// the type in force: the connection's until a sample brings another.
std::vector<std::string> PictureMd5s(const std::vector<dshow_test::CapturedSample>& samples, CMediaType type) {
  std::vector<std::string> md5s;
  for (const auto& s : samples) {
    if (s.type) type = *s.type;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    std::vector<uint8_t> bytes(s.bytes.begin(), s.bytes.begin() + s.actual);
    bytes = Yv12AsI420(bytes, info->bmiHeader.biWidth, info->bmiHeader.biHeight);
    md5s.push_back(Md5Hex(bytes.data(), bytes.size()));
  }
  return md5s;
}

// A transport stream whose MPEG-2 picture size changes twice: every picture
// it codes arrives, the last one of each size too (which the decoder still
// holds for reordering when the size changes), and a seek to that picture
// shows it first, at time 0.
TEST(PictureSizeChange, TheLastPictureOfEachSizeIsShownAndSeekable) {
  RegisterBuiltinClasses();
  const std::string file = "ts_mpeg2_size_change.ts";
  test_support::TempDir dir;
  ComPtr<IMediaIndex> index;
  ASSERT_NO_FATAL_FAILURE(ComponentIndex(file, dir, &index));
  RenderedGraph graph({file.c_str(), false});
  ASSERT_EQ(graph.Render(), S_OK);
  const CMediaType connected = graph.Sink()->Input()->CurrentMediaType();
  ComPtr<quellmar::IQuellmarIndex> slot;
  ASSERT_EQ(graph.Demultiplexer()->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress()),
            S_OK);
  ASSERT_EQ(slot->SetIndex(index.Get()), S_OK);
  ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_TRUE(graph.RunToEnd());

  const std::vector<std::string> expected = FrameMd5(file + ".framemd5");
  const auto whole = graph.Sink()->Samples();
  ASSERT_EQ(PictureMd5s(whole, connected), expected);
  // The pictures after which the size changes.
  std::vector<size_t> lastOfASize;
  for (size_t n = 1; n < whole.size(); ++n)
    if (whole[n].type) lastOfASize.push_back(n - 1);
  ASSERT_EQ(lastOfASize.size(), 2u);
  for (size_t n : lastOfASize) {
    SCOPED_TRACE(n);
    std::vector<dshow_test::CapturedSample> got;
    ASSERT_NO_FATAL_FAILURE(PlayFromPicture(graph, seeking.Get(), n, &got));
    ASSERT_EQ(got.size(), expected.size() - n);
    EXPECT_EQ(got.front().start, 0);
    const std::vector<std::string> md5s = PictureMd5s(got, graph.Sink()->Input()->CurrentMediaType());
    EXPECT_EQ(md5s.front(), expected[n]);
  }
}

const SeekCase kSeekFiles[] = {
    {"ts_mpeg2_mp2.ts", false}, {"ts_h264_aac.ts", true}, {"ts_mpeg2_open_gop.ts", false}, {"ts_h264_open_gop.ts", true}};
INSTANTIATE_TEST_SUITE_P(Files, FrameSeek, testing::ValuesIn(kSeekFiles), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// Seeded damage to whole files played through the whole graph: each file
// is refused at Render or plays to its end of stream, and Stop returns. A
// hang of any step aborts the run with the mutant's seed, it never blocks.
TEST(WholeGraphDamage, SeededMutationsAreRefusedOrEndTheStream) {
  RegisterBuiltinClasses();
  const char* const files[] = {"ts_mpeg2_mp2.ts", "ts_h264_aac.ts", "ts_mpeg2_open_gop.ts", "ves_mpeg2.m2v",
                               "es_h264.264"};
  HangWatchdog watchdog(std::chrono::seconds(60));
  test_support::TempDir dir;
  const uint64_t seed = test_support::Seed();
  const int iterations = test_support::Iterations(6);
  for (const char* file : files) {
    const std::vector<uint8_t> original = test_support::ReadTestData(file);
    ASSERT_FALSE(original.empty());
    for (int i = 0; i < iterations; ++i) {
      if (test_support::MutantIndex() >= 0 && i != test_support::MutantIndex()) continue;
      const std::string what = std::string(file) + " --seed=" + std::to_string(seed) + " --mutant=" + std::to_string(i);
      SCOPED_TRACE(what);
      std::mt19937_64 rng(seed * 1000003 + std::hash<std::string>{}(file) + uint64_t(i));
      std::vector<uint8_t> bytes = original;
      switch (rng() % 4) {
        case 0:  // scattered bit flips
          for (int k = 0; k < 64; ++k) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
          break;
        case 1:  // cut anywhere
          bytes.resize(rng() % bytes.size());
          break;
        case 2: {  // a run of noise
          const size_t at = rng() % bytes.size(), length = std::min<size_t>(1 + rng() % 4096, bytes.size() - at);
          for (size_t k = 0; k < length; ++k) bytes[at + k] = uint8_t(rng());
          break;
        }
        default: {  // a piece taken out
          const size_t at = rng() % bytes.size(), length = std::min<size_t>(1 + rng() % 20000, bytes.size() - at);
          bytes.erase(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + length));
          break;
        }
      }
      const std::string path = dir.File(std::string("mutant_") + file);
      {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      }
      watchdog.Begin(what);
      {
        RenderedGraph graph({file, false}, path);
        if (SUCCEEDED(graph.Render()) && graph.Sink()->Input()->IsConnected()) {
          EXPECT_TRUE(graph.RunToEnd(20000));
        }
      }
      watchdog.End();
    }
  }
}

using DllEntry = HRESULT (*)();

HRESULT CallEntry(const char* path, const char* entry) {
  HMODULE module = CoLoadLibrary(path);
  if (!module) return E_FAIL;
  auto call = reinterpret_cast<DllEntry>(GetProcAddress(module, entry));
  return call ? call() : E_FAIL;
}

CLSID ClassOf(IBaseFilter* filter) {
  CLSID clsid = GUID_NULL;
  filter->GetClassID(&clsid);
  return clsid;
}

// Registered at normal merit, below the MP4 demultiplexer, so that graph
// building tries that one first for MP4 files and these fall back.
TEST(RegisteredComponents, MeritIsNormalAndBelowTheMp4Demultiplexer) {
  dshow_test::TempRegistry registry;
  for (const char* path : {QUELLMAR_PATH, CALDRITH_PATH, OSTREVIN_PATH, DUNMARROW_PATH})
    ASSERT_EQ(CallEntry(path, "DllRegisterServer"), S_OK) << path;
  const auto mp4 = filter_registry::ReadFilter(mp4demux::CLSID_MP4SplitterFilter);
  ASSERT_TRUE(mp4);
  for (const CLSID& clsid : {quellmar::CLSID_Quellmar, outside::CLSID_Caldrith, outside::CLSID_Ostrevin}) {
    SCOPED_TRACE(GuidToString(clsid));
    const auto ours = filter_registry::ReadFilter(clsid);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->merit, DWORD(MERIT_NORMAL));
    EXPECT_LT(ours->merit, mp4->merit);
  }
}

// The comparison program's path: the registered components are found by
// intelligent connect between a file source and a YV12 FORMAT_VideoInfo
// sink, and the H.264 decoder's settings read back as set. The program
// looks for another maker's H.264 decoder class first; no component of
// that class is registered here, so it finds this one.
TEST(RegisteredComponents, IntelligentConnectFindsDemultiplexerAndDecoder) {
  dshow_test::TempRegistry registry;
  for (const char* path : {QUELLMAR_PATH, CALDRITH_PATH, OSTREVIN_PATH}) ASSERT_EQ(CallEntry(path, "DllRegisterServer"), S_OK) << path;

  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             graph.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IBaseFilter> source;
  const std::u16string path = Wide(test_support::TestDataPath("ts_h264_aac.ts"));
  ASSERT_EQ(graph->AddSourceFilter(path.c_str(), u"Source", source.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<CaptureSink> sink;
  sink.Attach(CaptureSink::Create());
  CMediaType yv12(MEDIATYPE_Video);
  yv12.subtype = MEDIASUBTYPE_YV12;
  sink->accepted.push_back(yv12);
  ASSERT_EQ(graph->AddFilter(sink.Get(), u"Sink"), S_OK);
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> out;
  source->EnumPins(pins.ReleaseAndGetAddressOf());
  ASSERT_EQ(pins->Next(1, out.ReleaseAndGetAddressOf(), nullptr), S_OK);
  ASSERT_EQ(graph->Connect(out.Get(), sink->Input()), S_OK);
  EXPECT_EQ(sink->Input()->CurrentMediaType().formattype, FORMAT_VideoInfo);
  EXPECT_EQ(sink->Input()->CurrentMediaType().subtype, MEDIASUBTYPE_YV12);

  ComPtr<IEnumFilters> filters;
  graph->EnumFilters(filters.ReleaseAndGetAddressOf());
  ComPtr<IBaseFilter> filter, decoder;
  bool demultiplexer = false;
  const CLSID preferred = MakeGuid("{6A270473-9994-4AEB-801F-BB2C4E56EE38}");
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    EXPECT_NE(ClassOf(filter.Get()), preferred);
    if (ClassOf(filter.Get()) == outside::CLSID_Caldrith) decoder = filter;
    demultiplexer |= ClassOf(filter.Get()) == quellmar::CLSID_Quellmar;
  }
  EXPECT_TRUE(demultiplexer);
  ASSERT_TRUE(decoder);

  ComPtr<IModuleConfig> config;
  ASSERT_EQ(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  const GUID setting = MakeGuid("{23E71B01-F642-4A66-8C90-9749A5C094A4}");
  ASSERT_EQ(StoreIntSetting(config.Get(), setting, 2), S_OK);
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(config->GetValue(&setting, &v), S_OK);
  EXPECT_EQ(v.intVal, 2);

  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()), S_OK);
  ASSERT_EQ(SUCCEEDED(control->Run()), true);
  ASSERT_TRUE(sink->WaitForEndOfStream(30000));
  control->Stop();
  EXPECT_EQ(sink->SampleCount(), test_support::ReadCsv("ts_h264_aac.ts.frames.csv").size() - 1);
  for (const char* path : {QUELLMAR_PATH, CALDRITH_PATH, OSTREVIN_PATH}) CallEntry(path, "DllUnregisterServer");
}

INSTANTIATE_TEST_SUITE_P(Files, RenderedFile, testing::ValuesIn(kFiles), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
