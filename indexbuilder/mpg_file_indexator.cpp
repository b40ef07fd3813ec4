/*
 * Puts the analyzer behind a COM interface: the client names the media file and the index file,
 * then StartIndexing runs the analyzer on a worker thread, which calls Step until it returns
 * non-zero or a stop is requested. running_ tells the client's calls whether the worker is active,
 * and the files and index type cannot be set while it is. workerLock_ covers starting and joining
 * the thread; endLock_ and ended_ wake WaitIndexingComplete.
 */
#include "indexbuilder/mpg_file_indexator.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "indexbuilder/mix_format.h"

namespace {

HRESULT CopyOut(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = BstrFromUtf8(text);
  // A null BSTR stands for an empty string, so null is a failed allocation only when there was
  // text to copy.
  return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

CMpgFileIndexator::CMpgFileIndexator(std::unique_ptr<CIndexFile> indexFile, IUnknown* outer)
    : AggregatableComObject(outer), analyzer_(std::move(indexFile)) {}

// The worker uses this object's members, so it has to be joined before they are destroyed.
CMpgFileIndexator::~CMpgFileIndexator() { StopIndexingThread(); }

void* CMpgFileIndexator::QueryExtra(REFIID riid) {
  // The cast comes before the conversion to void*, so the caller gets the address of the interface
  // part, not that of the whole object.
  if (riid == IID_IMpgFileIndexator || riid == IID_IDispatch) return static_cast<IMpgFileIndexator2*>(this);
  return nullptr;
}

HRESULT CMpgFileIndexator::put_InputMediaFile(BSTR fileName) {
  if (IsRunning()) return E_FAIL;
  StopIndexingThread();  // reaps a worker that ended by itself
  const std::string full = FullPathOf(BstrToUtf8(fileName));
  if (full.empty()) return E_FAIL;
  HRESULT hr = analyzer_.OpenMediaFile(full);
  // Only S_OK keeps the name: another success code, such as S_FALSE, leaves the property empty.
  inputMediaFile_ = hr == S_OK ? full : std::string();
  return hr;
}

HRESULT CMpgFileIndexator::get_InputMediaFile(BSTR* fileName) { return CopyOut(inputMediaFile_, fileName); }

HRESULT CMpgFileIndexator::get_StreamsDetected(int16_t* count) {
  // Cut to 32767, since a larger count would turn negative in 16 bits.
  if (!count) return E_POINTER;
  *count = static_cast<int16_t>(std::min(analyzer_.GetStreamCount(), 0x7FFF));
  return S_OK;
}

HRESULT CMpgFileIndexator::get_TypeOfStream(BSTR* text) { return CopyOut(analyzer_.GetStreamKindText(), text); }

HRESULT CMpgFileIndexator::put_OutputIndexFile(BSTR fileName) {
  if (IsRunning()) return E_FAIL;
  const std::string full = FullPathOf(BstrToUtf8(fileName));
  if (full.empty()) {
    outputIndexFile_.clear();
    return E_FAIL;
  }
  HRESULT hr = analyzer_.OpenIndexFile(full);
  outputIndexFile_ = hr == S_OK ? full : std::string();
  return hr;
}

HRESULT CMpgFileIndexator::get_OutputIndexFile(BSTR* fileName) { return CopyOut(outputIndexFile_, fileName); }

HRESULT CMpgFileIndexator::put_SaveRelativePath(int32_t relative) {
  return analyzer_.SetSaveRelativePath(relative != 0);
}

HRESULT CMpgFileIndexator::put_IndexTypeGUID(BSTR guid) {
  if (IsRunning()) return E_FAIL;
  // The braced text form only, as class-id strings are written.
  const std::string text = BstrToUtf8(guid);
  // 32 hex digits, 4 hyphens and 2 braces make 38.
  if (text.size() != 38) return E_INVALIDARG;
  const std::optional<GUID> parsed = ParseGuid(text);
  if (!parsed || *parsed != MpegMIX::MIX_ENTRY_IPB) return E_INVALIDARG;
  return analyzer_.SetIndexType(0);
}

HRESULT CMpgFileIndexator::get_IndexTypeGUID(BSTR* guid) {
  if (!guid) return E_POINTER;
  *guid = nullptr;  // the selected type is not reported back
  return S_OK;
}

HRESULT CMpgFileIndexator::StartIndexing() {
  // S_FALSE is a success code, so a caller must compare with S_OK to know that a worker was
  // started.
  if (!analyzer_.IsReadyToIndex()) return S_FALSE;
  return StartIndexingThread();
}

HRESULT CMpgFileIndexator::CancelIndexing() { return StopIndexingThread(); }

HRESULT CMpgFileIndexator::get_Progress(int16_t* percent) {
  if (!percent) return E_POINTER;
  // Read before the progress: a worker that ends in between gives at most 99 with S_OK. The other
  // way round, an outdated percentage could go out with S_FALSE, as if it were final.
  const bool running = IsRunning();
  const int16_t progress = analyzer_.GetProgress();
  *percent = running ? std::min<int16_t>(progress, 99) : progress;
  return running ? S_OK : S_FALSE;
}

HRESULT CMpgFileIndexator::get_AccessUnitsProcessed(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(std::min<int64_t>(analyzer_.GetAccessUnitsProcessed(), INT32_MAX));
  return S_OK;
}

HRESULT CMpgFileIndexator::get_OperationStatus(HRESULT* status) {
  if (!status) return E_POINTER;
  *status = analyzer_.GetStatus();
  return S_OK;
}

HRESULT CMpgFileIndexator::WaitIndexingComplete() {
  std::unique_lock lock(endLock_);
  for (;;) {
    // A finished run answers with what writing the index gave.
    if (analyzer_.IsDone()) return analyzer_.GetStatus();
    // Before the end, a failure recorded and a worker gone alike are E_FAIL.
    if (FAILED(analyzer_.GetStatus()) || !IsRunning()) return E_FAIL;
    // The time limit makes the loop look again at the analyzer's state, which can change without a
    // notification.
    ended_.wait_for(lock, std::chrono::milliseconds(100));
  }
}

HRESULT CMpgFileIndexator::ContinueIndexing() {
  if (analyzer_.GetStreamCount() == 0) return E_FAIL;
  analyzer_.SetContinue();
  return S_OK;
}

HRESULT CMpgFileIndexator::SetIndexingBaseTime(int64_t baseTime) { return analyzer_.SetBaseTime(baseTime); }

HRESULT CMpgFileIndexator::StartIndexingThread() {
  // Called before workerLock_ is taken below, because it takes that lock itself.
  StopIndexingThread();
  std::lock_guard guard(workerLock_);
  // Set before the thread exists: a short run could otherwise store its false first, and the late
  // true would then report a worker that has gone.
  running_.store(true, std::memory_order_release);
  try {
    worker_ = std::jthread([this](std::stop_token stop) { RunIndexingLoop(stop); });
  } catch (const std::system_error& error) {
    running_.store(false, std::memory_order_release);
    return HResultFromErrno(error.code().value());
  }
  return S_OK;
}

void CMpgFileIndexator::RunIndexingLoop(std::stop_token stop) {
  // A stop is noticed only between steps, so a Step under way is finished first.
  while (!stop.stop_requested()) {
    if (analyzer_.Step() != 0) break;
  }
  {
    // Changed under the lock WaitIndexingComplete holds while it checks, so the notification
    // cannot fall between its check and its wait.
    std::lock_guard lock(endLock_);
    running_.store(false, std::memory_order_release);
  }
  ended_.notify_all();
}

HRESULT CMpgFileIndexator::StopIndexingThread() {
  std::lock_guard guard(workerLock_);
  if (!worker_.joinable()) return S_OK;
  const auto start = std::chrono::steady_clock::now();
  worker_.request_stop();
  worker_.join();
  worker_ = std::jthread();
  running_.store(false, std::memory_order_release);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The join itself has no time limit. kStopGraceMs only picks the answer afterwards: S_FALSE when
  // the worker took longer than that to end.
  return waited > std::chrono::milliseconds(kStopGraceMs) ? S_FALSE : S_OK;
}

HRESULT CreateMpgFileIndexator(REFIID riid, void** ppv) { return CreateComObject<CMpgFileIndexator>(riid, ppv); }

HRESULT AggregateMpgFileIndexator(IUnknown* outer, REFIID riid, void** ppv) {
  return CreateAggregatedComObject<CMpgFileIndexator>(outer, riid, ppv);
}
