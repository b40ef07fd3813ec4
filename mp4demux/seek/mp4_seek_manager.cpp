#include "mp4demux/seek/mp4_seek_manager.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/mp4_samples_table.h"
#include "mp4demux/seek/mp4_seek_impl.h"
#include "mp4demux/seek/mp4_stream_info_collector.h"

namespace mp4demux {

CSeekManager::CSeekManager(CStreamInfoCollector& collector, CMP4SamplesTable& table, CCritSec* lock,
                           CCritSec* indexLock)
    : collector_(collector), table_(table), indexLock_(indexLock) {
  HRESULT hr = S_OK;
  seeking_ = new CSeekImpl(this, lock, &hr);
  seekingUnknown_ = seeking_->NonDelegatingUnknown();
  position_ = new CSeekPositionImpl(this, seeking_, lock, &hr);
  positionUnknown_ = position_->NonDelegatingUnknown();
}

CSeekManager::~CSeekManager() = default;

void CSeekManager::Init() {
  currentStart_ = 0;
  currentFrame_.reset();
  duration_ = collector_.duration;
  seeking_->SetFrameDuration(collector_.frameDuration);
  seeking_->ResetPositions();
  ready_ = true;
}

void CSeekManager::Unready() { ready_ = false; }

std::optional<int64_t> CSeekManager::FrameCount() const { return collector_.VideoPictures(); }

HRESULT CSeekManager::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(seeking_), ppv);
  if (riid == IID_IMediaPosition) return GetInterface(static_cast<IMediaPosition*>(position_), ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

IMediaSeeking* CSeekManager::Seeking() { return seeking_; }

HRESULT CSeekManager::Seek(LONGLONG start, LONGLONG stop, double rate) {
  try {
    const CFormatHelper& format = seeking_->Format();
    const bool byFrame = format.TimeFormat() == TIME_FORMAT_FRAME;
    LONGLONG startTime = 0;
    if (FAILED(format.ConvertTimeFormat(&startTime, &TIME_FORMAT_MEDIA_TIME, start, nullptr))) startTime = 0;
    const std::optional<int64_t> frames = byFrame ? FrameCount() : std::nullopt;
    if (frames ? start > *frames : startTime > duration_) return E_INVALIDARG;

    CSeekPosition position;
    const double frameDuration = format.FrameDuration();
    if (byFrame) {
      position.mode = MP4SeekMode::Frame;
      position.startFrame = start;
      position.startTime = startTime;
      position.stopTime = INT64_MAX;
    } else {
      position.mode = MP4SeekMode::MediaTime;
      position.startTime = startTime;
      position.stopTime = stop;
      const auto frameUnits =
          frameDuration >= 1 && frameDuration < 9.2e18 ? static_cast<int64_t>(frameDuration) : int64_t{1};
      position.startFrame = startTime / frameUnits;
    }
    {
      CAutoLock index(indexLock_);
      const HRESULT hr = collector_.FindSeekPositions(table_, position);
      if (FAILED(hr)) return hr;
      // The delivery reads the rate under the same lock; set before the
      // reading restarts, so the first samples after the seek carry it.
      collector_.SetRate(static_cast<float>(rate));
    }
    // Not under the index lock: restarting the reading waits for the
    // delivery to finish its buffer.
    collector_.StartEarliest();
    // A later re-seek goes by media time: the picture found must be found
    // again, wherever the track's edits put it on the time line.
    currentStart_ = startTime;
    // Two pictures can share a time (a sample of no duration): a seek to
    // a picture is replayed in pictures.
    currentFrame_ = byFrame ? std::optional<LONGLONG>(start) : std::nullopt;
    const std::optional<double> target = byFrame ? collector_.VideoSeekTarget() : std::nullopt;
    if (target && *target >= 0 && *target < 9.2e11) currentStart_ = std::llround(*target * 10'000'000.0);
    return S_OK;
  } catch (const std::exception&) {
    MP4DebugLog::Text("CSeekManager::Seek EXEPTION!!! \n");
    return E_FAIL;
  }
}

HRESULT CSeekManager::Reseek() {
  GUID previous = TIME_FORMAT_MEDIA_TIME;
  seeking_->GetTimeFormat(&previous);
  seeking_->SetTimeFormat(currentFrame_ ? &TIME_FORMAT_FRAME : &TIME_FORMAT_MEDIA_TIME);
  LONGLONG start = currentFrame_ ? *currentFrame_ : currentStart_;
  const HRESULT hr = seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  seeking_->SetTimeFormat(&previous);
  return hr;
}

}  // namespace mp4demux
