#pragma once
// Seeking bases for sources: positions kept in media time, with hooks that
// tell the derived source a new start, stop or rate was set.

#include <mutex>

#include "platform/com/critsec.h"
#include "platform/com/cunknown.h"
#include "platform/com/dispatch.h"
#include "platform/dshow/interfaces.h"

class CSourceSeeking : public CUnknown, public IMediaSeeking {
 public:
  // `lock` guards the positions; the derived source shares it.
  CSourceSeeking(const char* name, IUnknown* outer, HRESULT* phr, CCritSec* lock);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  // The position reached is the renderer's to tell.
  HRESULT GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;

 protected:
  virtual HRESULT ChangeStart() = 0;
  virtual HRESULT ChangeStop() = 0;
  virtual HRESULT ChangeRate() = 0;

  REFERENCE_TIME m_rtDuration = 0;
  REFERENCE_TIME m_rtStart = 0;
  REFERENCE_TIME m_rtStop = 0;
  double m_dRateSeeking = 1.0;
  DWORD m_dwSeekingCaps = AM_SEEKING_AllCapabilities;
  CCritSec* m_pLock;
};

// IMediaPosition for sources: the same hooks, positions in seconds.
class CSourcePosition : public CUnknown, public DispatchStubs<IMediaPosition> {
 public:
  CSourcePosition(const char* name, IUnknown* outer, HRESULT* phr, CCritSec* lock);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT get_Duration(REFTIME* length) override;
  HRESULT put_CurrentPosition(REFTIME time) override;
  HRESULT get_CurrentPosition(REFTIME*) override { return E_NOTIMPL; }
  HRESULT get_StopTime(REFTIME* time) override;
  HRESULT put_StopTime(REFTIME time) override;
  HRESULT get_PrerollTime(REFTIME*) override { return E_NOTIMPL; }
  HRESULT put_PrerollTime(REFTIME) override { return E_NOTIMPL; }
  HRESULT put_Rate(double rate) override;
  HRESULT get_Rate(double* rate) override;
  HRESULT CanSeekForward(LONG* can) override;
  HRESULT CanSeekBackward(LONG* can) override;

 protected:
  virtual HRESULT ChangeStart() = 0;
  virtual HRESULT ChangeStop() = 0;
  virtual HRESULT ChangeRate() = 0;

  REFERENCE_TIME m_Duration = 0;
  REFERENCE_TIME m_Start = 0;
  REFERENCE_TIME m_Stop = 0;
  double m_Rate = 1.0;
  CCritSec* m_pLock;
};

// Seeking for a filter between source and renderer: every call goes to the
// IMediaSeeking (or IMediaPosition) of the pin the bound input pin is
// connected to, looked up at each call, so nothing goes stale across a
// reconnection. VFW_E_NOT_CONNECTED while unconnected, E_NOTIMPL when the
// peer does not seek.
class CPosPassThru : public CUnknown, public IMediaSeeking, public DispatchStubs<IMediaPosition> {
 public:
  CPosPassThru(const char* name, IUnknown* outer, HRESULT* phr, IPin* inputPin);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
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
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;

  HRESULT get_Duration(REFTIME* length) override;
  HRESULT put_CurrentPosition(REFTIME time) override;
  HRESULT get_CurrentPosition(REFTIME* time) override;
  HRESULT get_StopTime(REFTIME* time) override;
  HRESULT put_StopTime(REFTIME time) override;
  HRESULT get_PrerollTime(REFTIME* time) override;
  HRESULT put_PrerollTime(REFTIME time) override;
  HRESULT put_Rate(double rate) override;
  HRESULT get_Rate(double* rate) override;
  HRESULT CanSeekForward(LONG* can) override;
  HRESULT CanSeekBackward(LONG* can) override;

 protected:
  HRESULT PeerSeeking(IMediaSeeking** seeking);
  HRESULT PeerPosition(IMediaPosition** position);

 private:
  IPin* inputPin_;  // the filter's own pin: lives as long as this object
};

// The renderer's pass-through: the current position is the start time of
// the last sample rendered or held (0 before any), in media time or, in
// frames, that time over one frame's duration as the source converts it,
// rounded to nearest (so truncated 29.97 fps stamps still give whole
// frames). Other formats ask upstream.
class CRendererPosPassThru : public CPosPassThru {
 public:
  CRendererPosPassThru(const char* name, IUnknown* outer, HRESULT* phr, IPin* inputPin);

  HRESULT RegisterMediaTime(IMediaSample* sample);
  HRESULT ResetMediaTime();
  HRESULT GetCurrentPosition(LONGLONG* current) override;

 private:
  std::mutex timeLock_;
  bool haveTime_ = false;
  REFERENCE_TIME lastStart_ = 0;
};

// Makes the pass-through a filter aggregates for `inputPin`: the
// renderer's kind when `isRenderer`. *unk receives its non-delegating
// unknown with one reference.
HRESULT CreatePosPassThru(IUnknown* outer, BOOL isRenderer, IPin* inputPin, IUnknown** unk);
