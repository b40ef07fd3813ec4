#pragma once
// A pull reader that reads a file from an IAsyncReader on a thread of its
// own, buffer after buffer from its allocator, and asks the source for its
// length again after every buffer, so that reading follows a file that is
// still being written.
//
// Positions are in the reader's unit: file byte offsets x 10,000,000.

#include <atomic>

#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/thread.h"

namespace mp4demux {

class CAdaptivePullPin : public CAMThread {
 public:
  CAdaptivePullPin() = default;
  ~CAdaptivePullPin() override;

  // Binds to the source pin's IAsyncReader and agrees on an allocator.
  HRESULT Connect(IUnknown* source, IMemAllocator* preferred, BOOL sync);
  HRESULT Disconnect();
  // The source's length in the reader's unit.
  HRESULT Duration(LONGLONG* duration);
  // Starts (or restarts) the pass from the start position.
  HRESULT Active();
  // Ends the thread; it may be blocked on a buffer that downstream holds,
  // so the allocator is decommitted first, which wakes that wait.
  HRESULT Inactive();
  // Moves the pass; while running the pipeline is flushed and the thread
  // restarts from the new start. Without `lock`, only stores.
  HRESULT Seek(LONGLONG start, LONGLONG stop, BOOL lock);

  IAsyncReader* Reader() const { return reader_.Get(); }
  IMemAllocator* Allocator() const { return allocator_.Get(); }
  // Set by the delivery when a stream reached its stop sample.
  void SetStopFlag() { stopFlag_ = true; }

 protected:
  virtual HRESULT DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props);
  virtual HRESULT Receive(IMediaSample* sample, LONGLONG start) = 0;
  virtual HRESULT EndOfStream() = 0;
  virtual void OnError(HRESULT hr) = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  virtual void OnSeek() = 0;

  DWORD ThreadProc() override;

 private:
  enum Command : DWORD { kPause, kStart, kExit };
  enum State { kPaused, kRunning, kExiting };

  HRESULT PauseThread();
  void Process();
  // The end of the pass for a source of `total` bytes, in the reader's unit.
  LONGLONG EffectiveStop(LONGLONG total, LONG align) const;

  ComPtr<IAsyncReader> reader_;
  ComPtr<IMemAllocator> allocator_;
  std::atomic<LONGLONG> start_{0};
  std::atomic<LONGLONG> stop_{0};
  BOOL sync_ = TRUE;
  std::atomic<State> state_{kExiting};
  std::atomic<bool> stopFlag_{false};
};

}  // namespace mp4demux
