#pragma once
// The splitter's pins. The input pin takes a connection from a source that
// offers IAsyncReader; each output pin offers its stream's one media type
// and delivers through a queue of its own, from an allocator whose few
// buffers bound what is in flight.

#include <functional>
#include <memory>

#include "platform/com/com_ptr.h"
#include "platform/dshow/outputqueue.h"
#include "platform/dshow/pins.h"

namespace avisplitter {

class CAviSplitterFilter;

class CAviSplitterInputPin : public CBaseInputPin {
 public:
  CAviSplitterInputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr);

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
  CAviSplitterFilter* filter_;
  ComPtr<IAsyncReader> reader_;
};

// One sample as the reading thread hands it over.
struct SampleTimes {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  bool sync = false;
  bool preroll = false;
  bool discontinuity = false;
};

class CAviSplitterOutputPin : public CBaseOutputPin {
 public:
  // `largest` is the largest sample of the stream, which sizes the buffers.
  CAviSplitterOutputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr, const char16_t* name,
                        const CMediaType& type, bool video, uint32_t largest);
  ~CAviSplitterOutputPin() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;

  bool IsVideo() const { return video_; }
  // Fills `size` bytes at `to` from the chunk's byte `from`; false when the
  // file could not be read.
  using ChunkReader = std::function<bool(uint32_t from, uint32_t size, BYTE* to)>;
  // From the reading thread: a chunk of `size` bytes into delivery buffers
  // (in several samples when larger than one buffer, the first carrying
  // times and flags). S_OK; S_FALSE when this pin should get no more
  // (unconnected, stopping, downstream refused); E_FAIL when the file
  // could not be read there.
  HRESULT DeliverChunk(const ChunkReader& read, uint32_t size, const SampleTimes& times);
  bool Wants() const { return IsConnected() && queue_ != nullptr; }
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
  CAviSplitterFilter* filter_;
  CMediaType type_;
  bool video_;
  uint32_t largest_;
  std::unique_ptr<COutputQueue> queue_;
};

}  // namespace avisplitter
