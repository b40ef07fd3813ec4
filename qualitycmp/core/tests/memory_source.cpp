/*
 * A worker thread of its own serves each source: every Release buys at most one event for the
 * session's sink, a picture filled with the low byte of its number or the end once the frames run
 * out. One mutex guards the position, epoch and pending releases, which the transport calls may
 * change while the worker sleeps. Events are posted with that mutex held, so a sink must not call
 * Stop, Seek or Release from Post.
 */
#include "qualitycmp/core/tests/memory_source.h"

#include <chrono>
#include <vector>

namespace session_test {

MemoryPairSource::MemoryPairSource(int number, SourceEventSink* sink, const MemorySourceParams& params)
    : number_(number), sink_(sink), params_(params), rng_(params.delaySeed) {
  latest_.SetType(CVideoFrame::kYv12, 16, 8);
  worker_ = std::thread([this] { Work(); });
}

MemoryPairSource::~MemoryPairSource() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void MemoryPairSource::Stop(uint64_t epoch) {
  std::lock_guard<std::mutex> hold(mutex_);
  epoch_ = epoch;
  // Tells a worker sleeping in its delay that the picture it chose is stale.
  ++generation_;
  next_ = 0;
  released_ = 0;
}

HRESULT MemoryPairSource::Seek(int64_t picture, uint64_t epoch) {
  if (!params_.positionable) return E_NOTIMPL;
  // Stop locks the mutex itself, so it must come before the lock here. Even a refused move has
  // dropped the pending releases and gone back to picture 0.
  Stop(epoch);
  std::lock_guard<std::mutex> hold(mutex_);
  ++seeks_;
  if (params_.refuseMoves) return E_FAIL;
  next_ = picture;
  return S_OK;
}

int MemoryPairSource::Seeks() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return seeks_;
}

void MemoryPairSource::Release() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ++released_;
  }
  wake_.notify_all();
}

void MemoryPairSource::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || released_ > 0; });
    if (quit_) return;
    --released_;
    const uint64_t generation = generation_;
    const int64_t n = next_;
    if (params_.delaySeed != 0) {
      const auto pause = std::chrono::microseconds(rng_() % 2000);
      lock.unlock();
      std::this_thread::sleep_for(pause);
      lock.lock();
      // Its release is dropped without an event.
      if (generation != generation_) continue;
    }
    if (n >= params_.frames) {
      sink_->Post({SourceEvent::Kind::kEnd, number_, epoch_, n, {}});
      continue;
    }
    std::vector<uint8_t> bytes(16 * 8 * 3 / 2, static_cast<uint8_t>(n));
    latest_.Fill(bytes.data(), static_cast<int64_t>(bytes.size()));
    sink_->Post({SourceEvent::Kind::kPicture, number_, epoch_, n, {}});
    ++next_;
  }
}

std::unique_ptr<PairSource> MemoryOpener::OpenMediaFile(const SourceRequest& request, HRESULT* hr) {
  auto source = std::make_unique<MemoryPairSource>(request.number, request.events,
                                                   request.number == 1 ? first : second);
  // A borrowed pointer, valid only while the caller keeps the source; the number must be 1 or 2.
  opened[request.number - 1] = source.get();
  *hr = S_OK;
  return source;
}

int PictureNumberOf(const CVideoFrame& picture) {
  return picture.With([](const uint8_t* bytes, int64_t size, int, int, int) { return size > 0 ? int(bytes[0]) : -1; });
}

}  // namespace session_test
