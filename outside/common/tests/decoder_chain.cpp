/*
 * Builds a chain of push source, decoder and capture sink and takes it through pause, run and
 * stop. The constructor connects the pins from upstream to downstream and leaves the outcome in
 * `connected`, which has to be S_OK before the chain is played or its output type is read. Each
 * state change is handed the filters with the sink first and the source last.
 */
#include "outside/common/tests/decoder_chain.h"

#include "outside/caldrith/caldrith_filter.h"
#include "outside/ostrevin/ostrevin_filter.h"
#include "tests/dshow/graph_state.h"

namespace outside_test {

using namespace dshow_test;

outside::COutsideDecoder* NewDecoder(bool h264) {
  HRESULT hr = S_OK;
  CUnknown* made = h264 ? outside::CreateCaldrith(nullptr, &hr) : outside::CreateOstrevin(nullptr, &hr);
  auto* decoder = static_cast<outside::COutsideDecoder*>(made);
  // A new CUnknown object has a count of zero; this is the reference that callers take over with
  // Attach.
  if (decoder) decoder->NonDelegatingAddRef();
  return decoder;
}

DecoderChain::DecoderChain(const CMediaType& input, bool h264, std::vector<ScriptedSample> samples,
                           IMemAllocator* sinkAllocator) {
  source.Attach(PushSource::Create(input));
  source->samples = std::move(samples);
  decoder.Attach(NewDecoder(h264));
  sink.Attach(CaptureSink::Create());
  // Has to come before the decoder's output connects, because the allocator is agreed while the
  // pins connect.
  if (sinkAllocator) sink->Input()->NotifyAllocator(sinkAllocator, FALSE);
  connected = source->Output()->Connect(decoder->Input(), nullptr);
  // Tried only after the first connection succeeded, so `connected` keeps the first failure.
  if (connected == S_OK) connected = decoder->Output()->Connect(sink->Input(), nullptr);
}

DecoderChain::~DecoderChain() {
  // DirectShow refuses to disconnect a pin while its filter is not stopped.
  Stop();
  for (IPin* pin : std::initializer_list<IPin*>{source->Output(), decoder->Input(), decoder->Output(), sink->Input()})
    pin->Disconnect();
}

HRESULT DecoderChain::Play() {
  HRESULT hr = PauseAll({sink.Get(), decoder.Get(), source.Get()});
  if (FAILED(hr)) return hr;
  return RunAll({sink.Get(), decoder.Get(), source.Get()});
}

void DecoderChain::Stop() { StopAll({sink.Get(), decoder.Get(), source.Get()}); }

bool DecoderChain::PlayToEnd(int ms) {
  if (SUCCEEDED(Play()) && sink->WaitForEndOfStream(ms)) return true;
  // Nothing streams once this returns: callers go on to drop the sink's
  // callback and the objects it reaches.
  Stop();
  return false;
}

// Reads the format block as a VIDEOINFOHEADER, so the output pin must have been connected.
int DecoderChain::Width() const {
  return reinterpret_cast<const VIDEOINFOHEADER*>(decoder->Output()->CurrentMediaType().pbFormat)->bmiHeader.biWidth;
}
int DecoderChain::Height() const {
  return reinterpret_cast<const VIDEOINFOHEADER*>(decoder->Output()->CurrentMediaType().pbFormat)->bmiHeader.biHeight;
}
GUID DecoderChain::Subtype() const { return decoder->Output()->CurrentMediaType().subtype; }

}  // namespace outside_test
