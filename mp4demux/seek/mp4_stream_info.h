#pragma once
// The cursor of one output stream: what the sample delivery reads (where
// the stream starts and stops, how its samples are stamped, the preroll of
// a seek) and what a seek has found for it but not yet applied. A seek is
// found on the seeking thread and applied when the file reading restarts,
// so the delivery never sees half a seek.

#include <cstdint>
#include <deque>

#include "mp4demux/mp4_output_track.h"
#include "mp4demux/mp4_stream_cursor.h"
#include "mp4demux/seek/mp4_seek_position.h"

namespace mp4demux {

class CMP4SamplesTable;
class IMP4PullRestart;

struct MP4SeekResult {
  int32_t startSample = 1;
  int32_t stopSample = 0;  // 0: none
  uint64_t startOffset = 0;
  double timeOrigin = 0;   // seconds of presentation time that become 0
  std::deque<MP4PrerollEntry> preroll;
};

class CStreamInfoBase {
 public:
  CStreamInfoBase(const MP4OutputTrack& track, IMP4SampleOutput* output);
  CStreamInfoBase(const CStreamInfoBase&) = delete;
  CStreamInfoBase& operator=(const CStreamInfoBase&) = delete;
  virtual ~CStreamInfoBase() = default;

  void ForwardReset() { Reset(); }
  // The delivery takes over the seek result.
  virtual void ApplySeek();
  // Back to the whole stream from its first sample, untimed by any seek.
  virtual void Reset();
  // Fills the seek result for the target; a target the stream has no
  // sample for leaves it as it was.
  virtual HRESULT FindSeekPosition(const CMP4SamplesTable& table, const CSeekPosition& position) = 0;
  // Restarts the file reading at the seek result's start offset.
  virtual HRESULT StartReading();

  void SetPullRestart(IMP4PullRestart* input) { input_ = input; }
  void SetRate(float rate);
  bool IsConnected() const;
  int32_t TrackID() const { return cursor_.trackID; }
  double FrameDuration() const { return frameDuration_; }
  // Video: the pictures shown (frame positions count them).
  int64_t Pictures() const { return pictures_; }

  MP4StreamCursor& Cursor() { return cursor_; }
  const MP4StreamCursor& Cursor() const { return cursor_; }
  const MP4SeekResult& SeekResult() const { return seek_; }

 protected:
  MP4StreamCursor cursor_;
  MP4SeekResult seek_;
  IMP4PullRestart* input_ = nullptr;
  double frameDuration_ = 0;  // seconds; video only
  int64_t pictures_ = 0;      // video only
};

class CStreamInfoVideo final : public CStreamInfoBase {
 public:
  using CStreamInfoBase::CStreamInfoBase;
  // Starts at the sync sample before the target; the samples stored
  // between it and the target are stamped relative to the target.
  HRESULT FindSeekPosition(const CMP4SamplesTable& table, const CSeekPosition& position) override;
};

class CStreamInfoAudio final : public CStreamInfoBase {
 public:
  using CStreamInfoBase::CStreamInfoBase;
  // Starts at the frame that holds the target, stamped 0.
  HRESULT FindSeekPosition(const CMP4SamplesTable& table, const CSeekPosition& position) override;
};

}  // namespace mp4demux
