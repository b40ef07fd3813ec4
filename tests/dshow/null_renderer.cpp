/*
 * Records what reaches a renderer instead of drawing it. The first-sample hook stores the bytes of
 * each paused picture; a render first sends any quality message scripted for its index, then logs
 * its times and can block until released. Both logs are written under logLock_ and the getters
 * return copies made under it, so a test can read them while samples still arrive.
 */
#include "tests/dshow/null_renderer.h"

#include "platform/dshow/errors.h"

namespace dshow_test {

NullRenderer::NullRenderer() : CBaseRenderer(GUID_NULL, "NullRenderer", nullptr, nullptr) {}

NullRenderer* NullRenderer::Create() {
  auto* r = new NullRenderer();
  r->AddRef();
  return r;
}

HRESULT NullRenderer::CheckMediaType(const CMediaType* mt) {
  if (acceptedSubtypes.empty()) return S_OK;
  for (const GUID& sub : acceptedSubtypes)
    if (*mt->Subtype() == sub) return S_OK;
  return S_FALSE;
}

HRESULT NullRenderer::DoRenderSample(IMediaSample* sample) {
  // The count of earlier renders is the index of this one, so the first sample looks up key 0.
  size_t index = size_t(renders_.load());
  auto scripted = scriptedQuality.find(index);
  if (scripted != scriptedQuality.end()) {
    ComPtr<IQualityControl> qc;
    if (IPin* up = m_InputPin.GetConnected())
      if (SUCCEEDED(up->QueryInterface(IID_IQualityControl, qc.ReleaseAndGetVoidAddress())))
        qc->Notify(this, scripted->second);
  }
  Render r;
  ComPtr<IReferenceClock> clock;
  if (SUCCEEDED(GetSyncSource(clock.ReleaseAndGetAddressOf())) && clock) clock->GetTime(&r.clockTime);
  REFERENCE_TIME stop;
  sample->GetTime(&r.start, &stop);
  {
    std::lock_guard lock(logLock_);
    log_.push_back(r);
  }
  // Raised after the entry is in the log, so whoever sees a count of 3 also finds three entries.
  ++renders_;
  if (holdEachRender) {
    released_ = false;
    if (WaitUntil([this] { return released_.load(); }) == VFW_E_STATE_CHANGED) ++holdResults;
  }
  return S_OK;
}

std::vector<NullRenderer::Render> NullRenderer::RenderLog() {
  std::lock_guard lock(logLock_);
  return log_;
}

void NullRenderer::OnReceiveFirstSample(IMediaSample* sample) {
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  std::vector<uint8_t> bytes;
  if (data) bytes.assign(data, data + sample->GetActualDataLength());
  std::lock_guard lock(logLock_);
  paused_.push_back(std::move(bytes));
  ++firstSamples_;
}

std::vector<std::vector<uint8_t>> NullRenderer::PausedPictures() {
  std::lock_guard lock(logLock_);
  return paused_;
}

}  // namespace dshow_test
