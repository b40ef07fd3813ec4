/*
 * Assembles and drives a playback graph for an MP4 file. The constructor makes the graph and the
 * splitter; Open adds source, decoder and sink and renders the video pin. Run then starts
 * playback, while FrameSeeking reaches the seeking interface through the pin that feeds the sink.
 */
#include "mpeg4dec/filter/tests/mp4_decoding_graph.h"

#include "mpeg4dec/filter/decoder_filter.h"
#include "outside/caldrith/caldrith_filter.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "platform/text/utf.h"

namespace mpeg4dec_test {

Mp4DecodingGraph::Mp4DecodingGraph() {
  // CoCreateInstance can only find the graph class once it is registered.
  RegisterBuiltinClasses();
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                   graph_.ReleaseAndGetVoidAddress());
  graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
  HRESULT hr = S_OK;
  CUnknown* made = mp4demux::CMP4SplitterFilter::CreateInstance(nullptr, &hr);
  // A new CUnknown object starts with a count of zero; this adds the reference that Attach takes
  // over.
  if (made) made->NonDelegatingAddRef();
  splitter_.Attach(static_cast<mp4demux::CMP4SplitterFilter*>(made));
  graph_->AddFilter(splitter_.Get(), u"MP4 Demultiplexer");
}

Mp4DecodingGraph::~Mp4DecodingGraph() {
  // Streaming has to end before the members release the filters.
  if (control_) control_->Stop();
}

HRESULT Mp4DecodingGraph::Open(const std::string& path, bool h264) {
  HRESULT hr = graph_->AddSourceFilter(Utf8ToUtf16(path).c_str(), u"AsyncReader", source_.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IPin> out;
  ComPtr<IEnumPins> pins;
  source_->EnumPins(pins.ReleaseAndGetAddressOf());
  if (pins->Next(1, out.ReleaseAndGetAddressOf(), nullptr) != S_OK) return E_FAIL;
  if (FAILED(hr = graph_->ConnectDirect(out.Get(), splitter_->GetPin(0), nullptr))) return hr;

  ComPtr<IBaseFilter> decoder;
  CUnknown* made = h264 ? outside::CreateCaldrith(nullptr, &hr) : mpeg4dec::CMpeg4DecoderFilter::CreateInstance(nullptr, &hr);
  if (!made) return hr;
  made->NonDelegatingQueryInterface(IID_IBaseFilter, decoder.ReleaseAndGetVoidAddress());
  graph_->AddFilter(decoder.Get(), u"Decoder");
  sink_.Attach(dshow_test::CaptureSink::Create());
  CMediaType yv12(MEDIATYPE_Video);
  yv12.subtype = MEDIASUBTYPE_YV12;
  // With YV12 as the only accepted type, the decoder has to settle on it.
  sink_->accepted.push_back(yv12);
  graph_->AddFilter(sink_.Get(), u"Render");
  // Pin 0 is the input connected above, so the search starts at 1. Decoder and sink are already in
  // the graph, where Render tries them first.
  for (int i = 1; i < splitter_->GetPinCount(); ++i) {
    CMediaType type;
    if (splitter_->GetPin(i)->GetMediaType(0, &type) == S_OK && type.majortype == MEDIATYPE_Video)
      return graph_->Render(splitter_->GetPin(i));
  }
  return E_FAIL;
}

bool Mp4DecodingGraph::Run() { return control_ && SUCCEEDED(control_->Run()); }

ComPtr<IMediaSeeking> Mp4DecodingGraph::FrameSeeking() const {
  ComPtr<IPin> upstream;
  ComPtr<IMediaSeeking> seeking;
  if (sink_ && SUCCEEDED(sink_->Input()->ConnectedTo(upstream.ReleaseAndGetAddressOf())))
    upstream->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress());
  // Any answer but S_OK counts as a refusal, so a caller never gets an interface that still counts
  // in another unit.
  if (!seeking || seeking->SetTimeFormat(&TIME_FORMAT_FRAME) != S_OK) return {};
  return seeking;
}

}  // namespace mpeg4dec_test
