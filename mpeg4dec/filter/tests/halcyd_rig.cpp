/*
 * Builds compressed video types and drives one decoder filter between a scripted source and a
 * capture sink. The constructor joins filter and sink to the graph, ConnectInput adds the source,
 * and ConnectOutput links the sink. Feed and EndOfStream go past the source and call the input pin
 * directly.
 */
#include "mpeg4dec/filter/tests/halcyd_rig.h"

#include <cstring>

#include "platform/dshow/allocator.h"
#include "platform/dshow/guids.h"
#include "tests/dshow/graph_state.h"

namespace halcyd_test {

CMediaType CompressedType(const char* subtype, int32_t width, int32_t height, std::span<const uint8_t> config,
                          REFERENCE_TIME frameDuration) {
  CMediaType mt(MEDIATYPE_Video);
  const GUID sub = FourccGuid(MakeFourcc(subtype));
  mt.SetSubtype(&sub);
  mt.SetFormatType(&FORMAT_VideoInfo);
  BYTE* block = mt.AllocFormatBuffer(ULONG(sizeof(VIDEOINFOHEADER) + config.size()));
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(block);
  info->AvgTimePerFrame = frameDuration;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biCompression = MakeFourcc(subtype);
  // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (!config.empty()) std::memcpy(block + sizeof(VIDEOINFOHEADER), config.data(), config.size());
  mt.SetVariableSize();
  mt.SetTemporalCompression(TRUE);
  return mt;
}

HalcydRig::HalcydRig(mpeg4dec::DecoderStreamFactory factory) {
  HRESULT hr = S_OK;
  filter = mpeg4dec::CMpeg4DecoderFilter::CreateWithEngine(nullptr, &hr, factory);
  // The other members then stay null, and the destructor skips its teardown on the same test.
  if (filter == nullptr) return;
  // filterRef holds the reference; filter, input and output are raw pointers and hold none.
  filter->NonDelegatingQueryInterface(IID_IBaseFilter, filterRef.ReleaseAndGetVoidAddress());
  input = filter->InputPin();
  output = filter->OutputPin();
  graph.Attach(new dshow_test::StubGraph);
  sink.Attach(dshow_test::CaptureSink::Create());
  graph->Join(filterRef.Get(), u"Halcyd");
  graph->Join(sink.Get(), u"Sink");
}

HalcydRig::~HalcydRig() {
  if (!filter) return;
  // DirectShow pins refuse to disconnect unless their filter is stopped, so this comes first.
  Stop();
  // Disconnect acts on one pin only, so both ends of each connection are told.
  if (source) {
    source->Output()->Disconnect();
    input->Disconnect();
  }
  output->Disconnect();
  sink->Input()->Disconnect();
  if (source) source->JoinFilterGraph(nullptr, nullptr);
  filterRef->JoinFilterGraph(nullptr, nullptr);
  sink->JoinFilterGraph(nullptr, nullptr);
}

HRESULT HalcydRig::ConnectInput(const CMediaType& type) {
  source.Attach(dshow_test::PushSource::Create(type));
  // Handed over only here: fill sourceSamples before calling ConnectInput.
  source->samples = sourceSamples;
  graph->Join(source.Get(), u"Source");
  return source->Output()->Connect(input, nullptr);
}

HRESULT HalcydRig::ConnectOutput() { return output->Connect(sink->Input(), nullptr); }

HRESULT HalcydRig::Pause() {
  // A source with nothing to send stays stopped: the test feeds the input.
  if (source && !source->samples.empty()) return dshow_test::PauseAll({sink.Get(), filterRef.Get(), source.Get()});
  return dshow_test::PauseAll({sink.Get(), filterRef.Get()});
}

HRESULT HalcydRig::Run() {
  if (source && !source->samples.empty()) return dshow_test::RunAll({sink.Get(), filterRef.Get(), source.Get()});
  return dshow_test::RunAll({sink.Get(), filterRef.Get()});
}

// Unlike Pause and Run, this includes a source that has no samples.
HRESULT HalcydRig::Stop() {
  if (source) return dshow_test::StopAll({sink.Get(), filterRef.Get(), source.Get()});
  return dshow_test::StopAll({sink.Get(), filterRef.Get()});
}

HRESULT HalcydRig::Feed(const FeedSample& s) {
  HRESULT hr = S_OK;
  // The sample takes a writable pointer while s is const, hence the copy; it has to outlive
  // Receive.
  std::vector<uint8_t> bytes = s.bytes;
  // A free-standing sample: it starts with our reference.
  auto* sample = new CMediaSample("feed", nullptr, &hr, bytes.data(), LONG(bytes.size()));
  if (s.start) {
    REFERENCE_TIME start = *s.start;
    // Without a stop time SetTime gets null, and the fallback value goes unread. Without a start
    // the sample carries no times.
    REFERENCE_TIME stop = s.stop.value_or(start);
    sample->SetTime(&start, s.stop ? &stop : nullptr);
  }
  sample->SetDiscontinuity(s.discontinuity);
  sample->SetPreroll(s.preroll);
  sample->SetSyncPoint(TRUE);
  hr = input->Receive(sample);
  sample->Release();
  return hr;
}

HRESULT HalcydRig::EndOfStream() { return input->EndOfStream(); }

}  // namespace halcyd_test
