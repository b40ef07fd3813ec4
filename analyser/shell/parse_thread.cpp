#include "analyser/shell/parse_thread.h"

#include <QMetaObject>
#include <new>
#include <system_error>

ParseThread::ParseThread(QObject* parent) : QObject(parent) {}

ParseThread::~ParseThread() { Stop(); }

HRESULT ParseThread::Start(Job job, Done done) {
  Stop();
  const uint64_t run = ++run_;
  try {
    thread_ = std::jthread([this, run, job = std::move(job), done = std::move(done)](std::stop_token stop) {
      HRESULT result = E_FAIL;
      try {
        result = job(stop);
      } catch (const std::bad_alloc&) {
        // The element list outgrew the memory: the parse ends as failed.
        result = E_OUTOFMEMORY;
      }
      if (stop.stop_requested()) return;
      // Delivered on the owner's thread; dropped with this object if it is
      // destroyed first (it joins this thread before).
      QMetaObject::invokeMethod(
          this, [this, run, result, done] { Finished(run, result, done); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error& error) {
    const HRESULT hr = HResultFromErrno(error.code().value());
    return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}

bool ParseThread::Stop() {
  if (!thread_.joinable()) return false;
  thread_.request_stop();
  thread_.join();
  ++run_;  // whatever the job reported is stale now
  return true;
}

void ParseThread::Finished(uint64_t run, HRESULT result, const Done& done) {
  if (run != run_) return;
  if (thread_.joinable()) thread_.join();
  done(result);
}
