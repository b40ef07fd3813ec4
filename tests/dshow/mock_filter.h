#pragma once
// Filters whose every hook is logged to a shared CallLog and can be told to
// fail or throw, for the connection and state rules of the base classes.
// MockTransform maps one type to another and copies samples through,
// optionally delivering from an output queue.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/dshow/allocator.h"
#include "platform/dshow/filter.h"
#include "platform/dshow/outputqueue.h"
#include "platform/dshow/pins.h"
#include "tests/dshow/call_log.h"

namespace dshow_test {

// What a mock pin offers, takes and how its hooks misbehave.
struct PinScript {
  std::vector<CMediaType> offered;          // GetMediaType, in order
  std::vector<CMediaType> accepted;         // CheckMediaType patterns; empty takes any
  std::map<std::string, HRESULT> results;   // hook name → answer instead of the base's
  std::set<std::string> throws;             // hook names that throw
  // hook name → what runs instead of the base (after logging)
  std::map<std::string, std::function<HRESULT()>> actions;
  ALLOCATOR_PROPERTIES buffers{2, 4096, 1, 0};  // what DecideBufferSize asks for
};

class MockFilter;

// The scripted part shared by both pin directions.
class MockHooks {
 public:
  MockHooks(MockFilter* filter, PinScript script) : filter_(filter), script_(std::move(script)) {}
  // Logs "<filter>.<hook>", throws or returns the scripted answer, else
  // runs `base`.
  HRESULT Hook(const std::string& hook, const std::function<HRESULT()>& base);
  HRESULT CheckType(const CMediaType* mt);
  HRESULT Offer(int position, CMediaType* mt);
  PinScript& Script() { return script_; }

 private:
  MockFilter* filter_;
  PinScript script_;
};

class MockInputPin : public CBaseInputPin, public MockHooks {
 public:
  MockInputPin(MockFilter* filter, const char16_t* name, PinScript script);

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) override;

  // What a transform does with what arrives, after the streaming checks.
  std::function<HRESULT(IMediaSample*)> onReceive;
  std::function<HRESULT()> onEndOfStream, onBeginFlush, onEndFlush;
  std::function<HRESULT(REFERENCE_TIME, REFERENCE_TIME, double)> onNewSegment;
};

class MockOutputPin : public CBaseOutputPin, public MockHooks {
 public:
  MockOutputPin(MockFilter* filter, const char16_t* name, PinScript script);
  ~MockOutputPin() override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // Answers IMediaSeeking and IMediaPosition by passing them up through
  // `input`'s peer, as a transform does.
  void SeekThrough(IPin* input);

  // Delivers through the output queue when there is one.
  bool useQueue = false;
  HRESULT Send(IMediaSample* sample);
  void SendEndOfStream();
  void SendBeginFlush();
  void SendEndFlush();
  void SendNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate);
  // Serialises sample delivery against Inactive tearing the queue down.
  CCritSec receiveLock;

 private:
  std::unique_ptr<COutputQueue> queue_;
  ComPtr<IUnknown> passThru_;
};

class MockFilter : public CBaseFilter {
 public:
  // A new filter holding one reference (release it, or keep it in a ComPtr
  // with Attach).
  static MockFilter* Create(std::string logName, CallLog* log);

  MockInputPin* AddInput(const char16_t* name, PinScript script = {});
  MockOutputPin* AddOutput(const char16_t* name, PinScript script = {});

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME tStart) override;

  void Log(const std::string& hook) {
    if (log_) log_->Add(logName_ + "." + hook);
  }
  const std::string& LogName() const { return logName_; }

 protected:
  MockFilter(std::string logName, CallLog* log, REFCLSID clsid = GUID_NULL);
  ~MockFilter() override;

  CCritSec lock_;
  std::string logName_;
  CallLog* log_;
  std::vector<std::unique_ptr<CBasePin>> pins_;
};

// One input taking `in`, one output offering `out` once the input is
// connected; each sample is copied into an output buffer and sent on.
class MockTransform : public MockFilter {
 public:
  static MockTransform* Create(std::string logName, CallLog* log, const CMediaType& in, const CMediaType& out,
                               bool useQueue);
  // The same without a reference, for class factories; `clsid` is what
  // GetClassID answers.
  static MockTransform* New(std::string logName, CallLog* log, const CMediaType& in, const CMediaType& out,
                            bool useQueue, REFCLSID clsid = GUID_NULL);
  MockInputPin* Input() const { return input_; }
  MockOutputPin* Output() const { return output_; }

 private:
  MockTransform(std::string logName, CallLog* log, REFCLSID clsid) : MockFilter(std::move(logName), log, clsid) {}
  HRESULT Transform(IMediaSample* in);

  MockInputPin* input_ = nullptr;
  MockOutputPin* output_ = nullptr;
};

}  // namespace dshow_test
