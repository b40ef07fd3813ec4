#pragma once
// The demultiplexer's pins. The input pin takes a connection from a source
// that offers IAsyncReader and reads nothing pushed to it; each output pin
// offers its stream's one media type and delivers through a queue of its
// own, from an allocator whose few buffers bound what is in flight: when
// downstream holds them all, the reading waits.

#include <memory>

#include "outside/quellmar/demux_session.h"
#include "platform/dshow/outputqueue.h"
#include "platform/dshow/pins.h"

namespace quellmar {

class CQuellmarFilter;

class CQuellmarInputPin : public CBaseInputPin {
 public:
  CQuellmarInputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr);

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
  CQuellmarFilter* filter_;
  ComPtr<IAsyncReader> reader_;
};

class CQuellmarOutputPin : public CBaseOutputPin {
 public:
  CQuellmarOutputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr, const char16_t* name,
                     const CMediaType& type, bool video);
  ~CQuellmarOutputPin() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // From the reading thread. Unconnected pins drop what they are given.
  // S_OK, or S_FALSE when the reading should end (stopping, or
  // downstream refused).
  HRESULT DeliverBytes(const uint8_t* data, size_t size, const REFERENCE_TIME* start, const REFERENCE_TIME* stop,
                       bool sync, bool preroll, bool discontinuity);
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
  bool IsVideo() const { return video_; }

 private:
  CQuellmarFilter* filter_;
  CMediaType type_;
  bool video_;
  std::unique_ptr<COutputQueue> queue_;
};

}  // namespace quellmar
