#pragma once
// An output pin whose flow the graph can block while it reconfigures:
// IPinFlowControl::Block moves the pin from not blocked (0) to pending (1)
// while a thread is using it, and to blocked (2) once the last use ends (at
// once when none is open); Unblock returns it to 0. A new use waits while
// the pin is blocked, until Unblock or the stop event.

#include <mutex>
#include <thread>

#include "platform/com/com_ptr.h"
#include "platform/com/event.h"
#include "platform/dshow/pins.h"

class CDynamicOutputPin : public CBaseOutputPin, public IPinFlowControl {
 public:
  enum BlockState { kNotBlocked = 0, kPending = 1, kBlocked = 2 };

  CDynamicOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                    const char16_t* name);
  ~CDynamicOutputPin() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CBaseOutputPin::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CBaseOutputPin::AddRef(); }
  ULONG Release() override { return CBaseOutputPin::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // flags AM_PIN_FLOW_CONTROL_BLOCK: block, asynchronously when `event` is
  // given (it is set once the pin is blocked), else waiting for it; 0
  // unblocks (no event allowed).
  HRESULT Block(DWORD flags, Event* event) override;

  // Opens a use of the pin (waiting while it is blocked); the stop event
  // given to SetConfigInfo ends the wait with VFW_E_STATE_CHANGED.
  HRESULT StartUsingOutputPin();
  void StopUsingOutputPin();
  void SetConfigInfo(IGraphConfig* graphConfig, Event* stopEvent);

  BlockState CurrentBlockState();

 protected:
  ComPtr<IGraphConfig> m_pGraphConfig;

 private:
  HRESULT BlockAsync(Event* notify);
  HRESULT BlockSync();
  HRESULT Unblock();
  void BlockNowLocked();

  std::mutex blockLock_;
  BlockState state_ = kNotBlocked;
  std::thread::id blocker_;
  Event* notify_ = nullptr;   // set when the pending block takes effect
  int users_ = 0;
  Event unblocked_{true, true};
  Event* stop_ = nullptr;
};
