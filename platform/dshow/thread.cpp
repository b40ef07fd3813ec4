/*
 * Passes commands to a worker through one request slot and one reply slot, each announced by its
 * own event, and adjusts how streaming threads are scheduled. The access lock is held for a whole
 * exchange, so the slots are never shared by two callers.
 */
#include "platform/dshow/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <system_error>

CAMThread::CAMThread() = default;

CAMThread::~CAMThread() { Close(); }

HRESULT CAMThread::Create() {
  CAutoLock lock(&m_AccessLock);
  // Still true after ThreadProc has returned, so Close must come before another Create.
  if (worker_.joinable()) return E_FAIL;
  try {
    worker_ = std::thread([this] { ThreadProc(); });
  } catch (const std::system_error&) {
    return E_FAIL;
  }
  return S_OK;
}

DWORD CAMThread::CallWorker(DWORD request) {
  CAutoLock lock(&m_AccessLock);
  if (!worker_.joinable()) return static_cast<DWORD>(E_FAIL);
  // Stored before the event is set, because the worker reads it as soon as it wakes.
  param_ = request;
  eventSend_.Set();
  eventComplete_.Wait();
  return returnValue_;
}

void CAMThread::Close() {
  // A worker calling this on itself is skipped, since a thread cannot join itself.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

DWORD CAMThread::GetRequest() {
  eventSend_.Wait();
  return param_;
}

bool CAMThread::CheckRequest(DWORD* request) {
  if (!eventSend_.Check()) return false;
  if (request) *request = param_;
  return true;
}

void CAMThread::Reply(DWORD result) {
  returnValue_ = result;
  eventComplete_.Set();
}

void PauseStreamingUntil(std::chrono::steady_clock::time_point deadline) {
  int policy = SCHED_OTHER;
  sched_param param{};
  const bool throughput = pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy == SCHED_BATCH;
  if (throughput) {
    const sched_param ordinary{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
  }
  const int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  // Skipped when the slack is already 1 or could not be read, leaving nothing to restore. A slack
  // of 200000 becomes 1 for the sleep and 200000 again afterwards.
  if (slack > 1) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  std::this_thread::sleep_until(deadline);
  if (slack > 1) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
  if (throughput) pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

void RunAsThroughputThread() {
  sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}
