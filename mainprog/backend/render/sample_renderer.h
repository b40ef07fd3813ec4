#pragma once
// The main program's video renderer: the end of every playback graph. It
// takes YV12 and UYVY pictures, copies each into its frame buffer and hands
// that to the frame sink on the streaming thread; it draws nothing itself.
// Pictures written into its own allocator's samples while running reach
// the frame buffer by an exchange of buffers instead (the paused picture is
// rendered again on Run, so it is copied).
// Its input pin lets the connected decoder change the format while the
// graph runs (IPinConnection) and reconnect from the same pin.

#include <atomic>
#include <memory>

#include "mainprog/backend/render/picture_allocator.h"
#include "mainprog/backend/render/video_sample.h"
#include "platform/dshow/renderer.h"

// Who gets every picture, on the streaming thread, inside the renderer's
// filter lock: it may post to the user interface but never wait for it.
class IFrameSink {
 public:
  virtual ~IFrameSink() = default;
  virtual HRESULT OnFrame(CQuorvelVideoSample* sample) = 0;
};

constexpr CLSID CLSID_SampleRenderer = MakeGuid("{63139AC5-33A9-4A6E-BF14-BB9922A75B40}");

class CSampleRenderer;

class CSampleRendererInputPin : public CRendererInputPin, public IPinConnection {
 public:
  CSampleRendererInputPin(CSampleRenderer* renderer, HRESULT* phr);

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return CRendererInputPin::QueryInterface(riid, ppv); }
  ULONG AddRef() override { return CRendererInputPin::AddRef(); }
  ULONG Release() override { return CRendererInputPin::Release(); }
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // A new segment starts the time count again at its first picture.
  HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) override;
  // A connected pin takes a new connection from the same upstream pin (a
  // format change) and refuses any other.
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;

  // Offers the renderer's own allocator.
  HRESULT GetAllocator(IMemAllocator** allocator) override;
  // Null when it could not be made; then upstream gets the base's offer.
  CPictureAllocator* Pictures() const { return pictures_.Get(); }

  // IPinConnection
  HRESULT DynamicQueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT NotifyEndOfStream(Event*) override { return S_OK; }
  HRESULT IsEndPin() override { return S_OK; }
  HRESULT DynamicDisconnect() override;

 private:
  CSampleRenderer* renderer_;
  ComPtr<CPictureAllocator> pictures_;
};

class CSampleRenderer : public CBaseRenderer {
 public:
  // A new renderer with one reference; `sink` is not owned.
  static CSampleRenderer* Create(IFrameSink* sink, HRESULT* phr = nullptr);
  CSampleRenderer(IFrameSink* sink, IUnknown* outer, const char* name, HRESULT* phr);

  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT SetMediaType(const CMediaType* mt) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  void OnReceiveFirstSample(IMediaSample* sample) override;

  const CQuorvelVideoSample& Frame() const { return frame_; }
  // No picture goes to the sink once this returns.
  void DetachSink();

 private:
  friend class CSampleRendererInputPin;
  // Copies the sample into the frame buffer, or takes its buffer in
  // exchange when `exchange` allows and the sample is one of the
  // allocator's, and, when that worked, hands it on. Called under the
  // filter lock.
  HRESULT Render(IMediaSample* sample, bool exchange);
  CSampleRendererInputPin& Pin() { return static_cast<CSampleRendererInputPin&>(m_InputPin); }

  IFrameSink* sink_;
  CQuorvelVideoSample frame_;
  int64_t baseTime_ = 0;
  bool firstSample_ = true;
};
