#include "outside/common/pull_splitter_filter.h"

#include "platform/dshow/thread.h"

namespace outside {

CPullSplitterFilter::CPullSplitterFilter(const char* name, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &filterLock_, clsid) {}

void CPullSplitterFilter::TearDown() {
  StopReading();
  if (input_ && input_->IsConnected()) {
    input_->GetConnected()->Disconnect();
    input_->Disconnect();
  }
  ReleaseOutputs();
  retired_.clear();
  input_.reset();
}

int CPullSplitterFilter::GetPinCount() {
  CAutoLock lock(&filterLock_);
  return 1 + static_cast<int>(outputs_.size());
}

CBasePin* CPullSplitterFilter::GetPin(int n) {
  CAutoLock lock(&filterLock_);
  if (n == 0) return input_.get();
  if (n < 1 || static_cast<size_t>(n) > outputs_.size()) return nullptr;
  return outputs_[static_cast<size_t>(n) - 1].get();
}

void CPullSplitterFilter::RetireOutputs() {
  for (auto& pin : outputs_) {
    if (IPin* peer = pin->GetConnected()) {
      peer->Disconnect();
      pin->Disconnect();
    }
    retired_.push_back(std::move(pin));
  }
  outputs_.clear();
}

// ---- states --------------------------------------------------------------------

HRESULT CPullSplitterFilter::Pause() {
  CAutoLock lock(&filterLock_);
  const bool starting = m_State == State_Stopped;
  const HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr)) return hr;
  if (starting && HasFile() && input_->Reader()) StartReading();
  return hr;
}

HRESULT CPullSplitterFilter::Stop() {
  CAutoLock lock(&filterLock_);
  StopReading();
  return CBaseFilter::Stop();
}

void CPullSplitterFilter::StartReading() {
  stopping_ = false;
  OnStartReading();
  for (auto& pin : outputs_) pin->QueueNewSegment(0, MAX_TIME, 1.0);
  thread_ = std::thread([this] {
    // Woken when a consumer gives a buffer back, an ordinary thread would
    // take the processor from that consumer at once, read one more sample
    // and wait again: the two would hand over at every sample.
    RunAsThroughputThread();
    ReadLoop();
  });
}

void CPullSplitterFilter::StopReading() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  // Decommitting the allocators wakes a thread waiting for a buffer.
  for (auto& pin : outputs_) pin->Inactive();
  thread_.join();
  for (auto& pin : outputs_) pin->ReleaseQueue();
}

void CPullSplitterFilter::StopForSeek() {
  stopping_ = true;
  for (auto& pin : outputs_) pin->QueueBeginFlush();
  for (auto& pin : outputs_) pin->Decommit();
  thread_.join();
  for (auto& pin : outputs_) pin->Commit();
  for (auto& pin : outputs_) pin->QueueEndFlush();
}

}  // namespace outside
