/*
 * Answers the two seeking interfaces of the output pins by keeping start and stop in the current
 * time format and passing each seek to the manager. A seek through either interface ends in
 * CSeekImpl::ChangeStart, which hands start, stop and rate to the manager; CSeekPositionImpl gets
 * there through SeekTo or SetRate. Positions are meaningful only with the format they were stored
 * in, so both change together under the lock. Durations come from the manager, which has to be
 * initialised after a parse before getters report S_OK for them.
 */
#include "mp4demux/seek/mp4_seek_impl.h"

#include <cstdint>
#include <exception>

#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/seek/mp4_seek_manager.h"
#include "platform/dshow/errors.h"

namespace mp4demux {
namespace {


void LogValue(const char* label, LONGLONG value) {
  // Only the low 32 bits are logged: INT64_MAX shows as -1, and 5,000,000,000 as 705,032,704.
  const auto low = static_cast<int32_t>(static_cast<uint32_t>(value));
  MP4DebugLog::Int(label, low);
  MP4DebugLog::Int(label, low, true);
}

}  // namespace

CSeekImpl::CSeekImpl(CSeekManager* manager, CCritSec* lock, HRESULT* phr)
    : CSourceSeeking("CSeekImpl Default", nullptr, phr, lock), manager_(manager) {
  m_dwSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                    AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
  // The stop is open-ended until a parse resets the positions or a caller sets one.
  m_rtStop = INT64_MAX;
}

HRESULT CSeekImpl::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  return CFormatHelper::IsSupported(*format) ? S_OK : S_FALSE;
}

HRESULT CSeekImpl::QueryPreferredFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CSeekImpl::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  *format = format_.TimeFormat();
  return S_OK;
}

HRESULT CSeekImpl::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  return *format == format_.TimeFormat() ? S_OK : S_FALSE;
}

HRESULT CSeekImpl::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!CFormatHelper::IsSupported(*format)) return E_INVALIDARG;
  // The positions follow the format; one that does not convert becomes 0.
  auto convert = [&](LONGLONG& value) {
    // Each value goes through media time while format_ still holds the old format, because a null
    // source format means the current one. With frames of 400,000 units, media time 1,000,000
    // becomes frame 2, and converting back gives 800,000.
    LONGLONG media = 0;
    if (FAILED(format_.ConvertTimeFormat(&media, &TIME_FORMAT_MEDIA_TIME, value, nullptr))) media = 0;
    if (FAILED(format_.ConvertTimeFormat(&value, format, media, &TIME_FORMAT_MEDIA_TIME))) value = 0;
  };
  convert(m_rtStart);
  convert(m_rtStop);
  convert(m_rtDuration);
  const HRESULT hr = format_.SetTimeFormat(*format);
  // In frames the duration is a picture count, which can differ from the converted time. A stop
  // that was at the end converts to the same value as the duration, so it still follows the new
  // count.
  RefreshDurationLocked();
  return hr;
}

LONGLONG CSeekImpl::DurationLocked() const {
  // Without video there is no picture count, and the duration in frames is worked out from the
  // time instead.
  if (format_.TimeFormat() == TIME_FORMAT_FRAME)
    if (const std::optional<int64_t> frames = manager_->FrameCount()) return *frames;
  LONGLONG duration = 0;
  if (FAILED(format_.ConvertTimeFormat(&duration, nullptr, manager_->Duration(), &TIME_FORMAT_MEDIA_TIME)))
    duration = 0;
  return duration;
}

void CSeekImpl::RefreshDurationLocked() {
  const LONGLONG duration = DurationLocked();
  // Must compare before m_rtDuration is overwritten. When the duration goes from 100 to 120, a
  // stop of 100 moves to 120 and a stop of 80 stays.
  if (m_rtStop == m_rtDuration) m_rtStop = duration;
  m_rtDuration = duration;
}

HRESULT CSeekImpl::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  CAutoLock lock(m_pLock);
  RefreshDurationLocked();
  *duration = m_rtDuration;
  return manager_->IsReady() ? S_OK : S_FALSE;
}

HRESULT CSeekImpl::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  CAutoLock lock(m_pLock);
  *stop = m_rtStop;
  return manager_->IsReady() ? S_OK : S_FALSE;
}

HRESULT CSeekImpl::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  CAutoLock lock(m_pLock);
  // The answer is media time 0 in the current format, not m_rtStart.
  if (FAILED(format_.ConvertTimeFormat(current, nullptr, 0, &TIME_FORMAT_MEDIA_TIME))) *current = 0;
  return manager_->IsReady() ? S_OK : S_FALSE;
}

HRESULT CSeekImpl::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                     const GUID* sourceFormat) {
  CAutoLock lock(m_pLock);
  return format_.ConvertTimeFormat(target, targetFormat, source, sourceFormat);
}

HRESULT CSeekImpl::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  if (current) LogValue("SetPositions Current = ", *current);
  if (stop) LogValue("SetPositions Stop    = ", *stop);
  MP4DebugLog::Flush();
  HRESULT hr = S_FALSE;
  try {
    LONGLONG oldStart = 0, oldStop = 0;
    {
      CAutoLock lock(m_pLock);
      // Refreshed first, so that a stop at the old end is saved, and put back after a refusal, as
      // the new end.
      RefreshDurationLocked();
      oldStart = m_rtStart;
      oldStop = m_rtStop;
    }
    // A stop equal to the start asks for nothing to play: taken as the end
    // of the stream.
    if (current && stop && *current == *stop &&
        (stopFlags & ~(AM_SEEKING_SeekToKeyFrame | AM_SEEKING_ReturnTime)) != 0)
      *stop = INT64_MAX;
    // The key frame flag is dropped because the video stream's own search already starts decoding
    // at a sync sample. ReturnTime for the stop is handled below.
    hr = CSourceSeeking::SetPositions(current, currentFlags & ~AM_SEEKING_SeekToKeyFrame, stop,
                                      stopFlags & ~(AM_SEEKING_SeekToKeyFrame | AM_SEEKING_ReturnTime));
    if (FAILED(hr)) {
      // A refused seek moves nothing.
      CAutoLock lock(m_pLock);
      m_rtStart = oldStart;
      m_rtStop = oldStop;
    } else {
      CAutoLock lock(m_pLock);
      if ((currentFlags & AM_SEEKING_ReturnTime) && current &&
          FAILED(format_.ConvertTimeFormat(current, &TIME_FORMAT_MEDIA_TIME, *current, nullptr)))
        *current = 0;
      if ((stopFlags & AM_SEEKING_ReturnTime) && stop) {
        // Read back from m_rtStop, since the caller's value may have been relative; returned in
        // media time whatever the current format.
        LONGLONG value = m_rtStop;
        if (FAILED(format_.ConvertTimeFormat(&value, &TIME_FORMAT_MEDIA_TIME, value, nullptr))) value = 0;
        *stop = value;
      }
    }
  } catch (const std::exception&) {
    MP4DebugLog::Text("CSeekImpl::SetPositions EXCEPTION!!!!! \n");
    MP4DebugLog::Flush();
    hr = S_FALSE;
  }
  LogValue("SetPositions done hr = ", hr);
  MP4DebugLog::Flush();
  return hr;
}

HRESULT CSeekImpl::SetRate(double rate) {
  if (rate == 0) rate = 1.0;
  // The manager's copy is what GetRate reports. The base class call leads through ChangeRate to
  // ChangeStart, so a new rate seeks again to the stored start.
  manager_->SetRate(rate);
  const HRESULT hr = CSourceSeeking::SetRate(rate);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CSeekImpl::GetRate(double* rate) {
  if (!rate) return E_POINTER;
  *rate = manager_->Rate();
  return S_OK;
}

void CSeekImpl::SetFrameDuration(double units) {
  CAutoLock lock(m_pLock);
  format_.SetFrameDuration(units);
}

void CSeekImpl::ResetPositions() {
  CAutoLock lock(m_pLock);
  m_rtStart = 0;
  // Needs the manager's new duration and the new frame duration to be set already, as the
  // conversion uses both.
  m_rtDuration = DurationLocked();
  m_rtStop = m_rtDuration;
}

HRESULT CSeekImpl::SeekTo(REFERENCE_TIME start) {
  LONGLONG oldStart = 0;
  {
    CAutoLock lock(m_pLock);
    oldStart = m_rtStart;
    // ChangeStart reads m_rtStart in the current format, so the time is converted first. In frames
    // of 400,000 units, 25,000,000 becomes frame 62, and the seek goes to that picture.
    if (FAILED(format_.ConvertTimeFormat(&m_rtStart, nullptr, start, &TIME_FORMAT_MEDIA_TIME))) return E_INVALIDARG;
  }
  const HRESULT hr = ChangeStart();
  if (FAILED(hr)) {
    CAutoLock lock(m_pLock);
    // The stored start is put back, so a later rate change does not repeat the refused seek.
    m_rtStart = oldStart;
  }
  return hr;
}

HRESULT CSeekImpl::ChangeStart() {
  LONGLONG start = 0, stop = 0;
  double rate = 1.0;
  {
    // Copies are taken so that this lock is released before the manager restarts the reading,
    // which waits for the delivery to finish its buffer.
    CAutoLock lock(m_pLock);
    start = m_rtStart;
    stop = m_rtStop;
    rate = m_dRateSeeking;
  }
  return manager_->Seek(start, stop, rate);
}

// ---- IMediaPosition ----

CSeekPositionImpl::CSeekPositionImpl(CSeekManager* manager, CSeekImpl* seeking, CCritSec* lock, HRESULT* phr)
    : CSourcePosition("CSeekImpl Default", nullptr, phr, lock), manager_(manager), seeking_(seeking) {}

HRESULT CSeekPositionImpl::get_Duration(REFTIME* length) {
  if (!length) return E_POINTER;
  *length = static_cast<double>(manager_->Duration()) / double(UNITS);
  return manager_->IsReady() ? S_OK : S_FALSE;
}

HRESULT CSeekPositionImpl::get_CurrentPosition(REFTIME* time) {
  if (!time) return E_POINTER;
  *time = 0.0;
  return manager_->IsReady() ? S_OK : S_FALSE;
}

// Gives the end of the movie, not a stop set through IMediaSeeking.
HRESULT CSeekPositionImpl::get_StopTime(REFTIME* time) {
  if (!time) return E_POINTER;
  *time = static_cast<double>(manager_->Duration()) / double(UNITS);
  return S_OK;
}

// A position set here is where the seek goes.
HRESULT CSeekPositionImpl::ChangeStart() {
  REFERENCE_TIME start = 0;
  {
    CAutoLock lock(m_pLock);
    start = m_Start;
  }
  // SeekTo takes media time whatever format the seeking object is in, and keeps that object's stop
  // and rate.
  return seeking_->SeekTo(start);
}

HRESULT CSeekPositionImpl::ChangeRate() {
  double rate = 1.0;
  {
    CAutoLock lock(m_pLock);
    rate = m_Rate;
  }
  // Seeks again from the seeking object's start, not from m_Start; a rate of 0 is taken there as
  // 1.0.
  return seeking_->SetRate(rate);
}

}  // namespace mp4demux
