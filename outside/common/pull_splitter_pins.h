#pragma once
// The pins of a splitter that pulls its file. The input pin takes a
// connection from a source that offers IAsyncReader and reads nothing
// pushed to it; each output pin offers its stream's one media type and
// delivers through a queue of its own, from an allocator whose few buffers
// bound what is in flight: when downstream holds them all, the reading
// waits.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/com/com_ptr.h"
#include "platform/dshow/outputqueue.h"
#include "platform/dshow/pins.h"

namespace outside {

// What the input pin asks of its splitter.
class PullSplitterHost {
 public:
  // Whether the file behind `reader` is one the splitter takes.
  virtual HRESULT CheckFile(IAsyncReader* reader) = 0;
  // Makes the output pins of the file CheckFile accepted.
  virtual HRESULT CompleteInput(IAsyncReader* reader) = 0;
  virtual void ReleaseOutputs() = 0;

 protected:
  ~PullSplitterHost() = default;
};

class CPullInputPin : public CBaseInputPin {
 public:
  CPullInputPin(const char* objectName, CBaseFilter* filter, PullSplitterHost* host, CCritSec* lock, HRESULT* phr,
                const char16_t* name);

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  // A pull pin has no allocator to decommit.
  HRESULT Inactive() override;

  IAsyncReader* Reader() const { return reader_.Get(); }

 protected:
  bool OffersMemInputPin() const override { return false; }

 private:
  PullSplitterHost* host_;
  ComPtr<IAsyncReader> reader_;
};

// One sample as the reading thread hands it over.
struct SampleTimes {
  std::optional<REFERENCE_TIME> start;  // none: the sample carries no time
  std::optional<REFERENCE_TIME> stop;   // none: a start time only
  bool sync = false;
  bool preroll = false;
  bool discontinuity = false;
};

class CPullOutputPin : public CBaseOutputPin {
 public:
  // `seeking` answers for the pin; `bufferBytes` sizes its buffers.
  CPullOutputPin(const char* objectName, CBaseFilter* filter, IMediaSeeking* seeking, CCritSec* lock, HRESULT* phr,
                 const char16_t* name, const CMediaType& type, bool video, long bufferBytes);
  ~CPullOutputPin() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;

  bool IsVideo() const { return video_; }
  // Connected and running: samples given to it are delivered.
  bool Wants() const { return IsConnected() && queue_ != nullptr; }
  // Fills `size` bytes at `to` from the sample's byte `from`; false when
  // the file could not be read.
  using ChunkReader = std::function<bool(uint32_t from, uint32_t size, BYTE* to)>;
  // From the reading thread: `size` bytes into delivery buffers (in several
  // samples when larger than one buffer, the first carrying times and
  // flags). S_OK; S_FALSE when this pin should get no more (unconnected,
  // stopping, downstream refused); E_FAIL when `read` failed.
  HRESULT DeliverChunk(const ChunkReader& read, uint32_t size, const SampleTimes& times);
  HRESULT DeliverBytes(const uint8_t* data, uint32_t size, const SampleTimes& times);
  void QueueNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  void QueueEndOfStream();
  void QueueBeginFlush();
  void QueueEndFlush();
  // Around a seek: a reading thread waiting for a buffer wakes, and the
  // buffers come back afterwards.
  HRESULT Decommit();
  HRESULT Commit();
  // After the reading thread ended: the queue's thread is let go.
  void ReleaseQueue();

 private:
  IMediaSeeking* seeking_;
  CMediaType type_;
  bool video_;
  long bufferBytes_;
  std::unique_ptr<COutputQueue> queue_;
};

}  // namespace outside
