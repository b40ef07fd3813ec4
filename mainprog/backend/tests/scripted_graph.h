#pragma once
// A graph's control and event interfaces with scripted answers, for the
// player thread: what Run, Pause, Stop and GetState answer, how long a
// command hangs, and the events the graph has pending. Counts every call.

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/unknown.h"
#include "platform/dshow/interfaces.h"

class ScriptedGraph : public ComObject<DispatchStubs<IMediaControl>, DispatchStubs<IMediaEventEx>> {
 public:
  // Answers of the commands; a successful one moves the state.
  std::atomic<HRESULT> runAnswer = S_OK, pauseAnswer = S_OK, stopAnswer = S_OK;
  // GetState's answer: S_OK reports the state reached.
  std::atomic<HRESULT> stateAnswer = S_OK;
  // While closed, Run and Pause hang in the graph (at most hangLimitMs).
  Event gate{true, true};
  uint32_t hangLimitMs = 5000;

  std::atomic<int> runs = 0, pauses = 0, stops = 0;
  std::atomic<int> runsEntered = 0;  // including one hanging at the gate
  std::atomic<OAFilterState> state = State_Stopped;

  void Push(LONG code, LONG_PTR param1 = 0, LONG_PTR param2 = 0) {
    std::lock_guard lock(mutex_);
    events_.push_back({code, param1, param2});
  }
  size_t PendingEvents() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

  // IMediaControl
  HRESULT Run() override {
    ++runsEntered;
    gate.Wait(hangLimitMs);
    ++runs;
    return Move(runAnswer, State_Running);
  }
  HRESULT Pause() override {
    gate.Wait(hangLimitMs);
    ++pauses;
    return Move(pauseAnswer, State_Paused);
  }
  HRESULT Stop() override {
    ++stops;
    return Move(stopAnswer, State_Stopped);
  }
  HRESULT GetState(LONG, OAFilterState* s) override {
    *s = state;
    return stateAnswer;
  }
  HRESULT RenderFile(char16_t*) override { return E_NOTIMPL; }
  HRESULT AddSourceFilter(char16_t*, IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
  HRESULT get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
  HRESULT StopWhenReady() override { return E_NOTIMPL; }

  // IMediaEventEx
  HRESULT GetEventHandle(OAEVENT*) override { return E_NOTIMPL; }
  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (!events_.empty()) {
          *code = events_.front().code;
          *param1 = events_.front().param1;
          *param2 = events_.front().param2;
          events_.pop_front();
          return S_OK;
        }
      }
      if (std::chrono::steady_clock::now() >= deadline) return E_ABORT;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  HRESULT WaitForCompletion(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT CancelDefaultHandling(LONG) override { return E_NOTIMPL; }
  HRESULT RestoreDefaultHandling(LONG) override { return E_NOTIMPL; }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
  HRESULT SetNotifyWindow(uintptr_t, LONG, LONG_PTR) override { return E_NOTIMPL; }
  HRESULT SetNotifyFlags(LONG) override { return E_NOTIMPL; }
  HRESULT GetNotifyFlags(LONG*) override { return E_NOTIMPL; }

 protected:
  void* QueryExtra(REFIID riid) override {
    if (riid == IMediaEvent::iid) return static_cast<IMediaEvent*>(static_cast<DispatchStubs<IMediaEventEx>*>(this));
    return nullptr;
  }

 private:
  struct Pending {
    LONG code;
    LONG_PTR param1, param2;
  };
  HRESULT Move(HRESULT answer, OAFilterState to) {
    if (SUCCEEDED(answer)) state = to;
    return answer;
  }

  std::mutex mutex_;
  std::deque<Pending> events_;
};
