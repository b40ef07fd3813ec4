/*
 * Hands jobs to one worker thread through pending_, which the mutex guards and the condition
 * variable announces in both directions.
 */
#include "qualitycmp/core/parallel_job.h"

ParallelJob::~ParallelJob() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ParallelJob::Start(std::function<void()> job) {
  Wait();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    job_ = std::move(job);
    pending_ = true;
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  changed_.notify_all();
}

void ParallelJob::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !pending_; });
}

void ParallelJob::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || quit_; });
    // A job handed over runs before the thread ends.
    if (!pending_) return;
    lock.unlock();
    // Runs unlocked; job_ stays put meanwhile, since Start waits for pending_ to clear before
    // replacing it.
    job_();
    lock.lock();
    pending_ = false;
    changed_.notify_all();
  }
}
