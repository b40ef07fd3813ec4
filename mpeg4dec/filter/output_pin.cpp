/*
 * Hands decoded pictures to the downstream pin and keeps the connection's type in step with the
 * engine. For a picture, the caller takes a buffer with GetOutputSample, fills it through
 * CopyPicture, passes it to DeliverPicture and lets go of it with ReleaseOutputSample; sample_
 * carries the buffer between these calls. SetOutputType turns a media type into the output fields
 * of the filter state and the engine's conversion; connecting, a buffer that brings a new type,
 * and ChangeOutputFormat all lead to it. Where this pin takes both m_pLock and the streaming lock,
 * m_pLock comes first.
 */
#include "mpeg4dec/filter/output_pin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/input_pin.h"
#include "mpeg4dec/filter/output_media_types.h"
#include "mpeg4dec/filter/video_info_bitmap.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/seeking.h"

namespace mpeg4dec {
namespace {

// The engine writes these bottom-up whatever the connection's biHeight.
bool IsRgbFourcc(uint32_t fourcc) {
  return fourcc == MakeFourcc("BGR4") || fourcc == MakeFourcc("BGR3") || fourcc == MakeFourcc("R555") ||
         fourcc == MakeFourcc("R565");
}

// Engine times closer than this (100 ns units) carry no duration.
constexpr REFERENCE_TIME kNoDuration = 100;
constexpr REFERENCE_TIME kMaxTime = 0x7FFFFFFFFFFFFFFF;

// Sample flags of a picture marked for the renderer's deinterlacing.
constexpr DWORD kInterlacedSampleFlags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;

}  // namespace

CDecoderOutputPin::CDecoderOutputPin(CMpeg4DecoderFilter* filter, CCritSec* filterLock, HRESULT* phr)
    : CDynamicOutputPin("Video Out", filter, filterLock, phr, u"Video Out"), filter_(filter) {
  // Size changes and interlace marking move the connection while running.
  m_bCanReconnectWhenActive = true;
}

CDecoderOutputPin::~CDecoderOutputPin() = default;

HRESULT CDecoderOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
    if (ppv == nullptr) return E_POINTER;
    CAutoLock lock(m_pLock);
    // Created on first request and kept until BreakConnect; Attach takes over the one reference
    // CreatePosPassThru returned.
    if (!position_) {
      IUnknown* inner = nullptr;
      const HRESULT hr = CreatePosPassThru(static_cast<IPin*>(this), FALSE, filter_->InputPin(), &inner);
      if (FAILED(hr)) return hr;
      position_.Attach(inner);
    }
    return position_->QueryInterface(riid, ppv);
  }
  return CDynamicOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CDecoderOutputPin::CheckMediaType(const CMediaType* mt) {
  if (mt == nullptr) return E_POINTER;
  if (!filter_->InputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
  return CheckOutputMediaType(*mt);
}

HRESULT CDecoderOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (mt == nullptr) return E_POINTER;
  if (!filter_->InputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
  CAutoLock lock(filter_->StreamingLock());
  const bool vmr = filter_->Params().deinterlace == kDeinterlaceRenderer;
  return BuildOutputMediaType(position, filter_->State().inputFormat, vmr, mt);
}

HRESULT CDecoderOutputPin::CompleteConnect(IPin* receivePin) {
  if (!filter_->InputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
  {
    CAutoLock lock(m_pLock);
    CMediaType type;
    // The type the receiving pin reports wins; the pin's own m_mt serves when there is no report.
    if (receivePin == nullptr || receivePin->ConnectionMediaType(&type) != S_OK) type = m_mt;
    // This must precede the base call, whose allocator negotiation reaches DecideBufferSize, which
    // reads the FOURCC and size stored here.
    if (FAILED(SetOutputType(type))) return VFW_E_TYPE_NOT_ACCEPTED;
  }
  return CDynamicOutputPin::CompleteConnect(receivePin);
}

HRESULT CDecoderOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  if (allocator == nullptr || props == nullptr) return E_POINTER;
  if (!filter_->InputPin()->IsConnected()) return E_UNEXPECTED;
  int64_t bytes = 0;
  {
    CAutoLock lock(filter_->StreamingLock());
    const auto& s = filter_->State();
    bytes = PictureBytes(CEngineHolder::GetBitsPerPixel(s.outputFourcc), s.outputFormat.bmiHeader.biWidth,
                         s.outputFormat.bmiHeader.biHeight);
  }
  if (bytes <= 0) return E_FAIL;
  props->cBuffers = 1;
  props->cbBuffer = static_cast<LONG>(bytes);
  props->cbAlign = 1;
  props->cbPrefix = 0;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = allocator->SetProperties(props, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may report success while granting less than was asked; a smaller buffer could not
  // hold a whole picture.
  if (actual.cBuffers < 1 || actual.cbBuffer < props->cbBuffer) return E_FAIL;
  return S_OK;
}

HRESULT CDecoderOutputPin::BreakConnect() {
  CAutoLock lock(m_pLock);
  {
    CAutoLock streaming(filter_->StreamingLock());
    filter_->State().outputFourcc = kNoOutputFourcc;
    filter_->State().bottomUp = false;
  }
  position_ = nullptr;
  return CDynamicOutputPin::BreakConnect();
}

HRESULT CDecoderOutputPin::Active() {
  if (!IsConnected()) return S_OK;
  // Inactive leaves the stop event set, so it has to be cleared before streaming starts again.
  filter_->StopEvent()->Reset();
  CDynamicOutputPin::Active();
  return S_OK;
}

HRESULT CDecoderOutputPin::Inactive() {
  CAutoLock lock(m_pLock);
  CAutoLock streaming(filter_->StreamingLock());
  // The sample goes back before the base class decommits the allocator, since a decommit finishes
  // only once its buffers are returned.
  ReleaseOutputSample();
  filter_->StopEvent()->Set();
  // The graph's configuration is held only while streaming: the graph
  // holds this filter.
  SetConfigInfo(nullptr, filter_->StopEvent());
  CDynamicOutputPin::Inactive();
  return S_OK;
}

HRESULT CDecoderOutputPin::Notify(IBaseFilter*, Quality q) {
  filter_->OnQuality(q);
  return filter_->OnQuality(q);
}

HRESULT CDecoderOutputPin::DeliverBeginFlush() {
  // Set before the flush goes downstream so that a dynamic reconnection waiting on this event
  // gives up; DeliverEndFlush clears it again.
  filter_->StopEvent()->Set();
  return CDynamicOutputPin::DeliverBeginFlush();
}

HRESULT CDecoderOutputPin::DeliverEndFlush() {
  filter_->StopEvent()->Reset();
  return CDynamicOutputPin::DeliverEndFlush();
}

void CDecoderOutputPin::SetGraphConfig(IGraphConfig* config, Event* stopEvent) {
  // Kept as well as handed to the base class, because ChangeOutputFormat passes the event to the
  // graph's Reconnect.
  stopEvent_ = stopEvent;
  SetConfigInfo(config, stopEvent);
}

void CDecoderOutputPin::ResetPreviousStart() {
  // With no previous start, the next picture lacking a duration takes the stream's frame duration
  // instead of its distance from an older picture.
  previousStart_ = 0;
  havePrevious_ = false;
}

// ---- the decoding path --------------------------------------------------------

HRESULT CDecoderOutputPin::GetOutputSample(BYTE** data) {
  if (data == nullptr) return E_POINTER;
  *data = nullptr;
  if (filter_->State().stopping) return S_FALSE;
  // DecideBufferSize asks for one buffer, so still holding the old sample here could make
  // GetDeliveryBuffer wait for a buffer that never comes back.
  ReleaseOutputSample();
  IMediaSample* sample = nullptr;
  HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  if (sample == nullptr) return E_UNEXPECTED;
  sample_.Attach(sample);
  AM_MEDIA_TYPE* attached = nullptr;
  // A sample carries a type only when it changes; the returned copy belongs to this method, which
  // frees it on success and failure alike.
  if (sample_->GetMediaType(&attached) == S_OK && attached != nullptr) {
    // The downstream pin changed the format: follow it.
    hr = SetOutputType(*attached);
    if (SUCCEEDED(hr)) {
      const CMediaType type(*attached);
      SetMediaType(&type);
    }
    DeleteMediaType(attached);
    if (FAILED(hr)) {
      ReleaseOutputSample();
      return hr;
    }
  }
  return sample_->GetPointer(data);
}

int32_t CDecoderOutputPin::CopyPicture(const BYTE* picture, int32_t size) {
  // The result is the byte count DeliverPicture expects; 0 makes it skip the picture.
  if (!sample_ || picture == nullptr || size <= 0) return 0;
  BYTE* target = nullptr;
  if (FAILED(sample_->GetPointer(&target)) || target == nullptr) return 0;
  // A failed format change leaves a buffer sized for the old picture.
  const int32_t bytes = std::min<int32_t>(size, sample_->GetSize());
  if (bytes > 0) std::memcpy(target, picture, size_t(bytes));
  return std::max(bytes, 0);
}

void CDecoderOutputPin::ReleaseOutputSample() { sample_ = nullptr; }

void CDecoderOutputPin::PictureTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  auto& s = filter_->State();
  *start = JoinTime(s.stats.startLow, s.stats.startHigh);
  *stop = JoinTime(s.stats.stopLow, s.stats.stopHigh);
  // Times of 800,000 and 800,050 differ by only 50; with a previous start of 400,000 the duration
  // becomes 400,000 and stop 1,200,000.
  if (std::llabs(*stop - *start) < kNoDuration) {
    // The engine knew no duration: the distance from the picture before,
    // else the stream's frame duration.
    REFERENCE_TIME duration = havePrevious_ ? std::llabs(*start - previousStart_) : 0;
    // Two pictures with the same start give distance 0, so that case falls through to the frame
    // durations too.
    if (duration == 0) duration = s.outputFormat.AvgTimePerFrame;
    if (duration == 0) duration = s.inputFormat.AvgTimePerFrame;
    // A picture the engine could not time lies at the end of time.
    *stop = *start > kMaxTime - duration ? kMaxTime : *start + duration;
  }
  previousStart_ = *start;
  havePrevious_ = true;
}

HRESULT CDecoderOutputPin::DeliverPicture(int32_t size) {
  auto& s = filter_->State();
  if (size <= 0) return S_OK;
  REFERENCE_TIME start = 0, stop = 0;
  // A picture before the segment start gets time 0 and one frame's length, and leaves
  // previousStart_ and the lateness untouched; DeliverSample holds it back.
  if (!s.negativeTime) {
    PictureTimes(&start, &stop);
    const REFERENCE_TIME duration = stop - start;
    std::lock_guard quality(qualityLock_);
    // A picture pays off its duration only while more than that remains: 900,000 with pictures of
    // 400,000 goes to 500,000, then 100,000, and stays there.
    if (s.remainingLateness > duration) s.remainingLateness -= duration;
  } else {
    stop = s.outputFormat.AvgTimePerFrame;
  }
  if (!sample_) return S_OK;
  // The new type travels on a sample once after a change, and the flag is then cleared.
  if (s.newOutputType) {
    sample_->SetMediaType(&m_mt);
    s.newOutputType = false;
  }
  if (s.stopping || s.resync) {
    ReleaseOutputSample();
    return S_OK;
  }
  if (sample_->GetActualDataLength() != size) sample_->SetActualDataLength(size);
  ComPtr<IMediaSample2> sample2;
  // Interlaced marking needs IMediaSample2; a sample without it falls back to plain times and a
  // sync point.
  if (filter_->Params().deinterlace == kDeinterlaceRenderer &&
      SUCCEEDED(sample_->QueryInterface(IID_IMediaSample2, sample2.ReleaseAndGetVoidAddress()))) {
    AM_SAMPLE2_PROPERTIES props;
    if (SUCCEEDED(sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)))) {
      props.dwSampleFlags |= kInterlacedSampleFlags;
      props.tStart = start;
      props.tStop = stop;
      props.dwTypeSpecificFlags = AM_VIDEO_FLAG_FIELD1FIRST;
      sample2->SetProperties(sizeof(props), reinterpret_cast<const BYTE*>(&props));
    }
  } else {
    sample_->SetTime(&start, &stop);
    sample_->SetSyncPoint(TRUE);
  }
  sample_->SetPreroll(s.negativeTime);
  sample_->SetDiscontinuity(s.sync == 0);
  const HRESULT hr = DeliverSample();
  ReleaseOutputSample();
  return hr;
}

HRESULT CDecoderOutputPin::DeliverSample() {
  auto& s = filter_->State();
  if (!sample_ || !m_pInputPin) return E_POINTER;
  if (!IsConnected() || s.stopping || s.resync) return VFW_E_NOT_CONNECTED;
  if (filter_->IsStopped()) return S_OK;
  // Pictures before the segment start serve as references only.
  if (s.negativeTime) return S_FALSE;
  // A refusal sticks: after Receive returns anything but S_OK, later pictures are dropped with
  // S_OK until downstreamRefused is reset, as the input pin's EndFlush does.
  if (s.downstreamRefused != S_OK) return S_OK;
  s.downstreamRefused = m_pInputPin->Receive(sample_.Get());
  return s.downstreamRefused;
}

HRESULT CDecoderOutputPin::SetOutputType(const AM_MEDIA_TYPE& mt) {
  const uint32_t fourcc = SubtypeToFourcc(mt.subtype);
  if (fourcc == kNoFourcc || CheckOutputMediaType(mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  // The caller's block stays as it is: the peer or the graph owns it.
  CMediaType copy(mt);
  if (!copy.IsValid()) return E_OUTOFMEMORY;
  BITMAPINFOHEADER* bmi = const_cast<BITMAPINFOHEADER*>(VideoInfoBitmap(copy));
  if (bmi == nullptr) return VFW_E_TYPE_NOT_ACCEPTED;
  // Read before the sign is dropped below, since a positive height is what marks an RGB picture as
  // bottom-up.
  const bool bottomUp = IsRgbFourcc(fourcc) && bmi->biHeight >= 1;
  // A top-down RGB proposal becomes the bottom-up picture the engine writes.
  bmi->biHeight = std::abs(bmi->biHeight);
  const int64_t bytes = PictureBytes(CEngineHolder::GetBitsPerPixel(fourcc), bmi->biWidth, bmi->biHeight);
  if (bytes <= 0) return VFW_E_TYPE_NOT_ACCEPTED;

  // EndOfStream already holds this lock when it reaches here through GetOutputSample, so the lock
  // has to be recursive.
  CAutoLock lock(filter_->StreamingLock());
  auto& s = filter_->State();
  s.outputFormat.bmiHeader = *bmi;
  if (const VIDEOINFOHEADER* v = VideoInfo(copy)) s.outputFormat.AvgTimePerFrame = v->AvgTimePerFrame;
  if (const VIDEOINFOHEADER2* v2 = VideoInfo2(copy)) s.outputFormat.AvgTimePerFrame = v2->AvgTimePerFrame;
  s.outputSize = static_cast<int32_t>(bytes);
  s.outputFourcc = fourcc;
  s.bottomUp = bottomUp;
  const HRESULT hr = filter_->Holder().SetOutputFormat(fourcc, bmi->biWidth, bottomUp ? -bmi->biHeight : bmi->biHeight);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CDecoderOutputPin::ChangeOutputFormat(const CMediaType& mt) {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  IPin* peer = GetConnected();
  ComPtr<IPinConnection> connection;
  HRESULT hr = peer->QueryInterface(IID_IPinConnection, connection.ReleaseAndGetVoidAddress());
  // DynamicQueryAccept is asked when the peer has IPinConnection, because it answers for a running
  // graph; otherwise plain QueryAccept decides.
  hr = SUCCEEDED(hr) && connection ? connection->DynamicQueryAccept(&mt) : peer->QueryAccept(&mt);
  if (hr == S_OK) {
    // The state must hold the new size first: ChangeMediaType calls DecideBufferSize, which
    // computes the buffer from it.
    SetOutputType(mt);
    return ChangeMediaType(mt);
  }
  Event* stop = stopEvent_;
  // Inactive clears the graph's configuration, so a refused type can be answered by a reconnection
  // only while that configuration is set.
  if (!m_pGraphConfig || stop == nullptr) return E_FAIL;
  return m_pGraphConfig->Reconnect(this, nullptr, &mt, nullptr, stop, AM_GRAPH_CONFIG_RECONNECT_CACHE_REMOVED_FILTERS);
}

HRESULT CDecoderOutputPin::ChangeMediaType(const CMediaType& mt) {
  HRESULT hr = GetConnected()->ReceiveConnection(this, &mt);
  // A peer that answered DynamicQueryAccept keeps its connection and takes
  // the new type with the first sample that carries it.
  if (FAILED(hr) && hr != VFW_E_ALREADY_CONNECTED) return hr;
  hr = SetMediaType(&mt);
  if (FAILED(hr)) return hr;
  if (!m_pInputPin || !m_pAllocator) return S_OK;
  // Buffer properties cannot change while the allocator is committed, so it is decommitted,
  // resized, committed again and then announced to the peer.
  hr = m_pAllocator->Decommit();
  if (FAILED(hr)) return hr;
  ALLOCATOR_PROPERTIES props;
  hr = DecideBufferSize(m_pAllocator.Get(), &props);
  if (FAILED(hr)) return hr;
  hr = m_pAllocator->Commit();
  if (FAILED(hr)) return hr;
  return m_pInputPin->NotifyAllocator(m_pAllocator.Get(), FALSE);
}

}  // namespace mpeg4dec
