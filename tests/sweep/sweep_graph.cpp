/*
 * Builds a DirectShow playback graph for one sweep row and connects it pin by pin with
 * ConnectDirect, so the graph puts no filter of its own choice in between. The row's container
 * text picks the demultiplexer and its coding text the decoder; the last filter is a sink that
 * captures the pictures. Open has to succeed before Run is of use, because it fills the members
 * for the filters and for seeking. Files that go through the MPEG demultiplexer also get an index,
 * once the chain is connected.
 */
#include "tests/sweep/sweep_graph.h"

#include "moduleconfig/interfaces.h"
#include "mp4demux/filter/mp4_splitter_filter.h"
#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/decoder_params.h"
#include "outside/avisplitter/avi_splitter_filter.h"
#include "outside/caldrith/caldrith_filter.h"
#include "outside/ostrevin/ostrevin_filter.h"
#include "outside/quellmar/quellmar_filter.h"
#include "outside/quellmar/tests/component_index.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/registration.h"
#include "platform/text/utf.h"

namespace sweep {
namespace {

// Turns a freshly created object into an owning filter pointer. In the DirectShow base classes a
// new CUnknown starts with a reference count of zero, so this query takes the first reference. A
// null object gives an empty pointer, which Open reports as E_FAIL.
ComPtr<IBaseFilter> AsFilter(CUnknown* made) {
  ComPtr<IBaseFilter> filter;
  if (made) made->NonDelegatingQueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
  return filter;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Compares prefixes, case included, so a container cell may go on with further words. The names
// must agree with the list in ThroughMpegDemultiplexer.
bool IsoMedia(const Row& row) {
  return StartsWith(row.container, "MP4") || StartsWith(row.container, "MOV") || StartsWith(row.container, "3GP");
}

// The tests narrow the choice down: the first takes whatever is neither AVI nor ISO media, the
// second takes ISO media, and AVI is what remains for the last line.
ComPtr<IBaseFilter> DemultiplexerFor(const Row& row) {
  HRESULT hr = S_OK;
  if (ThroughMpegDemultiplexer(row)) return AsFilter(quellmar::CQuellmarFilter::CreateInstance(nullptr, &hr));
  if (IsoMedia(row)) return AsFilter(mp4demux::CMP4SplitterFilter::CreateInstance(nullptr, &hr));
  return AsFilter(avisplitter::CAviSplitterFilter::CreateInstance(nullptr, &hr));
}

// Halcyd decodes with the exact IDCT, as FFmpeg's simple IDCT does.
ComPtr<IBaseFilter> DecoderFor(const Row& row) {
  HRESULT hr = S_OK;
  // Codings are matched by prefix too, and one that is not named here goes on to Halcyd.
  if (StartsWith(row.coding, "h264")) return AsFilter(outside::CreateCaldrith(nullptr, &hr));
  if (StartsWith(row.coding, "mpeg2") || StartsWith(row.coding, "mpeg1"))
    return AsFilter(outside::CreateOstrevin(nullptr, &hr));
  ComPtr<IBaseFilter> halcyd = AsFilter(mpeg4dec::CMpeg4DecoderFilter::CreateInstance(nullptr, &hr));
  ComPtr<IModuleConfig> config;
  // Without its configuration interface the decoder is given up rather than used with another
  // IDCT, since its pictures are to match FFmpeg's.
  if (!halcyd || FAILED(halcyd->QueryInterface(IID_IModuleConfig, config.ReleaseAndGetVoidAddress()))) return {};
  VARIANT precision{};
  precision.vt = VT_UI4;
  precision.ulVal = 1;
  if (FAILED(config->SetValue(&mpeg4dec::decoder_params::kIdctPrecision, &precision)) ||
      FAILED(config->ApplyChanges(nullptr)))
    return {};
  return halcyd;
}

// Returns the first pin of the wanted direction, or an empty pointer. With `video` set, a pin
// counts when the first media type it offers is video; later types are not looked at.
ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION want, bool video) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return {};
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION dir;
    if (FAILED(pin->QueryDirection(&dir)) || dir != want) continue;
    if (!video) return pin;
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf()))) continue;
    AM_MEDIA_TYPE* type = nullptr;
    if (types->Next(1, &type, nullptr) != S_OK) continue;
    const bool isVideo = type->majortype == MEDIATYPE_Video;
    // The answer is copied out before this call, which frees the type together with its format
    // block.
    DeleteMediaType(type);
    if (isVideo) return pin;
  }
  return {};
}

// The pin must be connected already: ConnectionMediaType fails on an unconnected pin and the
// result is then 0. The period is in 100 ns units, so 25 pictures a second give 400000. A format
// other than FORMAT_VideoInfo also gives 0.
REFERENCE_TIME FramePeriodOf(IPin* pin) {
  AM_MEDIA_TYPE type{};
  if (FAILED(pin->ConnectionMediaType(&type))) return 0;
  REFERENCE_TIME period = 0;
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER) && type.pbFormat)
    period = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
  // ConnectionMediaType fills a copy whose format block belongs to the caller, so it is freed
  // here, after the period has been read from it.
  FreeMediaType(type);
  return period;
}

}  // namespace

SweepGraph::SweepGraph() {
  RegisterBuiltinClasses();
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                   graph_.ReleaseAndGetVoidAddress());
  graph_->QueryInterface(IID_IMediaControl, control_.ReleaseAndGetVoidAddress());
}

// The destructor body runs before the members are released, so the graph is stopped while its
// filters and the sink still exist.
SweepGraph::~SweepGraph() {
  if (control_) control_->Stop();
}

HRESULT SweepGraph::Open(const Row& row) {
  demux_ = DemultiplexerFor(row);
  decoder_ = DecoderFor(row);
  if (!demux_ || !decoder_) return E_FAIL;
  sink_.Attach(dshow_test::CaptureSink::Create());
  CMediaType yv12(MEDIATYPE_Video);
  yv12.subtype = MEDIASUBTYPE_YV12;
  // YV12 is the one type put on the sink's list, which makes the last connection depend on the
  // decoder offering it.
  sink_->accepted.push_back(yv12);
  graph_->AddFilter(demux_.Get(), u"Demultiplexer");
  graph_->AddFilter(decoder_.Get(), u"Decoder");
  graph_->AddFilter(sink_.Get(), u"Sink");
  const std::u16string path = Utf8ToUtf16(PathOf(row));
  HRESULT hr = graph_->AddSourceFilter(path.c_str(), u"Source", source_.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  const ComPtr<IPin> fileOut = PinOf(source_.Get(), PINDIR_OUTPUT, false);
  const ComPtr<IPin> demuxIn = PinOf(demux_.Get(), PINDIR_INPUT, false);
  if (!fileOut || !demuxIn) return E_FAIL;
  if (FAILED(hr = graph_->ConnectDirect(fileOut.Get(), demuxIn.Get(), nullptr))) return hr;
  // Looked up after the input is connected, because a demultiplexer learns from the file which
  // streams it has to offer.
  const ComPtr<IPin> videoOut = PinOf(demux_.Get(), PINDIR_OUTPUT, true);
  if (!videoOut) return VFW_E_NOT_CONNECTED;
  const ComPtr<IPin> decoderIn = PinOf(decoder_.Get(), PINDIR_INPUT, false);
  if (FAILED(hr = graph_->ConnectDirect(videoOut.Get(), decoderIn.Get(), nullptr))) return hr;
  framePeriod_ = FramePeriodOf(videoOut.Get());
  const ComPtr<IPin> decoderOut = PinOf(decoder_.Get(), PINDIR_OUTPUT, false);
  if (FAILED(hr = graph_->ConnectDirect(decoderOut.Get(), sink_->Input(), nullptr))) return hr;
  if (ThroughMpegDemultiplexer(row) && FAILED(hr = AttachIndex(row)))
    return hr;
  // Seeking is asked of the decoder's output pin, not of the graph, so the frame format is set on
  // that pin's interface.
  if (FAILED(hr = decoderOut->QueryInterface(IID_IMediaSeeking, seeking_.ReleaseAndGetVoidAddress()))) return hr;
  return seeking_->SetTimeFormat(&TIME_FORMAT_FRAME);
}

// The index file lies in dir_, which is declared first among the members and so destroyed last,
// after the filters have been released.
HRESULT SweepGraph::AttachIndex(const Row& row) {
  ComPtr<IMediaIndex> index;
  HRESULT hr = quellmar::testing::ComponentIndex(PathOf(row), dir_.File("index.vlmix"), TARSENEL_PATH, MORVALE_PATH,
                                                 &index);
  if (FAILED(hr)) return hr;
  ComPtr<quellmar::IQuellmarIndex> slot;
  if (FAILED(hr = demux_->QueryInterface(quellmar::IQuellmarIndex::iid, slot.ReleaseAndGetVoidAddress()))) return hr;
  return slot->SetIndex(index.Get());
}

// SUCCEEDED also accepts S_FALSE, which IMediaControl::Run returns while filters are still on
// their way to the running state.
bool SweepGraph::Run() { return control_ && SUCCEEDED(control_->Run()); }

}  // namespace sweep
