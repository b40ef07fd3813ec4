#pragma once
// The filter's one seeking object and what a seek does with it: every
// output pin hands out the same IMediaSeeking and IMediaPosition, and a
// seek moves all streams together: each finds its start, the reading
// restarts where the earliest one needs it, and the target becomes time 0.

#include <cstdint>
#include <optional>

#include "platform/com/com_ptr.h"
#include "platform/com/critsec.h"
#include "platform/dshow/interfaces.h"

namespace mp4demux {

class CMP4SamplesTable;
class CSeekImpl;
class CSeekPositionImpl;
class CStreamInfoCollector;

class CSeekManager {
 public:
  // `lock` is the filter's: positions are set under it. `indexLock` is
  // held by whoever else reads the sample index while a seek searches it
  // (the delivery): the index lookups remember where they were.
  CSeekManager(CStreamInfoCollector& collector, CMP4SamplesTable& table, CCritSec* lock, CCritSec* indexLock);
  CSeekManager(const CSeekManager&) = delete;
  CSeekManager& operator=(const CSeekManager&) = delete;
  virtual ~CSeekManager();

  // After a successful parse: start 0, the collector's duration and frame
  // duration; the rate is kept.
  void Init();
  // After a disconnect: nothing to seek in until the next parse.
  void Unready();
  bool IsReady() const { return ready_; }
  REFERENCE_TIME Duration() const { return duration_; }
  // The duration in frames: the pictures shown, not the time they span
  // (which counts a delay the track's edits put before its first picture).
  // None without video.
  std::optional<int64_t> FrameCount() const;

  // `start` and `stop` are in the seeking object's current format.
  // E_INVALIDARG when the start lies beyond the duration.
  HRESULT Seek(LONGLONG start, LONGLONG stop, double rate);
  // The last start again (the filter pausing from stopped): a seek to a
  // picture again to that picture, any other in media time.
  HRESULT Reseek();
  REFERENCE_TIME CurrentStart() const { return currentStart_; }
  void SetRate(double rate) { rate_ = rate; }
  double Rate() const { return rate_; }

  // For the pins: IMediaSeeking and IMediaPosition of the seeking object.
  HRESULT QueryInterface(REFIID riid, void** ppv);
  IMediaSeeking* Seeking();

 private:
  CStreamInfoCollector& collector_;
  CMP4SamplesTable& table_;
  CCritSec* indexLock_;
  bool ready_ = false;
  REFERENCE_TIME duration_ = 0;
  REFERENCE_TIME currentStart_ = 0;
  std::optional<LONGLONG> currentFrame_;  // the last seek's picture, when it went to one
  double rate_ = 1.0;
  CSeekImpl* seeking_ = nullptr;            // owned through seekingUnknown_
  CSeekPositionImpl* position_ = nullptr;   // owned through positionUnknown_
  ComPtr<IUnknown> seekingUnknown_;
  ComPtr<IUnknown> positionUnknown_;
};

}  // namespace mp4demux
