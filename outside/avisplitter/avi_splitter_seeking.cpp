#include "outside/avisplitter/avi_splitter_seeking.h"

#include "outside/avisplitter/avi_splitter_filter.h"

namespace avisplitter {

CAviSplitterSeeking::CAviSplitterSeeking(CAviSplitterFilter* filter, CCritSec* lock)
    : CSourceSeeking("CAviSplitterSeeking", filter->GetOwner(), nullptr, lock), filter_(filter) {
  m_dwSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                    AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
}

HRESULT CAviSplitterSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  if (*format == TIME_FORMAT_MEDIA_TIME) return S_OK;
  if (*format == TIME_FORMAT_FRAME) return filter_->HasVideo() ? S_OK : S_FALSE;
  return S_FALSE;
}

HRESULT CAviSplitterSeeking::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CAviSplitterSeeking::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  *format = format_;
  return S_OK;
}

HRESULT CAviSplitterSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  return *format == format_ ? S_OK : S_FALSE;
}

HRESULT CAviSplitterSeeking::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
  CAutoLock lock(m_pLock);
  format_ = *format;
  return S_OK;
}

void CAviSplitterSeeking::Reset() {
  CAutoLock lock(m_pLock);
  format_ = TIME_FORMAT_MEDIA_TIME;
  m_rtStart = 0;
}

LONGLONG CAviSplitterSeeking::DurationIn(const GUID& format) {
  return format == TIME_FORMAT_FRAME ? filter_->FrameCount() : filter_->Duration();
}

HRESULT CAviSplitterSeeking::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  CAutoLock lock(m_pLock);
  *duration = DurationIn(format_);
  return S_OK;
}

HRESULT CAviSplitterSeeking::GetStopPosition(LONGLONG* stop) { return GetDuration(stop); }

HRESULT CAviSplitterSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                               const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  CAutoLock lock(m_pLock);
  const GUID& to = targetFormat ? *targetFormat : format_;
  const GUID& from = sourceFormat ? *sourceFormat : format_;
  if (to == from) {
    *target = source;
    return S_OK;
  }
  const LONGLONG period = filter_->FramePeriod();
  if (period <= 0) return E_INVALIDARG;
  if (from == TIME_FORMAT_FRAME && to == TIME_FORMAT_MEDIA_TIME) {
    *target = source * period;
    return S_OK;
  }
  if (from == TIME_FORMAT_MEDIA_TIME && to == TIME_FORMAT_FRAME) {
    *target = source / period;
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT CAviSplitterSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  CAutoLock lock(m_pLock);
  if (earliest) *earliest = 0;
  if (latest) *latest = DurationIn(format_);
  return S_OK;
}

HRESULT CAviSplitterSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD bits = currentFlags & AM_SEEKING_PositioningBitsMask;
  if (bits && !current) return E_POINTER;
  if ((stopFlags & AM_SEEKING_PositioningBitsMask) && !stop) return E_POINTER;
  if (bits == AM_SEEKING_NoPositioning) return S_OK;  // a stop alone: the file plays to its end
  if (bits != AM_SEEKING_AbsolutePositioning) return E_INVALIDARG;
  GUID format;
  {
    CAutoLock lock(m_pLock);
    format = format_;
  }
  const HRESULT hr = filter_->SeekTo(format, *current);
  if (FAILED(hr)) return hr;
  CAutoLock lock(m_pLock);
  m_rtStart = *current;
  if (currentFlags & AM_SEEKING_ReturnTime) *current = m_rtStart;
  if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = DurationIn(format_);
  return S_OK;
}

}  // namespace avisplitter
