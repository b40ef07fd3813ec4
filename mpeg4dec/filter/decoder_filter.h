#pragma once
// Halcyd: the MPEG-4 Part 2 / H.263 decoder filter. One input pin
// "Video In" takes the compressed video, the engine holder feeds it to the
// decoding engine on the upstream streaming thread, and one output pin
// "Video Out" delivers each converted picture in one of twelve
// uncompressed types. The main program reads each picture's record through
// IDecoderFrameInfo; the nine settings live under IModuleConfig.
//
// Locks: the filter lock (the base filter's state lock and both pins'
// lock; Stop, Pause, flushing, new segments, the output pin's connection
// operations) is always taken before the streaming lock (decoding and
// delivery, draining, the input's type checks and size probe, handing a
// new output format or new options to the engine holder, Stop).
//
// The decoding steps that the pins drive (start of streaming, one sample,
// the quality rule, following a new picture size) are operations of the
// filter, defined beside the pins in decoder_filter_streaming.cpp.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "mpeg4dec/filter/decoder_interfaces.h"
#include "mpeg4dec/filter/decoder_params.h"
#include "mpeg4dec/filter/engine_holder.h"
#include "platform/com/critsec.h"
#include "platform/com/event.h"
#include "platform/dshow/filter.h"
#include "platform/dshow/types.h"

namespace mpeg4dec {

class CDecoderInputPin;
class CDecoderOutputPin;

// The output FOURCC while the output pin is unconnected.
constexpr uint32_t kNoOutputFourcc = 0xFFFFFFFFu;
// Frame duration when the input type gives none: 25 pictures a second.
constexpr REFERENCE_TIME kDefaultFrameDuration = 400000;

class CMpeg4DecoderFilter : public CBaseFilter,
                            public IDecoderFrameInfo,
                            public IDecoderRefusals,
                            public ISpecifyPropertyPages,
                            public IDataBlobNotify,
                            private IDecoderParamsOwner {
 public:
  // The class factory's create function: a filter with the real engine,
  // or null with *phr = E_OUTOFMEMORY when it cannot be built whole.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  // The same with another engine (tests, the benchmark).
  static CMpeg4DecoderFilter* CreateWithEngine(IUnknown* outer, HRESULT* phr, DecoderStreamFactory factory);
  ~CMpeg4DecoderFilter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override;
  HRESULT GetClassID(CLSID* clsid) override;

  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME tStart) override;

  // ISpecifyPropertyPages: About, then Settings.
  HRESULT GetPages(CAUUID* pages) override;
  // IDecoderFrameInfo: null without an engine stream.
  HRESULT GetFrameInfo(DecodedFrameInfo** out) override;
  // IDecoderRefusals.
  HRESULT GetRefusedPictures(RefusedPictures* out) override { return holder_->GetRefusedPictures(out); }
  // IDataBlobNotify.
  HRESULT AddSink(IDataBlobSink* sink) override;
  HRESULT RemoveSink(IDataBlobSink* sink) override;
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT GetData(DWORD* tag, const BYTE** data, DWORD* size) override;
  // The publishing side, for code inside this module.
  CDataBlobSource* BlobSource() { return &blobSource_; }

  // ---- for the pins ---------------------------------------------------------
  CCritSec* StreamingLock() { return &streamingLock_; }
  CEngineHolder& Holder() { return *holder_; }
  CDecoderInputPin* InputPin() const { return input_.get(); }
  CDecoderOutputPin* OutputPin() const { return output_.get(); }
  const tagMpeg4DecoderParams& Params() const { return params_; }
  Event* StopEvent() { return &stopEvent_; }

  // Defined in decoder_filter_streaming.cpp.
  // Start of streaming, from Pause when stopped (filter and streaming lock
  // held): opens the output pin's use for the whole run.
  HRESULT StartStreaming();
  // The first sample after the start of streaming: a fresh engine stream
  // with the current output format and options, the configuration bytes,
  // then the sample.
  HRESULT StartDecoding(const BYTE* data, int32_t length);
  // Feeds the connected type's stream headers (layer header) to the engine.
  void PushConfiguration();
  // Drops the engine's input (a seek, a discontinuity) and feeds the headers again.
  void RestartInput();
  // One sample through the engine, delivering each finished picture. S_FALSE
  // when no output sample could be had.
  HRESULT DecodeSample(const BYTE* data, int32_t length, int32_t sync);
  // After a decode call that parsed a video object layer header: follows a
  // new coded size or a pending renegotiation.
  void CheckPictureSize();
  HRESULT RenegotiateOutput();
  // One application of the quality rule to a renderer's message.
  HRESULT OnQuality(const Quality& q);

  // The decoding state the pins share with the filter (read and written
  // under the streaming lock unless said otherwise).
  struct Streaming {
    // The codec configuration bytes of the connected input type.
    std::vector<BYTE> config;
    // The downstream Receive's last refusal; no picture is offered while set.
    HRESULT downstreamRefused = S_OK;
    // Quality-driven skipping: the effective skip mode, the lateness still
    // to make up (100 ns), pictures since the mode last changed.
    uint32_t effectiveSkip = 0;
    int64_t remainingLateness = 0;
    int32_t picturesSinceSkipChange = 0;
    // Since streaming started or the last discontinuity: the decoder is
    // still making up for the samples it decoded and did not show, and
    // how many it decoded so and how many pictures it has shown since.
    bool catchingUp = false;
    int32_t picturesNotShown = 0;
    int32_t picturesShown = 0;
    // Start and stop of the last output picture, from the engine.
    PictureTimeRecord stats{};
    // The picture is decoded but not delivered (preroll, negative time).
    bool negativeTime = false;
    // The sample being decoded carried no discontinuity mark.
    int32_t sync = 1;
    // The input sample's times, and the time handed to the engine.
    REFERENCE_TIME sampleStart = 0, sampleStop = 0;
    bool timeValid = false;
    int64_t engineTimestamp = kNoSampleTime;
    // The input sample was marked preroll: the engine never shows its
    // pictures, not even a reference held back for a later one.
    bool prerollMarked = false;
    // Bytes of one output picture, bottom-up RGB, and the output FOURCC.
    int32_t outputSize = 0;
    bool bottomUp = false;
    uint32_t outputFourcc = kNoOutputFourcc;
    // The input's picture description and the connected output format.
    VIDEOINFOHEADER2 inputFormat{};
    VIDEOINFOHEADER outputFormat{};
    // A new output type is owed downstream: by a parameter change
    // (pending) or after a renegotiation (the next sample carries it).
    bool pendingRenegotiation = false;
    bool newOutputType = false;
    // The next received sample first clears the engine's buffered input.
    std::atomic<bool> resync{false};
    // While set, samples are refused and no picture is delivered.
    std::atomic<bool> stopping{true};
    // End of stream went downstream on the filter's own account.
    bool endOfStreamSent = false;
    // The options last built for the engine.
    DecoderOptions options{};
  };
  Streaming& State() { return streaming_; }

 private:
  CMpeg4DecoderFilter(IUnknown* outer, DecoderStreamFactory factory);
  HRESULT Init();
  void OnDecoderParamsCommitted(const tagMpeg4DecoderParams& values) override;
  bool BothPinsConnected() const;

  class BlobStore : public CDataBlobSource {
   public:
    void SetDataBlob(const DWORD* tag, const BYTE* data, const DWORD* size) override;
    HRESULT AddSink(IDataBlobSink* sink);
    HRESULT RemoveSink(IDataBlobSink* sink);
    HRESULT GetData(DWORD* tag, const BYTE** data, DWORD* size) const;
    void Clear();

   private:
    std::vector<IDataBlobSink*> sinks_;
    std::vector<BYTE> bytes_;
    DWORD tag_ = 0;
  };

  CCritSec filterLock_;
  CCritSec streamingLock_;
  Event stopEvent_{false, false};
  // The deinterlace value the output type was built with while a change of
  // it is still owed.
  uint32_t deinterlaceNegotiated_ = 0;
  tagMpeg4DecoderParams params_{};
  CMpeg4DecoderParams config_;
  BlobStore blobSource_;
  Streaming streaming_;
  std::unique_ptr<CEngineHolder> holder_;
  std::unique_ptr<CDecoderInputPin> input_;
  std::unique_ptr<CDecoderOutputPin> output_;
};

}  // namespace mpeg4dec
