#pragma once
// The demultiplexer's IMediaSeeking, which every output pin hands out.
// Positions are in one of three formats: media time, pictures (both only
// with an index attached, except position 0, which always restarts the
// file) and bytes of the file (always; a player's progress).

#include "platform/dshow/guids.h"
#include "platform/dshow/seeking.h"

namespace quellmar {

class CQuellmarFilter;

class CQuellmarSeeking : public CSourceSeeking {
 public:
  CQuellmarSeeking(CQuellmarFilter* filter, CCritSec* lock);

  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;

  // The index came or went: a format that needs one falls back to media time.
  void IndexChanged();

 protected:
  HRESULT ChangeStart() override { return S_OK; }
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override { return m_dRateSeeking == 1.0 ? S_OK : E_INVALIDARG; }

 private:
  LONGLONG DurationIn(const GUID& format);
  CQuellmarFilter* filter_;
  GUID format_ = TIME_FORMAT_MEDIA_TIME;
};

}  // namespace quellmar
