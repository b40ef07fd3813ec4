/*
 * Builds a filter graph around one AVI splitter and drives it for the tests. The constructor makes
 * the graph and the splitter, Open connects a file source to it, and with that connection come the
 * output pins that AttachSinks or RenderVideoThroughDecoder link to capture sinks. Waiting,
 * seeking and picture digests all go through those sinks, so they need one of the two calls first.
 */
#include "outside/avisplitter/tests/avi_graph.h"

#include "moduleconfig/interfaces.h"
#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/decoder_params.h"
#include "outside/caldrith/caldrith_filter.h"
#include "outside/ostrevin/ostrevin_filter.h"
#include "outside/common/tests/decoder_test_support.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "platform/text/utf.h"

namespace avisplitter::testing {
namespace {

// Takes the first reference to a filter fresh from its factory, and passes a null on as null. The
// interface asked for is IBaseFilter whatever T is, so T has to be that type.
template <class T>
ComPtr<T> Made(CUnknown* made) {
  ComPtr<T> out;
  if (made) made->NonDelegatingQueryInterface(IID_IBaseFilter, out.ReleaseAndGetVoidAddress());
  return out;
}

}  // namespace

AviGraph::AviGraph() {
  RegisterBuiltinClasses();
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                   graph_.ReleaseAndGetVoidAddress());
  graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
  HRESULT hr = S_OK;
  CUnknown* made = CAviSplitterFilter::CreateInstance(nullptr, &hr);
  // The new object starts without a reference. Attach adds none, so the one taken here is the one
  // splitter_ later releases.
  if (made) made->NonDelegatingAddRef();
  splitter_.Attach(static_cast<CAviSplitterFilter*>(made));
  graph_->AddFilter(splitter_.Get(), u"AVI Splitter Filter");
}

// Members are released after this body, so the graph stops while its filters still exist.
AviGraph::~AviGraph() { Stop(); }

HRESULT AviGraph::Open(const std::string& path) {
  const std::u16string wide = Utf8ToUtf16(path);
  HRESULT hr = graph_->AddSourceFilter(wide.c_str(), u"AsyncReader", source_.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IPin> out;
  ComPtr<IEnumPins> pins;
  source_->EnumPins(pins.ReleaseAndGetAddressOf());
  // Next answers S_FALSE, which is not a failure code, when there is no pin; hence the comparison
  // with S_OK.
  if (pins->Next(1, out.ReleaseAndGetAddressOf(), nullptr) != S_OK) return E_FAIL;
  return graph_->ConnectDirect(out.Get(), splitter_->GetPin(0), nullptr);
}

void AviGraph::AttachSinks(bool countOnly) {
  // One empty slot per output first: a refused connection leaves its slot null, and sink i still
  // belongs to output i.
  sinks_.assign(OutputCount(), {});
  for (size_t i = 0; i < OutputCount(); ++i) {
    ComPtr<dshow_test::CaptureSink> sink;
    sink.Attach(dshow_test::CaptureSink::Create());
    sink->countOnly = countOnly;
    graph_->AddFilter(sink.Get(), u"Sink");
    if (SUCCEEDED(graph_->ConnectDirect(Output(i), sink->Input(), nullptr))) sinks_[i] = sink;
  }
}

HRESULT AviGraph::RenderVideoThroughDecoder(Decoder which) {
  HRESULT hr = S_OK;
  ComPtr<IBaseFilter> decoder;
  if (which == Decoder::H264 || which == Decoder::Mpeg2) {
    decoder = Made<IBaseFilter>(which == Decoder::H264 ? outside::CreateCaldrith(nullptr, &hr)
                                                       : outside::CreateOstrevin(nullptr, &hr));
    if (!decoder) return hr;
  } else {
    decoder = Made<IBaseFilter>(mpeg4dec::CMpeg4DecoderFilter::CreateInstance(nullptr, &hr));
    if (!decoder) return hr;
    ComPtr<IModuleConfig> config;
    if (FAILED(decoder->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()))) return E_NOINTERFACE;
    VARIANT precision{};
    precision.vt = VT_UI4;
    precision.ulVal = 1;
    // Set and applied before the decoder joins the graph. A refusal ends the call, so no digest is
    // taken from pictures decoded with another precision.
    if (FAILED(hr = config->SetValue(&mpeg4dec::decoder_params::kIdctPrecision, &precision))) return hr;
    if (FAILED(hr = config->ApplyChanges(nullptr))) return hr;
  }
  graph_->AddFilter(decoder.Get(), u"Decoder");
  ComPtr<dshow_test::CaptureSink> sink;
  sink.Attach(dshow_test::CaptureSink::Create());
  CMediaType yv12(MEDIATYPE_Video);
  yv12.subtype = MEDIASUBTYPE_YV12;
  // PictureMd5 reads the captured bytes as YV12, so that is the type the sink lists.
  sink->accepted.push_back(yv12);
  graph_->AddFilter(sink.Get(), u"Render");
  sinks_ = {sink};
  for (size_t i = 0; i < OutputCount(); ++i) {
    CMediaType type;
    if (Output(i)->GetMediaType(0, &type) != S_OK || type.majortype != MEDIATYPE_Video) continue;
    // Render tries filters already in the graph before registered ones, which is why the decoder
    // and the sink were added above.
    return graph_->Render(Output(i));
  }
  return E_FAIL;
}

bool AviGraph::Run() { return control_ && SUCCEEDED(control_->Run()); }
bool AviGraph::Pause() { return control_ && SUCCEEDED(control_->Pause()); }
void AviGraph::Stop() {
  if (control_) control_->Stop();
}

bool AviGraph::WaitForEndOfStream(int ms) {
  // The sinks are waited for in turn, each with the full time, so two sinks may take up to twice
  // ms. Empty slots are passed over.
  for (auto& sink : sinks_)
    if (sink && !sink->WaitForEndOfStream(ms)) return false;
  return true;
}

ComPtr<IMediaEventEx> AviGraph::Events() const {
  ComPtr<IMediaEventEx> events;
  graph_->QueryInterface(IID_IMediaEventEx, events.ReleaseAndGetVoidAddress());
  return events;
}

ComPtr<IMediaSeeking> AviGraph::SeekingAtSink(size_t i) const {
  ComPtr<IPin> upstream;
  ComPtr<IMediaSeeking> seeking;
  // The pin asked is the one feeding the sink: the decoder's output when there is a decoder, else
  // the splitter's.
  if (Sink(i) && SUCCEEDED(Sink(i)->Input()->ConnectedTo(upstream.ReleaseAndGetAddressOf())))
    upstream->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
  return seeking;
}

ComPtr<IMediaSeeking> AviGraph::FrameSeekingAtSink() const {
  ComPtr<IMediaSeeking> seeking = SeekingAtSink(0);
  if (!seeking || seeking->SetTimeFormat(&TIME_FORMAT_FRAME) != S_OK) return {};
  return seeking;
}

bool AviGraph::SeekAndPlayOut(IMediaSeeking* seeking, LONGLONG frame) {
  // Emptied before the seek, because in a running graph samples of the new pass may arrive as soon
  // as the position is set.
  Sink(0)->Clear();
  LONGLONG position = frame;
  return seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning) == S_OK &&
         Sink(0)->WaitForEndOfStream(20000);
}

ComPtr<IMediaSeeking> AviGraph::PlayThroughDecoder(const std::string& path, Decoder which) {
  if (Open(path) != S_OK || RenderVideoThroughDecoder(which) != S_OK) return {};
  ComPtr<IMediaSeeking> seeking = FrameSeekingAtSink();
  if (!seeking || !Run() || !WaitForEndOfStream(20000)) return {};
  return seeking;
}

std::vector<std::string> AviGraph::PictureMd5s() const {
  std::vector<std::string> md5s;
  for (const dshow_test::CapturedSample& s : Sink(0)->Samples())
    md5s.push_back(PictureMd5(s, Sink(0)->Input()->CurrentMediaType()));
  return md5s;
}

std::string PictureMd5(const dshow_test::CapturedSample& sample, const AM_MEDIA_TYPE& type) {
  // The bitmap header lies at a different offset in the two format blocks, so the format type has
  // to choose the cast.
  const BITMAPINFOHEADER& bitmap = type.formattype == FORMAT_VideoInfo2
                                       ? reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader
                                       : reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  // The buffer may be longer than the picture; only the bytes delivered count. The height below
  // may be negative, which marks a top-down bitmap, hence its absolute value.
  std::vector<uint8_t> bytes(sample.bytes.begin(), sample.bytes.begin() + sample.actual);
  bytes = outside_test::Yv12AsI420(bytes, bitmap.biWidth, std::abs(bitmap.biHeight));
  return outside_test::Md5Hex(bytes.data(), bytes.size());
}

}  // namespace avisplitter::testing
