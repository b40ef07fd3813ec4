/*
 * Assembles and drives the filter graph that reads a file, splits it and hands one video stream to
 * the sink. Build starts from an empty graph and joins source and demultiplexer, trying the MPEG
 * one first and the MP4 one if that refuses the connection; the sink is added but stays
 * unconnected until Connect picks an output pin. Run and Stop then control the delivery, and
 * Progress reads either the graph's byte position or the sink's byte count. Every Build begins
 * with Release, so pointers taken from an earlier graph must not be kept across it.
 */
#include "bufferanalysis/analysis_graph.h"

#include <chrono>
#include <thread>

#include "bufferanalysis/demux_loader.h"
#include "bufferanalysis/notifier.h"
#include "moduleconfig/interfaces.h"
#include "platform/com/module_loader.h"
#include "platform/com/variant.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/registration.h"
#include "platform/text/utf.h"

namespace vessrin {
namespace {

constexpr GUID kAnnexBOutput = MakeGuid("{CF66BF89-1023-4614-8978-3AC0E6379671}");
// The largest 64-bit value; Progress treats a position or duration equal to it as unknown.
constexpr LONGLONG kNoPosition = 0x7FFFFFFFFFFFFFFF;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  auto pins = pin_walk::Pins(filter, direction);
  return pins.empty() ? ComPtr<IPin>() : pins.front();
}

// Switches the MP4 demultiplexer to start-code output for H.264, which the
// stream detection needs.
void SwitchOnAnnexB(IBaseFilter* demux) {
  ComPtr<IModuleConfig> config;
  if (FAILED(demux->QueryInterface(IModuleConfig::iid, config.ReleaseAndGetVoidAddress())) || !config) return;
  ComPtr<IParamConfig> param;
  if (SUCCEEDED(config->GetParamConfig(&kAnnexBOutput, param.ReleaseAndGetAddressOf())) && param) {
    Variant on;
    // The parameter itself supplies the value that goes with the name "On", so no numeric setting
    // is hard-coded here.
    if (SUCCEEDED(param->GetValueByName(u"On", on.Ptr()))) param->SetValue(on.Ptr(), FALSE);
  }
  // The callee may store a string or object in this VARIANT, so it is initialised before the call
  // and cleared after it.
  VARIANT error;
  VariantInit(&error);
  config->ApplyChanges(&error);
  VariantClear(&error);
}

}  // namespace

bool IsVideoPinName(const std::u16string& name) {
  for (const char16_t* word : {u"Video", u"H264", u"VES", u"AVC", u"VC1"})
    if (name.find(word) != std::u16string::npos) return true;
  return false;
}

// The countdown moves only on video-named pins, because && skips n-- for the others. With outputs
// "Audio", "Video", "H264" and n = 1, this gives "H264", while VideoOutputPin with n = 1 gives
// "Video".
ComPtr<IPin> NthVideoPin(IBaseFilter* filter, int n) {
  if (!filter || n < 0) return {};
  for (auto& pin : pin_walk::Pins(filter, PINDIR_OUTPUT))
    if (IsVideoPinName(pin_walk::PinName(pin.Get())) && n-- == 0) return pin;
  return {};
}

ComPtr<IPin> VideoOutputPin(IBaseFilter* filter, int n) {
  if (!filter || n < 0) return {};
  auto pins = pin_walk::Pins(filter, PINDIR_OUTPUT);
  if (static_cast<size_t>(n) >= pins.size()) return {};
  return IsVideoPinName(pin_walk::PinName(pins[static_cast<size_t>(n)].Get())) ? pins[static_cast<size_t>(n)]
                                                                                : ComPtr<IPin>();
}

// A failed step returns at once and leaves the members built so far in place; the next Build or
// the destructor releases them.
HRESULT AnalysisGraph::Build(const std::string& file) {
  Release();
  RegisterBuiltinClasses();
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IGraphBuilder::iid,
                                graph_.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;

  const std::u16string wideName = Utf8ToUtf16(file);
  hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IBaseFilter::iid,
                        source_.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  ComPtr<IFileSourceFilter> load;
  hr = source_.As(&load);
  if (FAILED(hr)) return hr;
  hr = load->Load(wideName.c_str(), nullptr);
  if (FAILED(hr)) return hr;
  hr = graph_->AddFilter(source_.Get(), wideName.c_str());
  if (FAILED(hr)) return hr;

  hr = LoadDemultiplexer(graph_.Get(), CLSID_MpegDemultiplexer, u"MPEG Demuxer", &demux_);
  if (FAILED(hr)) return hr;
  ComPtr<IPin> sourceOut = FirstPin(source_.Get(), PINDIR_OUTPUT);
  ComPtr<IPin> demuxIn = FirstPin(demux_.Get(), PINDIR_INPUT);
  if (!sourceOut || !demuxIn) return E_FAIL;
  // A direct connection lets the graph insert no other filters, so failure here means the MPEG
  // demultiplexer does not take this source's data.
  if (FAILED(graph_->ConnectDirect(sourceOut.Get(), demuxIn.Get(), nullptr))) {
    RemoveFilter(demux_.Get());
    // LoadDemultiplexer refuses a pointer that already holds a filter, so demux_ must be empty
    // before the fallback loads into it.
    demux_.Reset();
    hr = BuildMp4Fallback(sourceOut.Get());
    if (FAILED(hr)) return hr;
  }

  // Create reports errors through hr, so it starts as success. A null sink is checked first, as hr
  // may still say S_OK then.
  hr = S_OK;
  sink_.Attach(CTransFilter::Create(feed_, &hr, sinkCapacity_));
  if (!sink_) return E_OUTOFMEMORY;
  if (FAILED(hr)) return hr;
  hr = graph_->AddFilter(sink_.Get(), u"TransFilter");
  if (FAILED(hr)) return hr;

  if (FAILED(hr = graph_.As(&control_))) return hr;
  if (FAILED(hr = graph_.As(&seeking_))) return hr;
  ComPtr<IMediaFilter> clock;
  if (FAILED(hr = graph_.As(&clock))) return hr;
  // Without a reference clock nothing is timed to presentation, so the file is delivered as fast
  // as the sink takes it.
  return clock->SetSyncSource(nullptr);
}

HRESULT AnalysisGraph::BuildMp4Fallback(IPin* sourceOut) {
  HRESULT hr = LoadDemultiplexer(graph_.Get(), CLSID_Mp4Demultiplexer, u"MP4 Demuxer", &demux_);
  if (FAILED(hr)) return hr;
  SwitchOnAnnexB(demux_.Get());
  ComPtr<IPin> demuxIn = FirstPin(demux_.Get(), PINDIR_INPUT);
  if (!demuxIn) return E_FAIL;
  hr = graph_->ConnectDirect(sourceOut, demuxIn.Get(), nullptr);
  if (FAILED(hr)) Notify(text::kFormatNotSupported, text::kCaptionError);
  return hr;
}

// The index counts video-named pins only, whereas Connect counts every output pin.
HRESULT AnalysisGraph::VideoPinName(int index, std::u16string* name) {
  ComPtr<IPin> pin = NthVideoPin(demux_.Get(), index);
  if (!pin) return E_FAIL;
  *name = pin_walk::PinName(pin.Get());
  return S_OK;
}

HRESULT AnalysisGraph::Connect(int index) {
  if (!graph_ || !sink_) return E_FAIL;
  ComPtr<IPin> video = VideoOutputPin(demux_.Get(), index);
  if (!video) return E_FAIL;
  IPin* sinkIn = sink_->GetPin(0);
  ComPtr<IPin> peer;
  // Reconnecting to another pin needs the sink's input free. Disconnect breaks only the side it is
  // given, so it is called for the peer and then for the sink.
  if (SUCCEEDED(sinkIn->ConnectedTo(peer.ReleaseAndGetAddressOf())) && peer) {
    HRESULT hr = graph_->Disconnect(peer.Get());
    if (FAILED(hr)) return hr;
    if (FAILED(hr = graph_->Disconnect(sinkIn))) return hr;
  }
  // The result is kept to the end so that a success code other than S_OK also reaches the caller.
  const HRESULT connected = graph_->ConnectDirect(video.Get(), sinkIn, nullptr);
  WaitForState();
  // Cleared first, so a graph that cannot seek in bytes falls back to the sink's byte count in
  // Progress.
  byteProgress_ = false;
  if (SUCCEEDED(connected) && seeking_ && seeking_->IsFormatSupported(&TIME_FORMAT_BYTE) == S_OK) {
    HRESULT hr = seeking_->SetTimeFormat(&TIME_FORMAT_BYTE);
    if (FAILED(hr)) return hr;
    byteProgress_ = true;
    WaitForState();
  }
  return connected;
}

// Polls while a state change is still pending, at most 20 times with 100 ms between, so it gives
// up after about two seconds.
void AnalysisGraph::WaitForState() {
  if (!control_) return;
  OAFilterState state;
  for (int i = 0; i < 20 && control_->GetState(0, &state) == VFW_S_STATE_INTERMEDIATE; ++i) Sleep(100);
}

// The hold set by Stop or PauseFeed is lifted before the graph starts, so the first deliveries can
// be fed.
HRESULT AnalysisGraph::Run() {
  if (!control_) return E_FAIL;
  if (sink_) sink_->SetHold(false);
  stopped_ = false;
  return control_->Run();
}

HRESULT AnalysisGraph::Stop() {
  if (!control_) return E_FAIL;
  // The hold stops deliveries from being fed; the sink's wait ends with
  // the renderer's Stop, so a held streaming thread is released.
  if (sink_) sink_->SetHold(true);
  HRESULT hr = control_->Stop();
  // On failure stopped_ keeps its value, so Release still tries to stop a graph that was running.
  if (FAILED(hr)) return hr;
  if (seeking_) {
    // Zero is the start of the file whether positions are in bytes or in time.
    LONGLONG start = 0;
    seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    WaitForState();
  }
  stopped_ = true;
  return S_OK;
}

// Breaks both ends of each connection before the filter leaves the graph. The caller's pointer is
// not reset here.
void AnalysisGraph::RemoveFilter(IBaseFilter* filter) {
  if (!filter) return;
  if (graph_) {
    for (PIN_DIRECTION direction : {PINDIR_OUTPUT, PINDIR_INPUT}) {
      for (auto& pin : pin_walk::Pins(filter, direction)) {
        ComPtr<IPin> peer = pin_walk::PeerOf(pin.Get());
        if (!peer) continue;
        graph_->Disconnect(peer.Get());
        graph_->Disconnect(pin.Get());
      }
    }
    graph_->RemoveFilter(filter);
  }
}

// The order matters: deliveries stop first, and graph_ goes last because RemoveFilter needs it to
// disconnect pins. Since fileSize_ becomes 0, SetSource has to be called after Build, not before.
void AnalysisGraph::Release() {
  if (graph_ && !stopped_) Stop();
  seeking_.Reset();
  control_.Reset();
  RemoveFilter(demux_.Get());
  demux_.Reset();
  RemoveFilter(source_.Get());
  source_.Reset();
  RemoveFilter(sink_.Get());
  sink_.Reset();
  graph_.Reset();
  fileSize_ = 0;
  byteProgress_ = false;
}

int AnalysisGraph::Progress() {
  if (byteProgress_ && seeking_ && sink_ && sink_->GetPin(0)->IsConnected()) {
    LONGLONG current = 0, duration = 0;
    if (SUCCEEDED(seeking_->GetCurrentPosition(&current)) && SUCCEEDED(seeking_->GetDuration(&duration)) &&
        current != kNoPosition && duration != kNoPosition && duration > 0 && current >= 0)
      return static_cast<int>(std::min<LONGLONG>(current, duration) * 100 / duration);
  }
  // Fallback when no byte position can be had: bytes the sink received against the file size,
  // rounded down, so 3000 of 8000 gives 37. The sink gets only one stream of the file, so this can
  // stay below 100.
  if (sourceOpen_ && fileSize_ > 0 && sink_ && sink_->BytesReceived() > 0) {
    const uint64_t received = sink_->BytesReceived();
    return static_cast<int>(std::min<uint64_t>(received, static_cast<uint64_t>(fileSize_)) * 100 /
                            static_cast<uint64_t>(fileSize_));
  }
  return 0;
}

}  // namespace vessrin
