/*
 * Answers seeking calls from the filter's state: lengths, bytes read and restarts come from the
 * filter, while format_ holds the unit in use.
 */
#include "outside/quellmar/quellmar_seeking.h"

#include "outside/quellmar/quellmar_filter.h"

namespace quellmar {

// The back pointer is not counted: this object is a member of the filter, and a reference would
// keep the filter alive forever.
CQuellmarSeeking::CQuellmarSeeking(CQuellmarFilter* filter, CCritSec* lock)
    : CPullSplitterSeeking("CQuellmarSeeking", filter->GetOwner(), lock,
                           AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                               AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration),
      filter_(filter) {}

// S_FALSE also passes SUCCEEDED, so callers must compare with S_OK.
HRESULT CQuellmarSeeking::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  if (*format == TIME_FORMAT_BYTE || *format == TIME_FORMAT_MEDIA_TIME) return S_OK;
  if (*format == TIME_FORMAT_FRAME) return filter_->HasIndex() ? S_OK : S_FALSE;
  return S_FALSE;
}

void CQuellmarSeeking::IndexChanged() {
  CAutoLock lock(m_pLock);
  if (format_ == TIME_FORMAT_FRAME && !filter_->HasIndex()) format_ = TIME_FORMAT_MEDIA_TIME;
}

// Anything but bytes and frames is taken as media time.
LONGLONG CQuellmarSeeking::DurationIn(const GUID& format) {
  if (format == TIME_FORMAT_BYTE) return filter_->FileLength();
  if (format == TIME_FORMAT_FRAME) return filter_->IndexEntryCount();
  return filter_->IndexDuration();
}

HRESULT CQuellmarSeeking::SeekTo(const GUID& format, LONGLONG position) { return filter_->SeekTo(format, position); }

HRESULT CQuellmarSeeking::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  // IndexChanged takes the same lock, so the format cannot change between check and answer.
  CAutoLock lock(m_pLock);
  // Bytes read so far; the position in time is the renderer's to tell.
  if (format_ != TIME_FORMAT_BYTE) return E_NOTIMPL;
  *current = filter_->BytesRead();
  return S_OK;
}

}  // namespace quellmar
