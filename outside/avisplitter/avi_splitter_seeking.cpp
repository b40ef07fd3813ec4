/*
 * Answers seeking questions that depend on the file by asking the filter, and leaves the rest to
 * the base class.
 */
#include "outside/avisplitter/avi_splitter_seeking.h"

#include "outside/avisplitter/avi_splitter_filter.h"

namespace avisplitter {

// The filter pointer holds no reference: this object is a member of the filter and goes with it.
CAviSplitterSeeking::CAviSplitterSeeking(CAviSplitterFilter* filter, CCritSec* lock)
    : CPullSplitterSeeking("CAviSplitterSeeking", filter->GetOwner(), lock,
                           AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                               AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration),
      filter_(filter) {}

HRESULT CAviSplitterSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  if (*format == TIME_FORMAT_MEDIA_TIME) return S_OK;
  if (*format == TIME_FORMAT_FRAME) return filter_->HasVideo() ? S_OK : S_FALSE;
  return S_FALSE;
}

// A frame format left from one file could be unsupported by the next, if that has no video.
void CAviSplitterSeeking::Reset() {
  CAutoLock lock(m_pLock);
  format_ = TIME_FORMAT_MEDIA_TIME;
  m_rtStart = 0;
}

LONGLONG CAviSplitterSeeking::DurationIn(const GUID& format) {
  return format == TIME_FORMAT_FRAME ? filter_->FrameCount() : filter_->Duration();
}

HRESULT CAviSplitterSeeking::SeekTo(const GUID& format, LONGLONG position) {
  return filter_->SeekTo(format, position);
}

// Times round down to the frame they fall in: with a period of 400000, time 1500000 gives frame 3,
// and frame 3 gives 1200000. The period check also prevents a division by zero.
HRESULT CAviSplitterSeeking::ConvertBetween(LONGLONG* target, const GUID& to, LONGLONG source, const GUID& from) {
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

}  // namespace avisplitter
