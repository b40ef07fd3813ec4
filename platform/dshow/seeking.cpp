#include "platform/dshow/seeking.h"

#include <cmath>

#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"

// ---- CSourceSeeking ------------------------------------------------------------------------

CSourceSeeking::CSourceSeeking(const char* name, IUnknown* outer, HRESULT* phr, CCritSec* lock)
    : CUnknown(name, outer), m_pLock(lock) {
  if (phr) *phr = S_OK;
}

HRESULT CSourceSeeking::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSourceSeeking::GetCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = m_dwSeekingCaps;
  return S_OK;
}

HRESULT CSourceSeeking::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  DWORD asked = *capabilities;
  *capabilities &= m_dwSeekingCaps;
  if (*capabilities == asked) return S_OK;
  return *capabilities ? S_FALSE : E_FAIL;
}

HRESULT CSourceSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CSourceSeeking::QueryPreferredFormat(GUID* format) { return GetTimeFormat(format); }

HRESULT CSourceSeeking::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CSourceSeeking::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT CSourceSeeking::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

HRESULT CSourceSeeking::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  CAutoLock lock(m_pLock);
  *duration = m_rtDuration;
  return S_OK;
}

HRESULT CSourceSeeking::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  CAutoLock lock(m_pLock);
  *stop = m_rtStop;
  return S_OK;
}

HRESULT CSourceSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                          const GUID* sourceFormat) {
  if (!target) return E_POINTER;
  // A null format means the one in use: media time.
  const GUID& to = targetFormat ? *targetFormat : TIME_FORMAT_MEDIA_TIME;
  const GUID& from = sourceFormat ? *sourceFormat : TIME_FORMAT_MEDIA_TIME;
  if (to != from) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

HRESULT CSourceSeeking::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD currentBits = currentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stopBits = stopFlags & AM_SEEKING_PositioningBitsMask;
  if ((currentBits || (currentFlags & AM_SEEKING_ReturnTime)) && !current) return E_POINTER;
  if ((stopBits || (stopFlags & AM_SEEKING_ReturnTime)) && !stop) return E_POINTER;
  if (currentBits == AM_SEEKING_IncrementalPositioning) return E_INVALIDARG;  // only a stop is incremental
  {
    CAutoLock lock(m_pLock);
    if (currentBits == AM_SEEKING_AbsolutePositioning) m_rtStart = *current;
    else if (currentBits == AM_SEEKING_RelativePositioning) m_rtStart += *current;
    if (stopBits == AM_SEEKING_AbsolutePositioning) m_rtStop = *stop;
    else if (stopBits == AM_SEEKING_IncrementalPositioning) m_rtStop = m_rtStart + *stop;
    else if (stopBits == AM_SEEKING_RelativePositioning) m_rtStop += *stop;
  }
  HRESULT hr = S_OK;
  if (stopBits) hr = ChangeStop();
  if (SUCCEEDED(hr) && currentBits) hr = ChangeStart();
  if (FAILED(hr)) return hr;
  CAutoLock lock(m_pLock);
  if (currentFlags & AM_SEEKING_ReturnTime) *current = m_rtStart;
  if (stopFlags & AM_SEEKING_ReturnTime) *stop = m_rtStop;
  return S_OK;
}

HRESULT CSourceSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
  CAutoLock lock(m_pLock);
  if (current) *current = m_rtStart;
  if (stop) *stop = m_rtStop;
  return S_OK;
}

HRESULT CSourceSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  CAutoLock lock(m_pLock);
  if (earliest) *earliest = 0;
  if (latest) *latest = m_rtDuration;
  return S_OK;
}

HRESULT CSourceSeeking::SetRate(double rate) {
  {
    CAutoLock lock(m_pLock);
    m_dRateSeeking = rate;
  }
  return ChangeRate();
}

HRESULT CSourceSeeking::GetRate(double* rate) {
  if (!rate) return E_POINTER;
  CAutoLock lock(m_pLock);
  *rate = m_dRateSeeking;
  return S_OK;
}

HRESULT CSourceSeeking::GetPreroll(LONGLONG* preroll) {
  if (!preroll) return E_POINTER;
  *preroll = 0;
  return S_OK;
}

// ---- CSourcePosition -----------------------------------------------------------------------

namespace {
REFERENCE_TIME FromSeconds(REFTIME t) { return static_cast<REFERENCE_TIME>(std::llround(t * double(UNITS))); }
REFTIME ToSeconds(REFERENCE_TIME t) { return double(t) / double(UNITS); }
constexpr LONG OATRUE = -1;
}  // namespace

CSourcePosition::CSourcePosition(const char* name, IUnknown* outer, HRESULT* phr, CCritSec* lock)
    : CUnknown(name, outer), m_pLock(lock) {
  if (phr) *phr = S_OK;
}

HRESULT CSourcePosition::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IMediaPosition || riid == IID_IDispatch)
    return GetInterface(static_cast<IMediaPosition*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSourcePosition::get_Duration(REFTIME* length) {
  if (!length) return E_POINTER;
  CAutoLock lock(m_pLock);
  *length = ToSeconds(m_Duration);
  return S_OK;
}

HRESULT CSourcePosition::put_CurrentPosition(REFTIME time) {
  {
    CAutoLock lock(m_pLock);
    m_Start = FromSeconds(time);
  }
  return ChangeStart();
}

HRESULT CSourcePosition::get_StopTime(REFTIME* time) {
  if (!time) return E_POINTER;
  CAutoLock lock(m_pLock);
  *time = ToSeconds(m_Stop);
  return S_OK;
}

HRESULT CSourcePosition::put_StopTime(REFTIME time) {
  {
    CAutoLock lock(m_pLock);
    m_Stop = FromSeconds(time);
  }
  return ChangeStop();
}

HRESULT CSourcePosition::put_Rate(double rate) {
  {
    CAutoLock lock(m_pLock);
    m_Rate = rate;
  }
  return ChangeRate();
}

HRESULT CSourcePosition::get_Rate(double* rate) {
  if (!rate) return E_POINTER;
  CAutoLock lock(m_pLock);
  *rate = m_Rate;
  return S_OK;
}

HRESULT CSourcePosition::CanSeekForward(LONG* can) {
  if (!can) return E_POINTER;
  *can = OATRUE;
  return S_OK;
}

HRESULT CSourcePosition::CanSeekBackward(LONG* can) {
  if (!can) return E_POINTER;
  *can = OATRUE;
  return S_OK;
}
