/*
 * Delivers the file's pictures from a worker thread and answers connection and seeking calls.
 * Connection calls ask the filter's Playable each time; Active keeps the parameters and layout it
 * gets there, and the thread works from that copy. The thread sends a new segment, the pictures
 * from number 0 and the end of stream, then waits for the exit command. StopThread joins it, so a
 * blocking call must be released first: by a decommit when stopping, by a flush when restarting.
 */
#include "outside/rawsource/raw_source_pin.h"

#include <algorithm>

#include "outside/rawsource/raw_source_filter.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

namespace outside {
namespace {

constexpr DWORD kCmdExit = 1;

bool MakePictureType(const RawSourceParameters& p, int64_t pictureBytes, CMediaType* mt) {
  const bool uyvy = p.formatCode == kRawFormatUyvy;
  mt->InitMediaType();
  mt->majortype = MEDIATYPE_Video;
  mt->subtype = uyvy ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YV12;
  mt->formattype = FORMAT_VideoInfo;
  mt->SetSampleSize(ULONG(pictureBytes));
  mt->SetTemporalCompression(FALSE);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (!info) return false;
  info->rcSource = {0, 0, p.width, p.height};
  info->rcTarget = info->rcSource;
  info->AvgTimePerFrame = RawPictureTime(1, p.frameRate);
  // Held to what a DWORD can carry: 1920 by 1080 YV12 at 50 pictures a second needs 1244160000
  // bits, at 200 it would need 4976640000 and gets 4294967295.
  info->dwBitRate = DWORD(std::min(double(pictureBytes) * 8 * p.frameRate, double(UINT32_MAX)));
  BITMAPINFOHEADER& bmi = info->bmiHeader;
  bmi.biSize = sizeof(BITMAPINFOHEADER);
  bmi.biWidth = p.width;
  bmi.biHeight = p.height;  // YUV pictures are top-down whatever the sign
  bmi.biPlanes = 1;
  bmi.biBitCount = uyvy ? 16 : 12;
  bmi.biCompression = uyvy ? MakeFourcc("UYVY") : MakeFourcc("YV12");
  bmi.biSizeImage = DWORD(pictureBytes);
  return true;
}

}  // namespace

// ---- seeking ------------------------------------------------------------------------------

CRawSourceSeeking::CRawSourceSeeking(CRawSourcePin* pin)
    : CSourceSeeking("CRawSourceSeeking", static_cast<IPin*>(pin), nullptr, &lock_), pin_(pin) {
  m_dwSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetStopPos |
                    AM_SEEKING_CanGetDuration;
}

void CRawSourceSeeking::SetDuration(REFERENCE_TIME duration) {
  CAutoLock lock(&lock_);
  // Both move together: SetPositions refuses a stop position from the caller, so the stop is the
  // end of the file.
  m_rtDuration = m_rtStop = duration;
}

// The only move accepted is an absolute seek to 0, a rewind. A relative seek is refused even by 0,
// and current may be null when no positioning is asked for. The base class then calls ChangeStart,
// which restarts the thread.
HRESULT CRawSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD currentBits = currentFlags & AM_SEEKING_PositioningBitsMask;
  if (currentBits != AM_SEEKING_NoPositioning) {
    if (!current) return E_POINTER;
    if (currentBits != AM_SEEKING_AbsolutePositioning || *current != 0) return E_INVALIDARG;
  }
  if ((stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) return E_INVALIDARG;
  return CSourceSeeking::SetPositions(current, currentFlags, stop, stopFlags);
}

HRESULT CRawSourceSeeking::ChangeStart() { return pin_->Restart(); }

// ---- pin ----------------------------------------------------------------------------------

CRawSourcePin::CRawSourcePin(CRawVideoSource* source)
    : CBaseOutputPin("CRawSourcePin", source, source->FilterLock(), nullptr, u"Output"), source_(source) {
  seeking_ = new CRawSourceSeeking(this);
  seekingUnknown_ = seeking_->NonDelegatingUnknown();
}

CRawSourcePin::~CRawSourcePin() {
  // Normally stopped long before; a thread still here may wait for a
  // buffer, which the decommit ends.
  if (ThreadExists()) {
    if (m_pAllocator) m_pAllocator->Decommit();
    StopThread();
  }
}

HRESULT CRawSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  // Asks the non-delegating unknown, because the seeking object's ordinary QueryInterface is
  // forwarded to its owner, this pin, and would lead back here.
  if (riid == IID_IMediaSeeking) return seekingUnknown_->QueryInterface(riid, ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Refuses a connection until there are a size and a file to play, and passes on Playable's reason.
HRESULT CRawSourcePin::CheckConnect(IPin* pin) {
  HRESULT hr = CBaseOutputPin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  RawSourceParameters p;
  RawFileLayout layout;
  return source_->Playable(&p, &layout);
}

HRESULT CRawSourcePin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  RawSourceParameters p;
  RawFileLayout layout;
  // A source that cannot play offers an empty list of types instead of an error.
  if (position > 0 || FAILED(source_->Playable(&p, &layout))) return VFW_S_NO_MORE_ITEMS;
  return MakePictureType(p, layout.pictureBytes, mt) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CRawSourcePin::CheckMediaType(const CMediaType* mt) {
  RawSourceParameters p;
  RawFileLayout layout;
  if (FAILED(source_->Playable(&p, &layout))) return S_FALSE;
  const bool uyvy = p.formatCode == kRawFormatUyvy;
  if (mt->majortype != MEDIATYPE_Video || mt->subtype != (uyvy ? MEDIASUBTYPE_UYVY : MEDIASUBTYPE_YV12) ||
      mt->formattype != FORMAT_VideoInfo || !mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER))
    return S_FALSE;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
  // Either sign of the height is accepted. Widening first matters for the lowest 32-bit value,
  // whose negation does not fit in 32 bits.
  const int64_t height = std::abs(int64_t(info->bmiHeader.biHeight));
  // The width must match exactly, since rows are delivered packed, without padding.
  return info->bmiHeader.biWidth == p.width && height == p.height ? S_OK : S_FALSE;
}

HRESULT CRawSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) {
  RawSourceParameters p;
  RawFileLayout layout;
  HRESULT hr = source_->Playable(&p, &layout);
  if (FAILED(hr)) return hr;
  ALLOCATOR_PROPERTIES want = *props, actual{};
  want.cBuffers = std::max<LONG>(want.cBuffers, 2);
  // The cast fits: the largest picture, 16384 by 16384 in UYVY, takes 536870912 bytes.
  want.cbBuffer = std::max<LONG>(want.cbBuffer, LONG(layout.pictureBytes));
  if (want.cbAlign < 1) want.cbAlign = 1;
  hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may grant less than was asked for, so the actual size decides.
  return actual.cbBuffer >= layout.pictureBytes ? S_OK : E_FAIL;
}

HRESULT CRawSourcePin::Active() {
  // The file may have changed since the connection.
  HRESULT hr = source_->Playable(&params_, &layout_);
  if (FAILED(hr)) return hr;
  SetDuration(RawPictureTime(layout_.pictures, params_.frameRate));
  hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  // Comes last: the thread reads params_ and layout_ without a lock, and needs the allocator that
  // the base class has just committed.
  return Create();
}

HRESULT CRawSourcePin::Inactive() {
  // The decommit ends a wait for a buffer; the filters downstream stopped
  // first, so a delivery under way has returned too.
  HRESULT hr = CBaseOutputPin::Inactive();
  StopThread();
  return hr;
}

void CRawSourcePin::StopThread() {
  if (ThreadExists()) {
    // Waits for the thread's reply, and Close then waits for its end. After that nothing reads the
    // file or delivers samples.
    CallWorker(kCmdExit);
    Close();
  }
}

HRESULT CRawSourcePin::Restart() {
  CAutoLock lock(m_pLock);
  if (!ThreadExists()) return S_OK;  // stopped: each Pause starts at the first picture
  // The flush frees a thread blocked downstream, so it can be joined.
  DeliverBeginFlush();
  StopThread();
  // Ended only after the join, so no picture of the old run can follow the flush.
  DeliverEndFlush();
  // The new thread begins again at picture 0 with the layout Active stored.
  return Create();
}

HRESULT CRawSourcePin::SendPicture(int64_t n) {
  ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;  // decommitted: stopping
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Checked before reading, as ReadPicture writes a whole picture without knowing the buffer's
  // size.
  if (sample->GetSize() < layout_.pictureBytes) return VFW_E_BUFFER_OVERFLOW;
  // Needs no lock: Adopt replaces the file only while the filter is stopped, and Inactive has
  // joined the thread by then.
  hr = source_->File().ReadPicture(params_, n, data);
  if (FAILED(hr)) {
    // The file went away or was cut while playing: the stream ends here.
    source_->NotifyEvent(EC_ERRORABORT, hr, 0);
    DeliverEndOfStream();
    return hr;
  }
  sample->SetActualDataLength(LONG(layout_.pictureBytes));
  // The stop is computed as the next picture's start, so rounding leaves no gaps: at 30 pictures a
  // second they run 0 to 333333, 333333 to 666667, 666667 to 1000000.
  REFERENCE_TIME start = RawPictureTime(n, params_.frameRate), stop = RawPictureTime(n + 1, params_.frameRate);
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(TRUE);
  sample->SetDiscontinuity(n == 0);
  return Deliver(sample.Get());
}

DWORD CRawSourcePin::ThreadProc() {
  DeliverNewSegment(0, MAX_TIME, 1.0);
  int64_t next = 0;
  bool done = false;
  for (;;) {
    DWORD cmd = 0;
    // A finished thread stays to answer requests, because StopThread waits for a reply. GetRequest
    // blocks, so the wait costs no processor time.
    if (done) {
      cmd = GetRequest();
      Reply(S_OK);
      if (cmd == kCmdExit) return 0;
      continue;
    }
    // Only polls, so an exit command is noticed between two pictures.
    if (CheckRequest(&cmd)) {
      Reply(S_OK);
      if (cmd == kCmdExit) return 0;
    }
    // The count is the one taken in Active; pictures appended to the file since are not played.
    if (next == layout_.pictures) {
      DeliverEndOfStream();
      done = true;
      continue;
    }
    // Success codes other than S_OK end the run too: with S_FALSE from Deliver the downstream
    // filter says it wants no more samples.
    if (SendPicture(next) != S_OK) {
      done = true;
      continue;
    }
    ++next;
  }
}

}  // namespace outside
