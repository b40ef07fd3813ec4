#include "platform/dshow/thread.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>

CAMThread::CAMThread() = default;

CAMThread::~CAMThread() { Close(); }

HRESULT CAMThread::Create() {
  CAutoLock lock(&m_AccessLock);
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
  param_ = request;
  eventSend_.Set();
  eventComplete_.Wait();
  return returnValue_;
}

void CAMThread::Close() {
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

void RunAsThroughputThread() {
  sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}
