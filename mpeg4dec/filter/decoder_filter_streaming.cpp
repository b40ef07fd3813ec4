// The decoding steps the pins drive: start of streaming, the first and
// every later sample, following a new picture size, and the quality rule.

#include <cstring>
#include <limits>
#include <mutex>

#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/decoder_status.h"
#include "mpeg4dec/filter/input_pin.h"
#include "mpeg4dec/filter/output_media_types.h"
#include "mpeg4dec/filter/output_pin.h"
#include "platform/dshow/errors.h"

namespace mpeg4dec {
namespace {

// Lateness (100 ns) below which pictures are close enough to their time to
// return towards decoding all of them, and above which only I-pictures are
// decoded once B-pictures have been skipped for a while.
constexpr int64_t kSlightlyLate = 750000;
constexpr int64_t kVeryLate = 2310000;
// Pictures a skip mode must have been kept before it is relaxed, or
// tightened from skipping B to skipping B and P.
constexpr int32_t kPicturesBeforeRelaxing = 20;
constexpr int32_t kPicturesBeforeTightening = 30;

// One sample holds one VOP, or two when B-VOPs are packed: an engine that
// keeps asking for the same bytes past this is not making pictures from it
// (one whose core could not be made repeats its last answer).
constexpr int kMaxPassesPerSample = 16;

void SetEffectiveSkip(CMpeg4DecoderFilter::Streaming& s, uint32_t mode) {
  if (s.effectiveSkip == mode) return;
  s.effectiveSkip = mode;
  s.picturesSinceSkipChange = 0;
}

// A start or a seek: the pictures before the first one shown are decoded
// while the clock already runs, so the first ones shown come late however
// fast the decoding is.
void StartCatchingUp(CMpeg4DecoderFilter::Streaming& s) {
  s.catchingUp = true;
  s.picturesNotShown = 0;
  s.picturesShown = 0;
}

}  // namespace

HRESULT CMpeg4DecoderFilter::StartStreaming() {
  Streaming& s = streaming_;
  s.downstreamRefused = S_OK;
  if (!output_->IsConnected()) return E_INVALIDARG;
  input_->ClearFirstSampleSeen();
  output_->ResetPreviousStart();
  s.resync = false;
  s.stopping = false;
  ComPtr<IGraphConfig> config;
  IFilterGraph* graph = GetFilterGraph();
  if (graph == nullptr || FAILED(graph->QueryInterface(IID_IGraphConfig, config.ReleaseAndGetVoidAddress())) ||
      !config) {
    return E_NOINTERFACE;
  }
  output_->SetGraphConfig(config.Get(), &stopEvent_);
  const HRESULT hr = output_->BeginUse();
  if (FAILED(hr)) return hr;
  std::lock_guard quality(output_->QualityLock());
  s.remainingLateness = 0;
  s.picturesSinceSkipChange = 0;
  s.effectiveSkip = BaseSkipMode(params_);
  StartCatchingUp(s);
  return S_OK;
}

HRESULT CMpeg4DecoderFilter::StartDecoding(const BYTE* data, int32_t length) {
  CAutoLock lock(&streamingLock_);
  Streaming& s = streaming_;
  holder_->Destroy();
  s.options = BuildDecoderOptions(params_, BaseSkipMode(params_), s.options);
  const BITMAPINFOHEADER& out = s.outputFormat.bmiHeader;
  const int64_t bytes = PictureBytes(CEngineHolder::GetBitsPerPixel(s.outputFourcc), out.biWidth, out.biHeight);
  s.outputSize = bytes > 0 ? static_cast<int32_t>(bytes) : 0;
  holder_->Create();
  holder_->SetOutputFormat(s.outputFourcc, out.biWidth, out.biHeight);
  holder_->SetOptions(&s.options);
  s.engineTimestamp = s.timeValid ? s.sampleStart : kNoSampleTime;
  PushConfiguration();
  DecodeSample(data, length, 1);
  return S_OK;
}

void CMpeg4DecoderFilter::RestartInput() {
  holder_->ClearInput();
  // Clearing forgets the layer header; a stream that writes it only at its
  // start brings none after a seek.
  PushConfiguration();
}

void CMpeg4DecoderFilter::PushConfiguration() {
  const Streaming& s = streaming_;
  if (s.config.empty()) return;
  // Its picture, if any, is not shown: it is the stream's header.
  uint32_t status = 0;
  holder_->Decode(s.config.data(), static_cast<int32_t>(s.config.size()), s.engineTimestamp, &status);
}

HRESULT CMpeg4DecoderFilter::DecodeSample(const BYTE* data, int32_t length, int32_t sync) {
  CAutoLock lock(&streamingLock_);
  Streaming& s = streaming_;
  CDecoderOutputPin& out = *output_;
  const uint32_t baseSkip = BaseSkipMode(params_);
  s.engineTimestamp = s.timeValid ? s.sampleStart : kNoSampleTime;
  if (sync == 0) RestartInput();
  uint32_t skip;
  {
    std::lock_guard quality(out.QualityLock());
    if (sync == 0) {
      s.remainingLateness = 0;
      SetEffectiveSkip(s, baseSkip);
      StartCatchingUp(s);
    }
    // A reduced mode is kept only while pictures run clearly late.
    if (s.remainingLateness < kSlightlyLate) SetEffectiveSkip(s, baseSkip);
    skip = s.effectiveSkip;
  }
  s.sync = sync;
  s.engineTimestamp = s.timeValid ? s.sampleStart : kNoSampleTime;
  const DecoderOptions options = BuildDecoderOptions(params_, skip, s.options);
  // The engine gets a block only when something in it changed.
  if (std::memcmp(&options, &s.options, sizeof(options)) != 0) {
    s.options = options;
    holder_->SetOptions(&s.options);
  }
  // Each picture let out is judged by its own time, not by the sample's: a
  // sample before the start (an MP4 picture past the edit's end) may let
  // out a reference held back that is shown. A sample marked preroll at a
  // time not before the start (one sharing the first shown picture's time)
  // keeps back what it lets out up to that time.
  const bool preroll = s.negativeTime;
  const REFERENCE_TIME prerollUntil =
      !preroll ? -1 : s.timeValid ? s.sampleStart : std::numeric_limits<REFERENCE_TIME>::max();
  if (preroll) {
    std::lock_guard quality(out.QualityLock());
    ++s.picturesNotShown;
  }
  HRESULT hr = S_OK;
  for (int pass = 0; pass < kMaxPassesPerSample; ++pass) {
    BYTE* buffer = nullptr;
    if (out.GetOutputSample(&buffer) != S_OK) {
      // Without an output sample the bytes are not decoded. Once the engine
      // holds them, though, the pictures it still owes for them are taken
      // out (and not shown): until then it ignores the bytes it is given,
      // and those of the next sample would be lost.
      if (pass == 0) return S_FALSE;
      hr = S_FALSE;
    }
    uint32_t status = 0;
    const int32_t result = holder_->Decode(data, length, s.engineTimestamp, &status, s.prerollMarked);
    if (status & kStatusHeaderParsed) CheckPictureSize();
    const bool picture = (status & kStatusPictureOut) && holder_->GetOutputBuffer() != nullptr;
    // A format change released the sample: that picture is not shown.
    if (picture && out.HoldsSample()) {
      const int32_t copied = out.CopyPicture(holder_->GetOutputBuffer(), holder_->GetOutputSize());
      holder_->GetStats(&s.stats);
      const REFERENCE_TIME start = JoinTime(s.stats.startLow, s.stats.startHigh);
      s.negativeTime = start < 0 || start <= prerollUntil;
      out.DeliverPicture(copied);
      std::lock_guard quality(out.QualityLock());
      ++s.picturesSinceSkipChange;
      if (!s.negativeTime) ++s.picturesShown;
    }
    out.ReleaseOutputSample();
    // 0 asks for another call with the same bytes, whether or not this
    // call's picture was one to show (a preroll picture is not converted).
    // Without an engine stream every call answers 0 and decodes nothing.
    if (result != 0 || !holder_->HasStream()) break;
  }
  return hr;
}

void CMpeg4DecoderFilter::CheckPictureSize() {
  CAutoLock lock(&streamingLock_);
  Streaming& s = streaming_;
  PictureFormat format{};
  holder_->GetPictureFormat(&format);
  BITMAPINFOHEADER& picture = s.inputFormat.bmiHeader;
  if (format.width > 0 && format.height > 0 && (format.width != picture.biWidth || format.height != picture.biHeight)) {
    picture.biWidth = format.width;
    picture.biHeight = format.height;
    output_->ReleaseOutputSample();
    const HRESULT hr = RenegotiateOutput();
    s.pendingRenegotiation = false;
    if (SUCCEEDED(hr)) s.newOutputType = true;
  }
  if (s.pendingRenegotiation) {
    output_->ReleaseOutputSample();
    const HRESULT hr = RenegotiateOutput();
    s.pendingRenegotiation = false;
    if (SUCCEEDED(hr)) s.newOutputType = true;
  }
}

HRESULT CMpeg4DecoderFilter::RenegotiateOutput() {
  CAutoLock lock(&streamingLock_);
  const Streaming& s = streaming_;
  const bool vmr = params_.deinterlace == kDeinterlaceRenderer;
  const CMediaType current = output_->CurrentMediaType();
  HRESULT hr = E_FAIL;
  CMediaType type;
  if (current.formattype == FORMAT_VideoInfo2) {
    hr = ResizeVideoInfo2Type(current, s.inputFormat.bmiHeader.biWidth, s.inputFormat.bmiHeader.biHeight, vmr, &type);
    if (SUCCEEDED(hr)) hr = output_->ChangeOutputFormat(type);
  } else {
    for (int position = 0; position < kOutputTypeCount; ++position) {
      if (BuildOutputMediaType(position, s.inputFormat, vmr, &type) != S_OK) continue;
      hr = output_->ChangeOutputFormat(type);
      if (SUCCEEDED(hr)) break;
    }
  }
  if (FAILED(hr)) return hr;
  const CMediaType connected = output_->CurrentMediaType();
  output_->SetOutputType(connected);
  return S_OK;
}

HRESULT CMpeg4DecoderFilter::OnQuality(const Quality& q) {
  if (params_.skipMode != kSkipObeyQuality) return S_FALSE;
  Streaming& s = streaming_;
  std::lock_guard quality(output_->QualityLock());
  // While making up for the pictures decoded and not shown after a start
  // or a seek, lateness tells of them, not of decoding too slow for the
  // stream: it counts again once a picture comes in time, or once as
  // many pictures were shown as were decoded unshown.
  if (s.catchingUp) {
    if (q.Late >= kSlightlyLate && s.picturesShown <= s.picturesNotShown) return S_OK;
    s.catchingUp = false;
  }
  const int32_t n = s.picturesSinceSkipChange;
  uint32_t e = s.effectiveSkip;
  if (q.Late <= 0) {
    s.remainingLateness = 0;
    if (e == 2) {
      e = 1;
    } else if (e == 1 && n > kPicturesBeforeRelaxing) {
      e = 0;
    }
    // Catching up keeps the count running.
    s.effectiveSkip = e;
    return S_OK;
  }
  if (q.Late < kSlightlyLate) {
    if (e == 2) {
      e = 1;
    } else if (e == 1 && n > kPicturesBeforeRelaxing) {
      e = 0;
    }
  } else if (q.Late <= kVeryLate) {
    e = 1;
  } else if (e == 0) {
    e = 1;
  } else if (e == 1 && n > kPicturesBeforeTightening) {
    e = 2;
  }
  SetEffectiveSkip(s, e);
  s.remainingLateness = q.Late;
  return S_OK;
}

}  // namespace mpeg4dec
