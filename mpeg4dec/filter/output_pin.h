#pragma once
// The decoder's output "Video Out": offers twelve uncompressed types built
// from the input's picture description, sizes the allocator for one
// picture, fills each sample with the converted picture and its times, and
// changes the downstream format while running when the coded size or the
// interlace marking changes. The graph can block it (IPinFlowControl,
// shared with every dynamic output pin); renderers' quality messages steer
// the decoder's skip mode; seeking passes through to the input's peer.

#include <cstdint>
#include <mutex>

#include "platform/com/com_ptr.h"
#include "platform/dshow/dynamic_pin.h"

namespace mpeg4dec {

class CMpeg4DecoderFilter;

class CDecoderOutputPin : public CDynamicOutputPin {
 public:
  CDecoderOutputPin(CMpeg4DecoderFilter* filter, CCritSec* filterLock, HRESULT* phr);
  ~CDecoderOutputPin() override;

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* props) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  // Both quality rules run on the same message; it goes no further upstream.
  HRESULT Notify(IBaseFilter* self, Quality q) override;

  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();

  // ---- the decoding path (streaming thread, streaming lock held) -----------
  // A fresh sample to fill (a still-held one is released first); S_FALSE
  // while the filter stops. A type the downstream pin attached is applied.
  HRESULT GetOutputSample(BYTE** data);
  bool HoldsSample() const { return sample_ != nullptr; }
  // Copies at most the sample's size; returns the bytes copied.
  int32_t CopyPicture(const BYTE* picture, int32_t size);
  // Stamps and delivers the held sample with `size` bytes of picture.
  HRESULT DeliverPicture(int32_t size);
  void ReleaseOutputSample();
  // Applies a connection type to the filter: FOURCC, output size, and the
  // engine's output format. Works on a copy of `mt`.
  HRESULT SetOutputType(const AM_MEDIA_TYPE& mt);
  // Moves the connection to `mt` while running: at once when the
  // downstream pin takes it dynamically, else through the graph.
  HRESULT ChangeOutputFormat(const CMediaType& mt);

  // ---- start and end of streaming ------------------------------------------
  // The graph's configuration for reconnecting and the filter's stop event,
  // which ends a wait for the unblocked pin.
  void SetGraphConfig(IGraphConfig* config, Event* stopEvent);
  HRESULT BeginUse() { return StartUsingOutputPin(); }
  void EndUse() { StopUsingOutputPin(); }
  void ResetPreviousStart();
  // Guards the quality state (skip mode, lateness, picture count): quality
  // messages come from the renderer's thread. A leaf: nothing is called
  // while it is held.
  std::mutex& QualityLock() { return qualityLock_; }

 private:
  HRESULT ChangeMediaType(const CMediaType& mt);
  HRESULT DeliverSample();
  // The picture's start and stop, stop filled in when the engine gave none.
  void PictureTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop);

  CMpeg4DecoderFilter* filter_;
  ComPtr<IUnknown> position_;    // seeking pass-through, made on first demand
  ComPtr<IMediaSample> sample_;  // the sample being filled
  REFERENCE_TIME previousStart_ = 0;
  bool havePrevious_ = false;
  Event* stopEvent_ = nullptr;
  std::mutex qualityLock_;
};

}  // namespace mpeg4dec
