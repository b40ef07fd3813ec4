#pragma once
// The splitter's IMediaSeeking, which every output pin hands out.
// Positions are in media time or, with a video stream, in pictures of the
// display order (the picture shown n-th is frame n).

#include "platform/dshow/guids.h"
#include "platform/dshow/seeking.h"

namespace avisplitter {

class CAviSplitterFilter;

class CAviSplitterSeeking : public CSourceSeeking {
 public:
  CAviSplitterSeeking(CAviSplitterFilter* filter, CCritSec* lock);

  HRESULT IsFormatSupported(const GUID* format) override;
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

  // The file went: back to media time.
  void Reset();

 protected:
  HRESULT ChangeStart() override { return S_OK; }
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override { return m_dRateSeeking == 1.0 ? S_OK : E_INVALIDARG; }

 private:
  LONGLONG DurationIn(const GUID& format);
  CAviSplitterFilter* filter_;
  GUID format_ = TIME_FORMAT_MEDIA_TIME;
};

}  // namespace avisplitter
