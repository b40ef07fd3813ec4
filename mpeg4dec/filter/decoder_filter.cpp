#include "mpeg4dec/filter/decoder_filter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mpeg4dec/filter/input_pin.h"
#include "mpeg4dec/filter/output_pin.h"
#include "platform/com/task_mem.h"

namespace mpeg4dec {
namespace {

constexpr CLSID kAboutPage = MakeGuid("{FC31293E-3239-4C12-8FC6-B2B09F62FA3F}");
constexpr CLSID kSettingsPage = MakeGuid("{78A09728-E250-47CE-A383-0AADAA9359E2}");
constexpr LONG kTemplateWidth = 320;
constexpr LONG kTemplateHeight = 240;

}  // namespace

CUnknown* CMpeg4DecoderFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  return CreateWithEngine(outer, phr, nullptr);
}

CMpeg4DecoderFilter* CMpeg4DecoderFilter::CreateWithEngine(IUnknown* outer, HRESULT* phr,
                                                           DecoderStreamFactory factory) {
  if (!phr) return nullptr;
  CMpeg4DecoderFilter* filter = nullptr;
  try {
    filter = new CMpeg4DecoderFilter(outer, factory);
  } catch (const std::bad_alloc&) {
    filter = nullptr;
  }
  if (!filter) {
    *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  // Resetting the parameters hands out references to the filter; they must
  // not bring its count back to zero while it is being made.
  ++filter->m_cRef;
  const HRESULT hr = filter->Init();
  --filter->m_cRef;
  if (FAILED(hr)) {
    // A filter without its pins or its engine holder is never handed out.
    delete filter;
    *phr = E_OUTOFMEMORY;
    return nullptr;
  }
  *phr = S_OK;
  return filter;
}

CMpeg4DecoderFilter::CMpeg4DecoderFilter(IUnknown* outer, DecoderStreamFactory factory)
    : CBaseFilter("CMpeg4DecoderFilter", outer, &filterLock_, CLSID_Mpeg4DecoderFilter),
      config_(GetOwner(), this, &params_) {
  streaming_.inputFormat.bmiHeader.biWidth = kTemplateWidth;
  streaming_.inputFormat.bmiHeader.biHeight = kTemplateHeight;
  streaming_.outputFormat.bmiHeader.biWidth = kTemplateWidth;
  streaming_.outputFormat.bmiHeader.biHeight = kTemplateHeight;
  holder_.reset(new (std::nothrow) CEngineHolder(factory));
}

HRESULT CMpeg4DecoderFilter::Init() {
  if (!holder_) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  try {
    input_ = std::make_unique<CDecoderInputPin>(this, &filterLock_, &hr);
    if (FAILED(hr)) return hr;
    output_ = std::make_unique<CDecoderOutputPin>(this, &filterLock_, &hr);
    if (FAILED(hr)) return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = config_.ResetToDefaults();
  if (FAILED(hr)) return hr;
  streaming_.stopping = true;
  return S_OK;
}

CMpeg4DecoderFilter::~CMpeg4DecoderFilter() {
  CAutoLock filter(&filterLock_);
  CAutoLock streaming(&streamingLock_);
  if (holder_) holder_->Destroy();
  output_.reset();
  input_.reset();
  holder_.reset();
}

HRESULT CMpeg4DecoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IPersist || riid == IID_IPersistStream || riid == IID_IModuleConfig)
    return GetInterface(static_cast<IModuleConfig*>(&config_), ppv);
  if (riid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
  if (riid == IID_FilterObjectAlt) return GetInterface(NonDelegatingUnknown(), ppv);
  if (riid == IID_IDecoderFrameInfo) return GetInterface(static_cast<IDecoderFrameInfo*>(this), ppv);
  if (riid == IID_IDecoderRefusals) return GetInterface(static_cast<IDecoderRefusals*>(this), ppv);
  if (riid == IID_IDataBlobNotify) return GetInterface(static_cast<IDataBlobNotify*>(this), ppv);
  if (riid == IID_FilterObjectRefused) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CMpeg4DecoderFilter::GetPin(int n) {
  if (n == 0) return input_.get();
  if (n == 1) return output_.get();
  return nullptr;
}

HRESULT CMpeg4DecoderFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_Mpeg4DecoderFilter;
  return S_OK;
}

bool CMpeg4DecoderFilter::BothPinsConnected() const {
  return input_ && output_ && input_->IsConnected() && output_->IsConnected();
}

// ---- state ------------------------------------------------------------------

HRESULT CMpeg4DecoderFilter::Stop() {
  CAutoLock filter(&filterLock_);
  // Samples arriving from now on are refused before the streaming lock is
  // waited for; a delivery in progress finishes first.
  streaming_.stopping = true;
  CAutoLock streaming(&streamingLock_);
  if (m_State == State_Stopped) return S_OK;
  if (!BothPinsConnected()) {
    m_State = State_Stopped;
    streaming_.endOfStreamSent = false;
    return S_OK;
  }
  holder_->Destroy();
  blobSource_.Clear();
  output_->EndUse();
  const HRESULT hr = CBaseFilter::Stop();
  if (SUCCEEDED(hr)) streaming_.endOfStreamSent = false;
  return hr;
}

HRESULT CMpeg4DecoderFilter::Pause() {
  CAutoLock filter(&filterLock_);
  if (m_State == State_Paused) return S_OK;
  const bool inputConnected = input_->IsConnected();
  if (inputConnected && output_->IsConnected()) {
    if (m_State == State_Stopped) {
      CAutoLock streaming(&streamingLock_);
      const HRESULT hr = StartStreaming();
      if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
  }
  if (inputConnected) {
    m_State = State_Stopped;
    return E_INVALIDARG;
  }
  // Nothing will ever arrive: the output learns so once per run.
  if (!streaming_.endOfStreamSent) {
    output_->DeliverEndOfStream();
    streaming_.endOfStreamSent = true;
  }
  return CBaseFilter::Pause();
}

HRESULT CMpeg4DecoderFilter::Run(REFERENCE_TIME tStart) {
  CAutoLock filter(&filterLock_);
  if (!input_->IsConnected()) input_->EndOfStream();
  return CBaseFilter::Run(tStart);
}

// ---- parameters -------------------------------------------------------------

void CMpeg4DecoderFilter::OnDecoderParamsCommitted(const tagMpeg4DecoderParams& values) {
  bool reconnectNow = false;
  {
    // The streaming thread reads the values and writes the same option
    // block before each sample.
    CAutoLock streaming(&streamingLock_);
    const uint32_t oldDeinterlace = params_.deinterlace;
    const uint32_t deinterlace = values.deinterlace;
    params_ = values;
    const uint32_t skip = params_.skipMode == kSkipObeyQuality ? streaming_.effectiveSkip : params_.skipMode;
    streaming_.options = BuildDecoderOptions(params_, skip, streaming_.options);
    holder_->SetOptions(&streaming_.options);

    // Interlace flags in the output types follow "renderer deinterlacing"
    // on or off. A change still owed is measured against the value the
    // output was last negotiated with, so that only undoing it drops it.
    const uint32_t negotiated = streaming_.pendingRenegotiation ? deinterlaceNegotiated_ : oldDeinterlace;
    const bool needsNewType = (negotiated == kDeinterlaceRenderer) != (deinterlace == kDeinterlaceRenderer);
    if (!needsNewType || !output_->IsConnected()) {
      // An unconnected output builds its types from the current value
      // when it connects.
      streaming_.pendingRenegotiation = false;
    } else if (IsStopped() && BothPinsConnected()) {
      streaming_.pendingRenegotiation = false;
      reconnectNow = true;
    } else if (!streaming_.pendingRenegotiation) {
      deinterlaceNegotiated_ = oldDeinterlace;
      streaming_.pendingRenegotiation = true;
    }
  }
  // A failing reconnection leaves the old type; nothing is reported.
  if (reconnectNow && m_pGraph) m_pGraph->Reconnect(output_.get());
}

// ---- property pages, picture record, data blob ---------------------------------

HRESULT CMpeg4DecoderFilter::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  pages->cElems = 0;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(2 * sizeof(GUID)));
  if (!pages->pElems) return E_OUTOFMEMORY;
  pages->pElems[0] = kAboutPage;
  pages->pElems[1] = kSettingsPage;
  pages->cElems = 2;
  return S_OK;
}

HRESULT CMpeg4DecoderFilter::GetFrameInfo(DecodedFrameInfo** out) {
  if (!out) return E_POINTER;
  // Callers read the record at once: a stale pointer must not survive a
  // filter without an engine.
  *out = nullptr;
  return holder_->GetFrameInfo(out);
}

HRESULT CMpeg4DecoderFilter::AddSink(IDataBlobSink* sink) { return blobSource_.AddSink(sink); }
HRESULT CMpeg4DecoderFilter::RemoveSink(IDataBlobSink* sink) { return blobSource_.RemoveSink(sink); }
HRESULT CMpeg4DecoderFilter::GetData(DWORD* tag, const BYTE** data, DWORD* size) {
  return blobSource_.GetData(tag, data, size);
}

void CMpeg4DecoderFilter::BlobStore::SetDataBlob(const DWORD* tag, const BYTE* data, const DWORD* size) {
  if (!tag || !data || !size) return;
  try {
    bytes_.assign(data, data + *size);
  } catch (const std::bad_alloc&) {
    bytes_.clear();
    return;
  }
  tag_ = *tag;
  const std::vector<IDataBlobSink*> sinks = sinks_;
  for (IDataBlobSink* sink : sinks) {
    try {
      sink->OnDataBlob();
    } catch (...) {
      // One failing sink does not keep the others from hearing.
    }
  }
}

HRESULT CMpeg4DecoderFilter::BlobStore::AddSink(IDataBlobSink* sink) {
  if (!sink) return E_POINTER;
  try {
    sinks_.push_back(sink);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (bytes_.empty()) return S_OK;
  try {
    return sink->OnDataBlob();
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CMpeg4DecoderFilter::BlobStore::RemoveSink(IDataBlobSink* sink) {
  const auto it = std::find(sinks_.begin(), sinks_.end(), sink);
  if (it != sinks_.end()) sinks_.erase(it);
  return S_OK;
}

HRESULT CMpeg4DecoderFilter::BlobStore::GetData(DWORD* tag, const BYTE** data, DWORD* size) const {
  if (!tag || !size) return E_POINTER;
  if (bytes_.empty()) return E_FAIL;
  *tag = tag_;
  *size = static_cast<DWORD>(bytes_.size());
  if (data) *data = bytes_.data();
  return S_OK;
}

void CMpeg4DecoderFilter::BlobStore::Clear() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  tag_ = 0;
}

}  // namespace mpeg4dec
