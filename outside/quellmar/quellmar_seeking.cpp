#include "outside/quellmar/quellmar_seeking.h"

#include "outside/quellmar/quellmar_filter.h"
#include "platform/dshow/guids.h"

namespace quellmar {

CQuellmarSeeking::CQuellmarSeeking(CQuellmarFilter* filter, CCritSec* lock)
    : CSourceSeeking("CQuellmarSeeking", filter->GetOwner(), nullptr, lock), filter_(filter) {
  m_dwSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                    AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
}

HRESULT CQuellmarSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  if (*format == TIME_FORMAT_BYTE || *format == TIME_FORMAT_MEDIA_TIME) return S_OK;
  if (*format == TIME_FORMAT_FRAME) return filter_->HasIndex() ? S_OK : S_FALSE;
  return S_FALSE;
}

HRESULT CQuellmarSeeking::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CQuellmarSeeking::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  *format = format_;
  return S_OK;
}

HRESULT CQuellmarSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  return *format == format_ ? S_OK : S_FALSE;
}

HRESULT CQuellmarSeeking::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
  CAutoLock lock(m_pLock);
  format_ = *format;
  return S_OK;
}

void CQuellmarSeeking::IndexChanged() {
  CAutoLock lock(m_pLock);
  if (format_ == TIME_FORMAT_FRAME && !filter_->HasIndex()) format_ = TIME_FORMAT_MEDIA_TIME;
}

LONGLONG CQuellmarSeeking::DurationIn(const GUID& format) {
  if (format == TIME_FORMAT_BYTE) return filter_->FileLength();
  if (format == TIME_FORMAT_FRAME) return filter_->IndexEntryCount();
  return filter_->IndexDuration();
}

HRESULT CQuellmarSeeking::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  CAutoLock lock(m_pLock);
  *duration = DurationIn(format_);
  return S_OK;
}

HRESULT CQuellmarSeeking::GetStopPosition(LONGLONG* stop) { return GetDuration(stop); }

HRESULT CQuellmarSeeking::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Bytes read so far; the position in time is the renderer's to tell.
  if (format_ != TIME_FORMAT_BYTE) return E_NOTIMPL;
  *current = filter_->BytesRead();
  return S_OK;
}

HRESULT CQuellmarSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                            const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  CAutoLock lock(m_pLock);
  const GUID& to = targetFormat ? *targetFormat : format_;
  const GUID& from = sourceFormat ? *sourceFormat : format_;
  if (to != from) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

HRESULT CQuellmarSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  CAutoLock lock(m_pLock);
  if (earliest) *earliest = 0;
  if (latest) *latest = DurationIn(format_);
  return S_OK;
}

HRESULT CQuellmarSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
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

}  // namespace quellmar
