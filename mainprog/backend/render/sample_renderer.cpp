/*
 * Brings each arriving picture into `frame_` and passes that to the sink. The pin handles
 * connections and offers its own allocator; the renderer checks the media type, lays out `frame_`
 * for it and fills it in Render, which both sample callbacks use. The interface lock is held for
 * type changes, rendering and detaching the sink, so a picture is not delivered while the layout
 * or the sink changes. A new segment only sets `firstSample_`; the next OnReceiveFirstSample then
 * makes its start time the zero point.
 */
#include "mainprog/backend/render/sample_renderer.h"

#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

// ---- input pin ---------------------------------------------------------------------------

CSampleRendererInputPin::CSampleRendererInputPin(CSampleRenderer* renderer, HRESULT* phr)
    : CRendererInputPin(renderer, phr, u"Input"), renderer_(renderer) {
  // Create's single reference passes to `pictures_` without another AddRef; the pin holds it for
  // its lifetime.
  pictures_.Attach(CPictureAllocator::Create());
}

HRESULT CSampleRendererInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  if (!pictures_) return CRendererInputPin::GetAllocator(allocator);
  // This reference belongs to the caller, who releases it independently of the pin's own.
  pictures_->AddRef();
  *allocator = pictures_.Get();
  return S_OK;
}

HRESULT CSampleRendererInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  CAutoLock lock(&renderer_->m_InterfaceLock);
  if (riid == IID_IPinConnection) return GetInterface(static_cast<IPinConnection*>(this), ppv);
  return CRendererInputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSampleRendererInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  {
    CAutoLock lock(&renderer_->m_InterfaceLock);
    renderer_->firstSample_ = true;
  }
  return CRendererInputPin::NewSegment(tStart, tStop, rate);
}

HRESULT CSampleRendererInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    CAutoLock lock(m_pLock);
    // The same connector passes, which is how a format change arrives on a live connection. While
    // the filter is not stopped it also needs `m_bCanReconnectWhenActive`, which
    // DynamicQueryAccept sets.
    if (m_Connected && m_Connected.Get() != connector) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    // Every refusal past this point leaves the pin unconnected and without a type, even when it
    // was connected on entry. BreakConnect's own result is dropped so that the caller gets the
    // reason for the refusal.
    auto refuse = [&](HRESULT hr) {
      m_Connected = nullptr;
      m_mt.InitMediaType();
      GuardedCall([&] { return BreakConnect(); });
      return hr;
    };
    HRESULT hr = GuardedCall([&] { return CheckConnect(connector); });
    if (FAILED(hr)) return refuse(hr);
    CMediaType type(*mt);
    if (!type.IsValid()) return refuse(E_OUTOFMEMORY);
    hr = GuardedCall([&] { return CheckMediaType(&type); });
    if (hr != S_OK) {
      // A plain "no" (S_FALSE, E_FAIL or E_INVALIDARG) becomes the one code that says the type was
      // not accepted; other failures, such as E_OUTOFMEMORY, reach the caller unchanged.
      const bool typeRefusal = SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG;
      return refuse(typeRefusal ? VFW_E_TYPE_NOT_ACCEPTED : hr);
    }
    if (m_Connected.Get() != connector) m_Connected = connector;
    hr = GuardedCall([&] { return SetMediaType(&type); });
    if (SUCCEEDED(hr)) hr = GuardedCall([&] { return CompleteConnect(connector); });
    if (SUCCEEDED(hr)) return S_OK;
    return refuse(hr);
  });
}

HRESULT CSampleRendererInputPin::DynamicQueryAccept(const AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  CAutoLock lock(&renderer_->m_InterfaceLock);
  // Lets a following ReceiveConnection past its check for a stopped filter.
  m_bCanReconnectWhenActive = true;
  CMediaType type(*mt);
  if (!type.IsValid()) return E_OUTOFMEMORY;
  SetMediaType(&type);
  return QueryAccept(mt);
}

HRESULT CSampleRendererInputPin::DynamicDisconnect() {
  CAutoLock lock(&renderer_->m_InterfaceLock);
  return DisconnectInternal();
}

// ---- renderer ----------------------------------------------------------------------------

CSampleRenderer::CSampleRenderer(IFrameSink* sink, IUnknown* outer, const char* name, HRESULT* phr)
    : CBaseRenderer(CLSID_SampleRenderer, name, outer, phr,
                    [](CBaseRenderer* self, HRESULT* hr) {
                      return std::make_unique<CSampleRendererInputPin>(static_cast<CSampleRenderer*>(self), hr);
                    }),
      sink_(sink) {}

CSampleRenderer* CSampleRenderer::Create(IFrameSink* sink, HRESULT* phr) {
  auto* r = new CSampleRenderer(sink, nullptr, "Render", phr);
  // The count starts at zero, so this is the caller's reference. The object is returned even when
  // the constructor reported a failure, so the caller learns of that only through `phr`.
  r->AddRef();
  return r;
}

HRESULT CSampleRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSampleRenderer::CheckMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  if (*mt->Type() != MEDIATYPE_Video) return E_INVALIDARG;
  // Only the major type and subtype are judged here. Picture size and source rectangle are
  // examined when SetMediaType hands the type to `frame_`, so a type accepted here can still fail
  // there.
  if (*mt->Subtype() == MEDIASUBTYPE_YV12 || *mt->Subtype() == MEDIASUBTYPE_UYVY) return S_OK;
  return E_INVALIDARG;
}

HRESULT CSampleRenderer::SetMediaType(const CMediaType* mt) {
  if (!mt) return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  return frame_.SetType(mt);
}

void CSampleRenderer::DetachSink() {
  // Pictures reach the sink only under the interface lock.
  CAutoLock lock(&m_InterfaceLock);
  // Later pictures still go into `frame_`; Render merely skips the hand-over.
  sink_ = nullptr;
}

HRESULT CSampleRenderer::Render(IMediaSample* sample, bool exchange) {
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  CPictureAllocator* pictures = Pin().Pictures();
  const bool taken = exchange && pictures && pictures->GiveTo(sample, frame_);
  // The copy is tried only when no exchange took place. If it fails, the sink is not called, yet
  // the answer stays S_OK, so one unusable sample does not stop the stream.
  if (taken || SUCCEEDED(frame_.SetData(data, sample->GetActualDataLength()))) {
    frame_.SetTimes(sample, baseTime_);
    if (sink_) sink_->OnFrame(&frame_);
  }
  return S_OK;
}

HRESULT CSampleRenderer::DoRenderSample(IMediaSample* sample) {
  CAutoLock lock(&m_InterfaceLock);
  if (!sample) return E_POINTER;
  // A running renderer renders each sample once.
  return Render(sample, true);
}

void CSampleRenderer::OnReceiveFirstSample(IMediaSample* sample) {
  CAutoLock lock(&m_InterfaceLock);
  if (!sample) return;
  REFERENCE_TIME start = 0, stop = 0;
  sample->GetTime(&start, &stop);
  // With a first start of 5,000,000 (half a second in 100 ns units), a later sample starting at
  // 5,400,000 is stamped 400,000, or 40 ms.
  if (firstSample_) {
    firstSample_ = false;
    baseTime_ = start;
  }
  // An exchange would leave the frame buffer's old pixels in the sample, and rendering the same
  // sample again would then show those.
  Render(sample, false);
}
