#include "mpeg4dec/filter/input_pin.h"

#include <algorithm>
#include <cstdlib>

#include "mpeg4dec/filter/decoder_filter.h"
#include "mpeg4dec/filter/decoder_status.h"
#include "mpeg4dec/filter/input_media_types.h"
#include "mpeg4dec/filter/output_pin.h"
#include "platform/dshow/errors.h"

namespace mpeg4dec {
namespace {

// The picture size a type without one is taken to have.
constexpr LONG kDefaultWidth = 320;
constexpr LONG kDefaultHeight = 240;

// The video object start code: pushed after the configuration bytes, it
// makes the engine parse the video object layer header it holds back.
constexpr uint8_t kVideoObjectStart[4] = {0x00, 0x00, 0x01, 0x00};

// The engine hands out one picture per drain call and holds far fewer (its
// reorder queue and the unit left in its buffer); one whose core could not
// be made repeats its last answer, which this bound stops.
constexpr int kMaxDrainPasses = 64;

}  // namespace

CDecoderInputPin::CDecoderInputPin(CMpeg4DecoderFilter* filter, CCritSec* filterLock, HRESULT* phr)
    : CBaseInputPin("Video In", filter, filterLock, phr, u"Video In"), filter_(filter) {}

CDecoderInputPin::~CDecoderInputPin() = default;

HRESULT CDecoderInputPin::CheckMediaType(const CMediaType* mt) {
  if (mt == nullptr) return E_POINTER;
  CAutoLock lock(filter_->StreamingLock());
  return CheckInputMediaType(*mt);
}

HRESULT CDecoderInputPin::TakePictureDescription() {
  auto& picture = filter_->State().inputFormat;
  if (const VIDEOINFOHEADER* v = VideoInfo(m_mt)) {
    picture.rcSource = v->rcSource;
    picture.rcTarget = v->rcTarget;
    picture.dwBitRate = v->dwBitRate;
    picture.dwBitErrorRate = v->dwBitErrorRate;
    picture.AvgTimePerFrame = v->AvgTimePerFrame;
    picture.bmiHeader = v->bmiHeader;
  } else if (const VIDEOINFOHEADER2* v2 = VideoInfo2(m_mt)) {
    picture = *v2;
  } else if (const MPEG2VIDEOINFO* m = Mpeg2VideoInfo(m_mt)) {
    picture = m->hdr;
  } else {
    return E_POINTER;
  }
  // A top-down description of compressed video still names its size.
  picture.bmiHeader.biHeight = std::abs(picture.bmiHeader.biHeight);
  if (picture.bmiHeader.biWidth <= 0 || picture.bmiHeader.biHeight == 0) {
    picture.bmiHeader.biWidth = kDefaultWidth;
    picture.bmiHeader.biHeight = kDefaultHeight;
  }
  if (picture.AvgTimePerFrame <= 0) picture.AvgTimePerFrame = kDefaultFrameDuration;
  return S_OK;
}

void CDecoderInputPin::ProbePictureSize() {
  auto& s = filter_->State();
  if (s.config.empty()) return;
  CEngineHolder& holder = filter_->Holder();
  holder.Create();
  // Either push may be the one that parses the header, depending on
  // whether the engine waits for the next start code.
  uint32_t status = 0, parsed = 0;
  holder.Decode(s.config.data(), static_cast<int32_t>(s.config.size()), s.engineTimestamp, &status);
  parsed |= status;
  status = 0;
  holder.Decode(kVideoObjectStart, sizeof(kVideoObjectStart), s.engineTimestamp, &status);
  parsed |= status;
  if (parsed & kStatusHeaderParsed) {
    PictureFormat format{};
    holder.GetPictureFormat(&format);
    if (format.width > 0 && format.height > 0) {
      s.inputFormat.bmiHeader.biWidth = format.width;
      s.inputFormat.bmiHeader.biHeight = format.height;
    }
  }
  holder.Destroy();
}

HRESULT CDecoderInputPin::CompleteConnect(IPin* receivePin) {
  if (receivePin == nullptr) return E_POINTER;
  {
    CAutoLock lock(filter_->StreamingLock());
    const HRESULT hr = TakePictureDescription();
    if (FAILED(hr)) return hr;
    // Only the type actually connected supplies the configuration.
    filter_->State().config = DecoderConfiguration(m_mt);
  }
  const HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
  {
    CAutoLock lock(filter_->StreamingLock());
    ProbePictureSize();
  }
  // The output's types carry the picture size: a connected output learns
  // the new one by reconnecting.
  CDecoderOutputPin* output = filter_->OutputPin();
  if (SUCCEEDED(hr) && output->IsConnected() && filter_->IsStopped()) {
    if (IFilterGraph* graph = filter_->GetFilterGraph()) graph->Reconnect(output);
  }
  return hr;
}

HRESULT CDecoderInputPin::BreakConnect() {
  {
    CAutoLock lock(filter_->StreamingLock());
    filter_->State().config.clear();
  }
  return CBaseInputPin::BreakConnect();
}

HRESULT CDecoderInputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    auto& s = filter_->State();
    if (!s.stopping && s.resync.exchange(false)) {
      CAutoLock lock(filter_->StreamingLock());
      filter_->RestartInput();
    }
    if (filter_->IsStopped() || s.stopping) return S_FALSE;
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    const LONG length = std::min(sample->GetActualDataLength(), sample->GetSize());
    if (length <= 0) return S_OK;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || data == nullptr) return S_OK;

    CAutoLock lock(filter_->StreamingLock());
    if (filter_->IsStopped() || s.stopping) return S_OK;
    s.prerollMarked = sample->IsPreroll() == S_OK;
    s.negativeTime = s.prerollMarked;
    REFERENCE_TIME start = 0, stop = 0;
    s.timeValid = sample->GetTime(&start, &stop) == S_OK;
    s.sampleStart = start;
    s.sampleStop = stop;
    if (s.timeValid && start < 0) s.negativeTime = true;
    if (!firstSampleSeen_) {
      filter_->StartDecoding(data, length);
      firstSampleSeen_ = true;
      return S_OK;
    }
    const bool discontinuity = sample->IsDiscontinuity() == S_OK;
    return filter_->DecodeSample(data, length, discontinuity ? 0 : 1);
  });
}

HRESULT CDecoderInputPin::EndOfStream() {
  return GuardedCall([&]() -> HRESULT {
    CDecoderOutputPin* output = filter_->OutputPin();
    {
      CAutoLock lock(filter_->StreamingLock());
      auto& s = filter_->State();
      CEngineHolder& holder = filter_->Holder();
      // Each pass takes out one buffered picture, shown or not (a preroll
      // picture is not converted), until the engine says none remain.
      for (int pass = 0; holder.HasStream() && pass < kMaxDrainPasses; ++pass) {
        BYTE* buffer = nullptr;
        if (output->GetOutputSample(&buffer) != S_OK) break;
        uint32_t status = 0;
        const int32_t result = holder.Decode(nullptr, 0, 0, &status);
        const bool picture = (status & kStatusPictureOut) && holder.GetOutputBuffer() != nullptr;
        if (picture) {
          const int32_t copied = output->CopyPicture(holder.GetOutputBuffer(), holder.GetOutputSize());
          holder.GetStats(&s.stats);
          s.negativeTime = JoinTime(s.stats.startLow, s.stats.startHigh) < 0;
          output->DeliverPicture(copied);
        }
        output->ReleaseOutputSample();
        if (result <= 0) break;
      }
    }
    output->DeliverEndOfStream();
    return S_OK;
  });
}

HRESULT CDecoderInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  filter_->OutputPin()->DeliverBeginFlush();
  return CBaseInputPin::BeginFlush();
}

HRESULT CDecoderInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  auto& s = filter_->State();
  s.resync = true;
  {
    // Upstream sends no sample between BeginFlush and EndFlush, so this
    // waits at most for the end of the sample under way.
    CAutoLock streaming(filter_->StreamingLock());
    filter_->OutputPin()->ReleaseOutputSample();
    s.downstreamRefused = S_OK;
  }
  filter_->OutputPin()->DeliverEndFlush();
  return CBaseInputPin::EndFlush();
}

HRESULT CDecoderInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) {
  CAutoLock lock(m_pLock);
  CAutoLock streaming(filter_->StreamingLock());
  auto& s = filter_->State();
  s.resync = false;
  s.stopping = false;
  filter_->RestartInput();
  filter_->OutputPin()->DeliverNewSegment(tStart, tStop, rate);
  return CBaseInputPin::NewSegment(tStart, tStop, rate);
}

}  // namespace mpeg4dec
