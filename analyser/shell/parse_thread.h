#pragma once
// The analyser's one worker thread. A job (opening a file, parsing it) runs
// with a stop token and never touches a widget; when it returns on its own,
// its result comes back on the user-interface thread through a queued call.
// Stopping is cooperative: the job sees the stop request at its next check
// (the session checks before every read step) and the owner joins it. No
// thread is ever killed.

#include <QObject>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

#include "platform/com/hresult.h"

class ParseThread : public QObject {
  Q_OBJECT

 public:
  using Job = std::function<HRESULT(std::stop_token)>;
  using Done = std::function<void(HRESULT)>;

  explicit ParseThread(QObject* parent = nullptr);
  ~ParseThread() override;

  // Runs job on a new thread (the previous job is stopped first). When the
  // job returns by itself, done(result) runs later on this object's thread;
  // a job ended by Stop reports nothing. Fails with the error of the thread
  // creation; done then never runs.
  HRESULT Start(Job job, Done done);
  // Asks the running job to stop and waits for it. True when a job ran.
  bool Stop();
  // A job runs, or has ended and its result is still on its way.
  bool IsRunning() const { return thread_.joinable(); }

 private:
  void Finished(uint64_t run, HRESULT result, const Done& done);

  std::jthread thread_;
  // Numbers each job; a result whose job has been stopped meanwhile is dropped.
  uint64_t run_ = 0;
};
