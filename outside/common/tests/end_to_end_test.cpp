// Whole graphs built by Render: file source → demultiplexer → decoder →
// capture sink. Every picture FFmpeg decodes from the file arrives, in
// order, with the same content, the last one too.

#include <gtest/gtest.h>

#include <string>

#include "moduleconfig/interfaces.h"
#include "mp4demux/filter/mp4_splitter_filter.h"
#include "outside/caldrith/caldrith_filter.h"
#include "outside/common/tests/decoder_chain.h"
#include "outside/common/tests/decoder_test_support.h"
#include "outside/quellmar/quellmar_filter.h"
#include "outside/quellmar/tests/index_fake.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "tests/dshow/capture_sink.h"
#include "tests/dshow/temp_registry.h"
#include "tests/support/test_data.h"

namespace {

using namespace outside_test;
using dshow_test::CaptureSink;

struct FileCase {
  const char* file;
  bool mp4;  // through the MP4 demultiplexer
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

const FileCase kFiles[] = {
    {"ts_mpeg2_mp2.ts", false},     {"ts_h264_aac.ts", false},     {"ts_mpeg2_open_gop.ts", false},
    {"ts_h264_open_gop.ts", false}, {"ves_mpeg2.m2v", false},      {"ves_mpeg1.m1v", false},
    {"es_h264.264", false},         {"mp4_h264_aac.mp4", true},
};

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

ComPtr<IBaseFilter> AsFilter(CUnknown* made) {
  ComPtr<IBaseFilter> filter;
  if (made) made->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

class RenderedGraph {
 public:
  explicit RenderedGraph(const FileCase& c) {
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
    const std::u16string path = Wide(test_support::TestDataPath(c.file));
    EXPECT_EQ(graph_->AddSourceFilter(path.c_str(), u"Source", source_.ReleaseAndGetAddressOf()), S_OK);
  }
  ~RenderedGraph() {
    if (control_) control_->Stop();
  }

  HRESULT Render() {
    ComPtr<IPin> out;
    ComPtr<IEnumPins> pins;
    source_->EnumPins(pins.ReleaseAndGetAddressOf());
    if (pins->Next(1, out.ReleaseAndGetAddressOf(), nullptr) != S_OK) return E_FAIL;
    return graph_->Render(out.Get());
  }
  bool RunToEnd(int ms = 30000) {
    graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
    return control_ && SUCCEEDED(control_->Run()) && sink_->WaitForEndOfStream(ms);
  }
  CaptureSink* Sink() const { return sink_.Get(); }
  IBaseFilter* Demultiplexer() const { return demux_.Get(); }
  // Seeking as a renderer does it: through the decoder's output pin.
  ComPtr<IMediaSeeking> SeekingAtSink() const {
    ComPtr<IPin> decoderOut;
    ComPtr<IMediaSeeking> seeking;
    if (SUCCEEDED(sink_->Input()->ConnectedTo(decoderOut.ReleaseAndGetAddressOf())))
      decoderOut->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
    return seeking;
  }

 private:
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
  const std::vector<std::string> expected = FrameMd5(file + ".framemd5");
  const size_t pictures = test_support::ReadCsv(file + ".frames.csv").size() - 1;
  const auto got = graph.Sink()->Samples();
  ASSERT_EQ(got.size(), pictures);
  ASSERT_EQ(expected.size(), pictures);
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(graph.Sink()->Input()->CurrentMediaType().pbFormat);
  for (size_t i = 0; i < got.size(); ++i) {
    std::vector<uint8_t> bytes(got[i].bytes.begin(), got[i].bytes.begin() + got[i].actual);
    bytes = Yv12AsI420(bytes, info->bmiHeader.biWidth, info->bmiHeader.biHeight);
    EXPECT_EQ(Md5Hex(bytes.data(), bytes.size()), expected[i]) << "picture " << i;
  }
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
  ComPtr<quellmar::IQuellmarIndex> slot;
  ASSERT_EQ(graph.Demultiplexer()->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress()), S_OK);
  const auto entries = quellmar::testing::EntriesOf(file, GetParam().h264);
  ASSERT_EQ(slot->SetIndex(quellmar::testing::MakeFakeIndex(entries).Get()), S_OK);
  ComPtr<IMediaSeeking> seeking = graph.SeekingAtSink();
  ASSERT_TRUE(seeking);
  ASSERT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  ASSERT_TRUE(graph.RunToEnd());

  const std::vector<std::string> expected = FrameMd5(file + ".framemd5");
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(graph.Sink()->Input()->CurrentMediaType().pbFormat);
  std::vector<size_t> targets;
  for (size_t n = 0; n < expected.size(); n += 7) targets.push_back(n);
  targets.push_back(expected.size() - 1);
  for (size_t n : targets) {
    SCOPED_TRACE(n);
    graph.Sink()->Clear();
    LONGLONG position = LONGLONG(n);
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(graph.Sink()->WaitForEndOfStream(20000));
    const auto got = graph.Sink()->Samples();
    ASSERT_FALSE(got.empty());
    // Preroll never reaches the sink: the first picture is the target.
    EXPECT_EQ(got.front().start, 0);
    std::vector<uint8_t> bytes(got.front().bytes.begin(), got.front().bytes.begin() + got.front().actual);
    bytes = Yv12AsI420(bytes, info->bmiHeader.biWidth, info->bmiHeader.biHeight);
    EXPECT_EQ(Md5Hex(bytes.data(), bytes.size()), expected[n]);
    EXPECT_EQ(got.size(), expected.size() - n);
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

// The comparison program's path: the registered components are found by
// intelligent connect between a file source and a YV12 FORMAT_VideoInfo
// sink, and the H.264 decoder's settings read back as set.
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
  while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    if (ClassOf(filter.Get()) == outside::CLSID_Caldrith) decoder = filter;
    demultiplexer |= ClassOf(filter.Get()) == quellmar::CLSID_Quellmar;
  }
  EXPECT_TRUE(demultiplexer);
  ASSERT_TRUE(decoder);

  ComPtr<IModuleConfig> config;
  ASSERT_EQ(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()), S_OK);
  const GUID setting = MakeGuid("{23E71B01-F642-4A66-8C90-9749A5C094A4}");
  ComPtr<IParamConfig> param;
  ASSERT_EQ(config->GetParamConfig(&setting, param.ReleaseAndGetAddressOf()), S_OK);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_INT;
  v.intVal = 2;
  ASSERT_EQ(param->SetValue(&v, FALSE), S_OK);
  VARIANT error;
  VariantInit(&error);
  ASSERT_EQ(config->ApplyChanges(&error), S_OK);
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
