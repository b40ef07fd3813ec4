/*
 * Counts the open uses of an output pin and lets a block take effect only when that count is zero.
 * Block enters through BlockAsync, which either blocks at once or leaves the state pending for the
 * last StopUsingOutputPin to finish. Each successful StartUsingOutputPin must therefore be paired
 * with one StopUsingOutputPin. blockLock_ guards the state, the count and the event pointers, and
 * is released before any wait.
 */
#include "platform/dshow/dynamic_pin.h"

#include "platform/dshow/errors.h"

CDynamicOutputPin::CDynamicOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                                     const char16_t* name)
    : CBaseOutputPin(objectName, filter, lock, phr, name) {}

CDynamicOutputPin::~CDynamicOutputPin() = default;

HRESULT CDynamicOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPinFlowControl) return GetInterface(static_cast<IPinFlowControl*>(this), ppv);
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CDynamicOutputPin::Block(DWORD flags, Event* event) {
  if (flags != 0 && flags != AM_PIN_FLOW_CONTROL_BLOCK) return E_INVALIDARG;
  if (flags == 0 && event) return E_INVALIDARG;
  HRESULT hr;
  if (flags == AM_PIN_FLOW_CONTROL_BLOCK) {
    if (event) {
      event->Reset();
      hr = BlockAsync(event);
    } else {
      hr = BlockSync();
    }
  } else {
    hr = Unblock();
  }
  // Unblock's S_FALSE for a pin that was not blocked becomes S_OK here.
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CDynamicOutputPin::BlockAsync(Event* notify) {
  std::lock_guard lock(blockLock_);
  if (state_ != kNotBlocked)
    return blocker_ == std::this_thread::get_id() ? VFW_E_PIN_ALREADY_BLOCKED_ON_THIS_THREAD
                                                   : VFW_E_PIN_ALREADY_BLOCKED;
  notify_ = notify;
  state_ = kPending;
  blocker_ = std::this_thread::get_id();
  if (users_ == 0) BlockNowLocked();
  return S_OK;
}

HRESULT CDynamicOutputPin::BlockSync() {
  Event done(false);
  HRESULT hr = BlockAsync(&done);
  if (FAILED(hr)) return hr;
  // Either BlockNowLocked or a cancelling Unblock sets the event, so S_OK does not prove the pin
  // is blocked.
  done.Wait();
  return S_OK;
}

// The caller holds blockLock_. Clearing notify_ keeps later calls away from an event that may be
// gone, such as the local one in BlockSync.
void CDynamicOutputPin::BlockNowLocked() {
  unblocked_.Reset();
  if (notify_) notify_->Set();
  notify_ = nullptr;
  state_ = kBlocked;
}

HRESULT CDynamicOutputPin::Unblock() {
  std::lock_guard lock(blockLock_);
  if (state_ == kNotBlocked) return S_FALSE;
  unblocked_.Set();
  // A block still pending is cancelled; its waiter is told all the same.
  if (notify_) notify_->Set();
  notify_ = nullptr;
  state_ = kNotBlocked;
  blocker_ = std::thread::id();
  return S_OK;
}

HRESULT CDynamicOutputPin::StartUsingOutputPin() {
  std::unique_lock lock(blockLock_);
  // Only kBlocked holds a new use back: during kPending it is let in and delays the block. The
  // state is checked again after each wake, as another Block may have come first.
  while (state_ == kBlocked) {
    Event* stop = stop_;
    lock.unlock();
    // Waits hold no lock: Unblock and Stop come from other threads.
    Event* waits[] = {&unblocked_, stop};
    int which = Event::WaitAny(std::span<Event* const>(waits, stop ? 2 : 1));
    lock.lock();
    if (which == 1) return VFW_E_STATE_CHANGED;
  }
  ++users_;
  return S_OK;
}

void CDynamicOutputPin::StopUsingOutputPin() {
  std::lock_guard lock(blockLock_);
  if (users_ > 0) --users_;
  if (users_ == 0 && state_ != kNotBlocked) BlockNowLocked();
}

void CDynamicOutputPin::SetConfigInfo(IGraphConfig* graphConfig, Event* stopEvent) {
  std::lock_guard lock(blockLock_);
  m_pGraphConfig = graphConfig;
  stop_ = stopEvent;
}

CDynamicOutputPin::BlockState CDynamicOutputPin::CurrentBlockState() {
  std::lock_guard lock(blockLock_);
  return state_;
}
