#include "platform/dshow/outputqueue.h"

#include <algorithm>

#include "platform/com/cunknown.h"

COutputQueue::COutputQueue(IPin* inputPin, HRESULT* phr, BOOL, BOOL, LONG batchSize, BOOL, LONG, DWORD, bool)
    : pin_(inputPin), batchSize_(std::max<LONG>(1, batchSize)) {
  HRESULT hr = S_OK;
  if (!inputPin) {
    hr = E_POINTER;
  } else if (FAILED(inputPin->QueryInterface(IID_IMemInputPin, input_.ReleaseAndGetVoidAddress()))) {
    hr = E_NOINTERFACE;
  } else {
    try {
      thread_ = std::thread([this] { ThreadProc(); });
    } catch (...) {
      hr = E_OUTOFMEMORY;
    }
  }
  if (phr) *phr = hr;
}

COutputQueue::~COutputQueue() {
  {
    std::lock_guard lock(lock_);
    terminate_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(lock_);
  DropQueueLocked();
}

void COutputQueue::DropQueueLocked() { queue_.clear(); }

HRESULT COutputQueue::Receive(IMediaSample* sample) {
  LONG processed = 0;
  return ReceiveMultiple(&sample, 1, &processed);
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  return GuardedCall([&]() -> HRESULT {
    std::lock_guard lock(lock_);
    if (result_ != S_OK) return result_;
    if (flushing_) return S_FALSE;
    for (LONG i = 0; i < count; ++i) {
      Item item;
      item.sample = samples[i];
      queue_.push_back(std::move(item));
      ++*processed;
    }
    wake_.notify_one();
    return S_OK;
  });
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  std::lock_guard lock(lock_);
  if (flushing_) return;
  Item item;
  item.kind = Kind::NewSegment;
  item.tStart = tStart;
  item.tStop = tStop;
  item.rate = rate;
  queue_.push_back(std::move(item));
  wake_.notify_one();
}

void COutputQueue::EOS() {
  std::lock_guard lock(lock_);
  if (flushing_) return;
  Item item;
  item.kind = Kind::EndOfStream;
  queue_.push_back(std::move(item));
  wake_.notify_one();
}

void COutputQueue::SendAnyway() {
  std::lock_guard lock(lock_);
  wake_.notify_one();
}

void COutputQueue::BeginFlush() {
  {
    std::lock_guard lock(lock_);
    flushing_ = true;
    DropQueueLocked();
  }
  pin_->BeginFlush();
}

void COutputQueue::EndFlush() {
  {
    // Nothing new is queued while flushing, so once the thread is out of
    // its downstream call it stays out until the flag is cleared.
    std::unique_lock lock(lock_);
    idle_.wait(lock, [this] { return !busy_; });
  }
  pin_->EndFlush();
  std::lock_guard lock(lock_);
  flushing_ = false;
  result_ = S_OK;
}

bool COutputQueue::IsIdle() {
  std::lock_guard lock(lock_);
  return queue_.empty() && !busy_;
}

HRESULT COutputQueue::LastResult() {
  std::lock_guard lock(lock_);
  return result_;
}

void COutputQueue::ThreadProc() {
  std::vector<Item> batch;
  std::vector<IMediaSample*> raw;
  for (;;) {
    {
      std::unique_lock lock(lock_);
      wake_.wait(lock, [this] { return terminate_ || !queue_.empty(); });
      if (terminate_) return;
      // After a refusal downstream, samples are dropped until EndFlush.
      while (result_ != S_OK && !queue_.empty() && queue_.front().kind == Kind::Sample) queue_.pop_front();
      if (queue_.empty()) continue;
      // A run of samples up to the batch size, or one control item.
      batch.clear();
      if (queue_.front().kind != Kind::Sample) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      } else {
        while (!queue_.empty() && queue_.front().kind == Kind::Sample && LONG(batch.size()) < batchSize_) {
          batch.push_back(std::move(queue_.front()));
          queue_.pop_front();
        }
      }
      busy_ = true;
    }

    HRESULT hr = S_OK;
    const Item& first = batch.front();
    if (first.kind == Kind::NewSegment) {
      pin_->NewSegment(first.tStart, first.tStop, first.rate);
    } else if (first.kind == Kind::EndOfStream) {
      pin_->EndOfStream();
    } else {
      raw.clear();
      for (const Item& item : batch) raw.push_back(item.sample.Get());
      LONG processed = 0;
      hr = GuardedCall([&] { return input_->ReceiveMultiple(raw.data(), LONG(raw.size()), &processed); });
    }
    batch.clear();  // the samples go back to their allocator outside the lock

    std::lock_guard lock(lock_);
    if (hr != S_OK && result_ == S_OK) result_ = hr;
    busy_ = false;
    idle_.notify_all();
  }
}
