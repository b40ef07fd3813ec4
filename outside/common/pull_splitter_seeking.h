#pragma once
// The IMediaSeeking a pull splitter's output pins hand out: absolute
// positions in one time format at a time, the stop always the end of the
// file, rate 1 only. The splitter says which formats it has, how long the
// file is in each and how to seek.

#include "platform/dshow/guids.h"
#include "platform/dshow/seeking.h"

namespace outside {

class CPullSplitterSeeking : public CSourceSeeking {
 public:
  // caps: the AM_SEEKING_ capabilities.
  CPullSplitterSeeking(const char* name, IUnknown* owner, CCritSec* lock, DWORD caps);

  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;

 protected:
  HRESULT ChangeStart() override { return S_OK; }
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override { return m_dRateSeeking == 1.0 ? S_OK : E_INVALIDARG; }

  // The file's length in `format` (called under the lock).
  virtual LONGLONG DurationIn(const GUID& format) = 0;
  // Restarts the reading at `position` in `format` (called without the lock).
  virtual HRESULT SeekTo(const GUID& format, LONGLONG position) = 0;
  // From one format to another; E_INVALIDARG unless the splitter knows how.
  virtual HRESULT ConvertBetween(LONGLONG* target, const GUID& to, LONGLONG source, const GUID& from);

  GUID format_ = TIME_FORMAT_MEDIA_TIME;  // under m_pLock
};

}  // namespace outside
