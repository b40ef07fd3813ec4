#pragma once
// IMediaSeeking and IMediaPosition of the demultiplexer's output pins, in
// media time or frames. Setting a start seeks every stream through the
// manager; setting only a stop does not seek.

#include "mp4demux/seek/mp4_format_helper.h"
#include "platform/dshow/seeking.h"

namespace mp4demux {

class CSeekManager;

class CSeekImpl final : public CSourceSeeking {
 public:
  CSeekImpl(CSeekManager* manager, CCritSec* lock, HRESULT* phr);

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
  HRESULT GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;

  const CFormatHelper& Format() const { return format_; }
  void SetFrameDuration(double units);
  // After a parse: start 0, stop at the new end.
  void ResetPositions();
  // Seeks to `start` (media time) with the current stop and rate.
  HRESULT SeekTo(REFERENCE_TIME start);

 protected:
  HRESULT ChangeStart() override;
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override { return ChangeStart(); }

 private:
  // The duration in the current format, taken fresh from the manager; a
  // stop at the old end follows it. Called under the lock.
  void RefreshDurationLocked();
  // The manager's duration in the current format: in frames, the pictures
  // shown. Called under the lock.
  LONGLONG DurationLocked() const;

  CSeekManager* manager_;
  CFormatHelper format_;
};

// IMediaPosition over the same seeking object: positions in seconds.
class CSeekPositionImpl final : public CSourcePosition {
 public:
  CSeekPositionImpl(CSeekManager* manager, CSeekImpl* seeking, CCritSec* lock, HRESULT* phr);

  HRESULT get_Duration(REFTIME* length) override;
  HRESULT get_CurrentPosition(REFTIME* time) override;
  HRESULT get_StopTime(REFTIME* time) override;

 protected:
  HRESULT ChangeStart() override;
  HRESULT ChangeStop() override { return S_OK; }
  HRESULT ChangeRate() override;

 private:
  CSeekManager* manager_;
  CSeekImpl* seeking_;
};

}  // namespace mp4demux
