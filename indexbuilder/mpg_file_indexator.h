#pragma once
// The indexer object: the COM shell around one analyzer and the worker
// thread that runs it. The worker is the object's only thread; one mutex
// makes starting, stopping and reaping it exclusive, and it is always
// joined, never killed: it checks for a stop between two 64 KB steps.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "indexbuilder/analizer.h"
#include "indexbuilder/mpg_file_indexator_if.h"
#include "platform/com/aggregatable_object.h"

class CMpgFileIndexator : public AggregatableComObject<DispatchStubs<IMpgFileIndexator2>> {
 public:
  // A stop that takes longer than this is reported by CancelIndexing.
  static constexpr int kStopGraceMs = 1000;

  explicit CMpgFileIndexator(std::unique_ptr<CIndexFile> indexFile = nullptr, IUnknown* outer = nullptr);
  // Aggregated by `outer`.
  explicit CMpgFileIndexator(IUnknown* outer) : CMpgFileIndexator(nullptr, outer) {}
  ~CMpgFileIndexator() override;

  HRESULT put_InputMediaFile(BSTR fileName) override;
  HRESULT get_InputMediaFile(BSTR* fileName) override;
  HRESULT get_StreamsDetected(int16_t* count) override;
  HRESULT get_TypeOfStream(BSTR* text) override;
  HRESULT put_OutputIndexFile(BSTR fileName) override;
  HRESULT get_OutputIndexFile(BSTR* fileName) override;
  HRESULT put_SaveRelativePath(int32_t relative) override;
  HRESULT put_IndexTypeGUID(BSTR guid) override;
  HRESULT get_IndexTypeGUID(BSTR* guid) override;
  HRESULT StartIndexing() override;
  HRESULT CancelIndexing() override;
  HRESULT get_Progress(int16_t* percent) override;
  HRESULT get_AccessUnitsProcessed(int32_t* count) override;
  HRESULT get_OperationStatus(HRESULT* status) override;
  HRESULT WaitIndexingComplete() override;
  HRESULT ContinueIndexing() override;
  HRESULT SetIndexingBaseTime(int64_t baseTime) override;

 protected:
  void* QueryExtra(REFIID riid) override;

 private:
  HRESULT StartIndexingThread();
  HRESULT StopIndexingThread();
  void RunIndexingLoop(std::stop_token stop);
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }

  CAnalizer analyzer_;
  std::string inputMediaFile_;
  std::string outputIndexFile_;
  std::mutex workerLock_;
  std::jthread worker_;
  // Set while the worker runs; the worker clears it as its last act.
  std::atomic<bool> running_{false};
  std::mutex endLock_;
  std::condition_variable ended_;
};

HRESULT CreateMpgFileIndexator(REFIID riid, void** ppv);
HRESULT AggregateMpgFileIndexator(IUnknown* outer, REFIID riid, void** ppv);
