#pragma once
// The engine's control thread: everything that drives the graph (open,
// close, seeks, steps, play and pause, re-rendering, texts, saving) runs
// here, one command at a time and in the order given, so the user
// interface never waits for a graph, a filter or a view. A command answers
// through the callbacks it carries.
//
// Some commands only matter in their latest form: a seek or step given
// while an older one still waits replaces it, and so does a newer
// macroblock query or headers snapshot. The replaced command never runs.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class EngineThread {
 public:
  using Command = std::function<void()>;
  // What a command stands for, where only the latest one counts.
  enum class Latest { kNone, kPosition, kMbRect, kHeaders };

  EngineThread();
  ~EngineThread();
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  void Post(Command command) { Post(Latest::kNone, std::move(command)); }
  // Replaces a waiting command of the same kind (kNone replaces nothing).
  void Post(Latest kind, Command command);
  // Posts `command` and waits until it has run (or was dropped by Stop).
  void RunAndWait(Command command);
  // Drops the waiting commands, lets the running one end and joins. No
  // command is taken after this.
  void Stop();

  bool IsEngineThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  size_t Waiting() const;

 private:
  struct Entry {
    Latest kind;
    Command command;
  };
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  bool stopping_ = false;
  std::thread thread_;
};
