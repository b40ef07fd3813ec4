#pragma once
// One output pin per track the parse accepted. It offers exactly the
// track's media type, owns the track's stream cursor, and hands samples
// downstream through a queue with a thread of its own, so the pull thread
// feeding every pin never waits on one consumer. Samples go out as
// wrappers over the input ring (no copy); in-band headers and rebuilt
// samples are copied into buffers of the pin's own allocator.

#include <memory>
#include <mutex>

#include "mp4demux/mp4_output_track.h"
#include "mp4demux/mp4_stream_cursor.h"
#include "platform/dshow/dynamic_pin.h"
#include "platform/dshow/outputqueue.h"

namespace mp4demux {

class CSeekManager;
class CStreamInfoBase;
class CSubAllocator;
class IMP4RingSamples;

class CSplitterOutputPin final : public CDynamicOutputPin, public IMP4SampleOutput {
 public:
  // `ring` and `seek` belong to the filter and outlive the pin; either may
  // be null (no zero-copy delivery, no seeking through the pin).
  CSplitterOutputPin(CBaseFilter* filter, CCritSec* filterLock, HRESULT* phr, const MP4OutputTrack& track,
                     IMP4RingSamples* ring, CSeekManager* seek);
  ~CSplitterOutputPin() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT InitAllocator(IMemAllocator** allocator) override;
  HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT BreakConnect() override;

  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();

  // The delivery's view: S_FALSE while flushing or unconnected.
  bool IsConnected() const override { return CBasePin::IsConnected(); }
  HRESULT Deliver(const uint8_t* data, uint32_t size, REFERENCE_TIME start, REFERENCE_TIME stop, double rate,
                  MP4Delivery how, bool pastEnd) override;
  // A sample of the stream, held in the input ring until downstream is done.
  HRESULT DeliverInPlace(const uint8_t* data, uint32_t size, REFERENCE_TIME start, REFERENCE_TIME stop,
                         double rate, bool pastEnd = false);
  // In-band bytes in front of a sample, copied.
  HRESULT DeliverCopy(const uint8_t* data, uint32_t size, REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  CStreamInfoBase& Stream() { return *stream_; }
  const MP4OutputTrack& Track() const { return track_; }

 private:
  // PastEnd: a sample past the edit's end, marked preroll: its picture
  // serves as a reference only and is never shown, whatever its time.
  enum class Kind { Sample, PastEnd, Header };
  // A copy of the bytes: a buffer of the own allocator when they fit one,
  // else a sample of their own.
  HRESULT CopySample(const uint8_t* data, uint32_t size, IMediaSample** sample);
  // Stamps and queues one sample, with the segment it starts.
  HRESULT Queue(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop, double rate, Kind kind);
  bool Flushing();

  MP4OutputTrack track_;
  std::unique_ptr<CStreamInfoBase> stream_;
  IMP4RingSamples* ring_;
  CSeekManager* seek_;

  std::mutex flushLock_;
  bool flushing_ = false;

  // Guards the queue, the own allocator and the segment state between the
  // pull thread and the state changes.
  std::mutex streamLock_;
  std::unique_ptr<COutputQueue> queue_;
  ComPtr<IMemAllocator> ownAllocator_;
  double lastRate_ = 1.0;
  bool discontinuity_ = true;
  static constexpr REFERENCE_TIME kSegmentStart = 0;
  static constexpr REFERENCE_TIME kSegmentStop = INT64_MAX;
};

}  // namespace mp4demux
