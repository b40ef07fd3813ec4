#pragma once
// The demultiplexer's one input pin, "Input": it connects to a source that
// offers IAsyncReader, checks and parses the file on connection, and pulls
// the file on a thread of its own into the sequential allocator, handing
// every buffer to the filter's delivery. It takes no pushed samples.

#include "mp4demux/filter/adaptive_pull_pin.h"
#include "mp4demux/filter/sequential_allocator.h"
#include "mp4demux/seek/mp4_pull_restart.h"
#include "platform/dshow/pins.h"

namespace mp4demux {

class CMP4SplitterFilter;
class CSplitterInputPin;

// The pull reader of the input pin: what it reads goes to the pin.
class CImplPullPin : public CAdaptivePullPin {
 public:
  explicit CImplPullPin(CSplitterInputPin* pin) : pin_(pin) {}
  ~CImplPullPin() override;

 protected:
  HRESULT DecideAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Receive(IMediaSample* sample, LONGLONG start) override;
  HRESULT EndOfStream() override;
  void OnError(HRESULT hr) override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  void OnSeek() override;

 private:
  CSplitterInputPin* pin_;
};

class CSplitterInputPin : public CBaseInputPin, public IMP4PullRestart {
 public:
  CSplitterInputPin(CMP4SplitterFilter* filter, CCritSec* lock, HRESULT* phr);
  ~CSplitterInputPin() override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

  // Where the next activation starts, and the pass moved there (to the
  // file's end).
  HRESULT SetStartPosition(REFERENCE_TIME start, BOOL lock) override;
  // A stream reached its stop sample: the pass ends after this buffer.
  HRESULT SetEndReached();

  IAsyncReader* Reader() const { return pull_.Reader(); }
  CSequentialAllocator* Ring() const { return ring_; }
  CMP4SplitterFilter* SplitterFilter() const { return filter_; }

 protected:
  bool OffersMemInputPin() const override { return false; }

 private:
  friend class CImplPullPin;
  void ReleaseRing();

  CMP4SplitterFilter* filter_;
  CImplPullPin pull_{this};
  CSequentialAllocator* ring_ = nullptr;  // one reference while connected
  LONGLONG start_ = 0;
};

}  // namespace mp4demux
