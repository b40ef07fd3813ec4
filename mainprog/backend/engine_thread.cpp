/*
 * Runs posted commands one after another on a single thread. Post queues them, Loop takes them
 * from the front, and Stop empties the queue and ends the loop; the mutex guards the queue and the
 * stopping flag.
 */
#include "mainprog/backend/engine_thread.h"

#include <algorithm>
#include <future>

// thread_ is declared last, so the mutex, condition variable and queue already exist when Loop
// starts using them.
EngineThread::EngineThread() : thread_([this] { Loop(); }) {}

EngineThread::~EngineThread() { Stop(); }

void EngineThread::Post(Latest kind, Command command) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (kind != Latest::kNone)
      queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [kind](const Entry& e) { return e.kind == kind; }),
                   queue_.end());
    queue_.push_back({kind, std::move(command)});
  }
  wake_.notify_one();
}

void EngineThread::RunAndWait(Command command) {
  if (IsEngineThread()) {
    // Queuing here would deadlock, as this thread would wait for itself; the command runs at once,
    // ahead of those waiting.
    command();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // Only the entry keeps the promise: a dropped entry breaks it, which
  // ends the wait as well.
  Post([command = std::move(command), done = std::move(done)] {
    command();
    done->set_value();
  });
  try {
    finished.get();
  } catch (const std::future_error&) {
  }
}

void EngineThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_one();
  // A thread cannot join itself, so a Stop from within a command leaves the join to a later call.
  if (thread_.joinable() && !IsEngineThread()) thread_.join();
}

size_t EngineThread::Waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void EngineThread::Loop() {
  for (;;) {
    Command command;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      command = std::move(queue_.front().command);
      queue_.pop_front();
    }
    // Runs with the mutex released, so a command may itself post others.
    command();
  }
}
