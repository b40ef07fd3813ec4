#pragma once
// The filter side of a splitter that pulls its file: one input pin over the
// source's IAsyncReader, the output pins the connected file makes, and a
// reading thread of the splitter's own while the filter runs. Pins dropped
// on disconnection are kept, since whoever enumerated them may hold them.
//
// Locks, taken in this order: the filter lock (state, connection, passes),
// then whatever the splitter's reading takes.

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "outside/common/pull_splitter_pins.h"
#include "platform/dshow/filter.h"

namespace outside {

class CPullSplitterFilter : public CBaseFilter, public PullSplitterHost {
 public:
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  // Reading starts when a stopped filter with a file pauses, and ends with
  // Stop.
  HRESULT Stop() override;
  HRESULT Pause() override;

 protected:
  CPullSplitterFilter(const char* name, IUnknown* outer, REFCLSID clsid);
  ~CPullSplitterFilter() override = default;

  // Creates a splitter whose constructor reports through its HRESULT, as
  // the class factory wants it: null and the failure, or E_OUTOFMEMORY.
  template <class Make>
  static CUnknown* CreateReporting(HRESULT* phr, Make make) {
    HRESULT hr = S_OK;
    CUnknown* filter = nullptr;
    try {
      filter = make(&hr);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
      delete filter;
      filter = nullptr;
    }
    if (phr) *phr = hr;
    return filter;
  }

  // What the splitter's destructor calls first, while its reading still
  // has what it reads: the thread ends, every pin is disconnected and let go.
  void TearDown();

  // Whether the connected file can be read (under the filter lock).
  virtual bool HasFile() const = 0;
  // Before each pass of the reading, under the filter lock.
  virtual void OnStartReading() {}
  // The reading thread's work: one pass from where the splitter stands to
  // the end of the file or until `stopping_`.
  virtual void ReadLoop() = 0;

  void StartReading();
  void StopReading();
  // Ends the pass under way with a flush downstream, leaving the buffers
  // committed for the next one.
  void StopForSeek();
  // Disconnects the output pins and keeps them aside (under the filter
  // lock).
  void RetireOutputs();

  CCritSec filterLock_;
  std::unique_ptr<CPullInputPin> input_;
  std::vector<std::unique_ptr<CPullOutputPin>> outputs_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

 private:
  std::vector<std::unique_ptr<CPullOutputPin>> retired_;
};

}  // namespace outside
