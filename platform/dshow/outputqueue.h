#pragma once
// Delivers samples, segments and end of stream to a downstream input pin
// from a thread of its own, in the order they were queued, so the caller
// (a pull thread feeding several outputs) never blocks on one consumer.
//
// Only the queued form exists: the constructor keeps its full signature, of
// which the batch size is used. The queue is unbounded; upstream allocators
// limit how much can be in flight. Only an item that finds the thread asleep
// wakes it; everything queued until it runs goes out in that turn.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"

constexpr LONG DEFAULTCACHE = 10;

class COutputQueue {
 public:
  COutputQueue(IPin* inputPin, HRESULT* phr, BOOL autoDetect = TRUE, BOOL queue = TRUE, LONG batchSize = 1,
               BOOL batchExact = FALSE, LONG listSize = DEFAULTCACHE, DWORD priority = 0,
               bool flushingOpt = false);
  COutputQueue(const COutputQueue&) = delete;
  COutputQueue& operator=(const COutputQueue&) = delete;
  // Stops and joins the thread; what is still queued is released.
  ~COutputQueue();

  // Queues the sample with a reference of its own. After downstream refused
  // a sample (any answer but S_OK), returns that answer and drops the sample
  // until EndFlush.
  HRESULT Receive(IMediaSample* sample);
  HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed);
  void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate);
  void EOS();
  // Wakes the thread to deliver what is queued.
  void SendAnyway();
  // Drops the queue and passes BeginFlush downstream on this thread.
  void BeginFlush();
  // Waits until the thread is outside any downstream call, then passes
  // EndFlush downstream and forgets the remembered refusal.
  void EndFlush();

  // True when nothing is queued and the thread is not delivering.
  bool IsIdle();
  // The first downstream answer other than S_OK since the last EndFlush.
  HRESULT LastResult();

 private:
  enum class Kind { Sample, NewSegment, EndOfStream };
  struct Item {
    Kind kind = Kind::Sample;
    ComPtr<IMediaSample> sample;
    REFERENCE_TIME tStart = 0, tStop = 0;
    double rate = 1.0;
  };

  void ThreadProc();
  void DropQueueLocked();
  // Appends under the lock; true when the thread sleeps on an empty queue
  // and must be woken (once: later items find it awake).
  bool PushLocked(Item&& item);
  bool EmptyLocked() const { return head_ == queue_.size(); }

  ComPtr<IPin> pin_;
  ComPtr<IMemInputPin> input_;
  LONG batchSize_;

  std::mutex lock_;
  std::condition_variable wake_;   // the thread: work or termination
  std::condition_variable idle_;   // EndFlush: the thread left downstream
  // Items from head_ on; the storage is kept for reuse, so a steady flow
  // allocates nothing.
  std::vector<Item> queue_;
  size_t head_ = 0;
  bool sleeping_ = false;    // the thread waits for work
  bool flushing_ = false;
  bool busy_ = false;        // the thread is inside a downstream call
  bool terminate_ = false;
  HRESULT result_ = S_OK;    // the remembered downstream refusal
  std::thread thread_;
};
