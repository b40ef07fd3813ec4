/*
 * Answers seeking calls for a splitter by handling formats, null checks and locking here, and
 * leaving lengths, seeks and conversions to three virtuals. The time format is the shared state:
 * it is read and written under m_pLock, and durations are reported in whichever format was set
 * last. A seek copies the format under the lock, releases it for SeekTo, then takes it again to
 * record the new start.
 */
#include "outside/common/pull_splitter_seeking.h"

namespace outside {

CPullSplitterSeeking::CPullSplitterSeeking(const char* name, IUnknown* owner, CCritSec* lock, DWORD caps)
    : CSourceSeeking(name, owner, nullptr, lock) {
  m_dwSeekingCaps = caps;
}

HRESULT CPullSplitterSeeking::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CPullSplitterSeeking::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  *format = format_;
  return S_OK;
}

HRESULT CPullSplitterSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  return *format == format_ ? S_OK : S_FALSE;
}

HRESULT CPullSplitterSeeking::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  // The check comes first, so a refused format leaves the current one in place.
  if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
  CAutoLock lock(m_pLock);
  format_ = *format;
  return S_OK;
}

HRESULT CPullSplitterSeeking::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  CAutoLock lock(m_pLock);
  *duration = DurationIn(format_);
  return S_OK;
}

HRESULT CPullSplitterSeeking::GetStopPosition(LONGLONG* stop) { return GetDuration(stop); }

HRESULT CPullSplitterSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  CAutoLock lock(m_pLock);
  // A null format means the current one. Both references may point at format_ itself, so the lock
  // has to stay held until the conversion returns, and an override of ConvertBetween runs under
  // it.
  const GUID& to = targetFormat ? *targetFormat : format_;
  const GUID& from = sourceFormat ? *sourceFormat : format_;
  if (to == from) {
    *target = source;
    return S_OK;
  }
  return ConvertBetween(target, to, source, from);
}

HRESULT CPullSplitterSeeking::ConvertBetween(LONGLONG*, const GUID&, LONGLONG, const GUID&) { return E_INVALIDARG; }

HRESULT CPullSplitterSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  CAutoLock lock(m_pLock);
  if (earliest) *earliest = 0;
  if (latest) *latest = DurationIn(format_);
  return S_OK;
}

HRESULT CPullSplitterSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags) {
  const DWORD bits = currentFlags & AM_SEEKING_PositioningBitsMask;
  // Both pointers are checked before anything moves, so a bad call leaves the position alone.
  if (bits && !current) return E_POINTER;
  if ((stopFlags & AM_SEEKING_PositioningBitsMask) && !stop) return E_POINTER;
  if (bits == AM_SEEKING_NoPositioning) return S_OK;  // a stop alone: the file plays to its end
  if (bits != AM_SEEKING_AbsolutePositioning) return E_INVALIDARG;
  GUID format;
  {
    CAutoLock lock(m_pLock);
    format = format_;
  }
  const HRESULT hr = SeekTo(format, *current);
  // A failed seek returns before m_rtStart changes, so the recorded start remains the last one
  // that worked.
  if (FAILED(hr)) return hr;
  CAutoLock lock(m_pLock);
  m_rtStart = *current;
  if (currentFlags & AM_SEEKING_ReturnTime) *current = m_rtStart;
  if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = DurationIn(format_);
  return S_OK;
}

}  // namespace outside
