#pragma once
// A worker thread that takes one command at a time from its owner:
// CallWorker hands a command over and blocks until the worker Replies.

#include <chrono>
#include <thread>

#include "platform/com/critsec.h"
#include "platform/com/event.h"
#include "platform/com/hresult.h"

class CAMThread {
 public:
  CAMThread();
  CAMThread(const CAMThread&) = delete;
  CAMThread& operator=(const CAMThread&) = delete;
  // The derived class must Close() in its own destructor: the thread runs
  // its ThreadProc.
  virtual ~CAMThread();

  // Starts the worker; E_FAIL when one is already running.
  HRESULT Create();
  // Sends `request` and waits for the worker's Reply; E_FAIL without a worker.
  DWORD CallWorker(DWORD request);
  // Joins a worker that has left (or is leaving) its ThreadProc.
  void Close();
  bool ThreadExists() const { return worker_.joinable(); }

  // For the worker: the next request (waits), or one if pending (no wait).
  DWORD GetRequest();
  bool CheckRequest(DWORD* request);
  void Reply(DWORD result);
  // Set while a request is pending, for waits that must end on one.
  Event* RequestEvent() { return &eventSend_; }

  // Serialises callers of CallWorker; derived classes may take it too.
  CCritSec m_AccessLock;

 protected:
  virtual DWORD ThreadProc() = 0;

 private:
  Event eventSend_{false};
  Event eventComplete_{false};
  DWORD param_ = 0;
  DWORD returnValue_ = 0;
  std::thread worker_;
};

// Makes the calling thread one that works through a stream (a reading or a
// delivering thread of a graph): it keeps its share of the processor but
// does not preempt the running thread when woken, so a producer and its
// consumer sharing one processor hand over in runs of samples instead of
// at every sample. Best effort.
void RunAsThroughputThread();

// Holds the calling streaming thread until `deadline` (a renderer's pause
// after a picture) and has it go on promptly then: woken by its timer, a
// throughput thread would wait until whatever runs yields, and the timer's
// default slack would add up to 50 us. The thread is ordinary, with the
// least slack, only while it waits.
void PauseStreamingUntil(std::chrono::steady_clock::time_point deadline);
