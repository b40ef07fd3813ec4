#pragma once
// What the comparison session asks of each of its two sources, and what a
// source tells the session. A source delivers nothing on its own: each
// Release lets exactly one picture through, which lands in LatestPicture
// and is announced, in order, through the session's event queue.

#include <cstdint>
#include <string>

#include "platform/com/hresult.h"
#include "qualitycmp/core/video_frame.h"

struct SourceEvent {
  enum class Kind { kPicture, kEnd, kError };
  Kind kind = Kind::kPicture;
  int source = 0;       // 1 or 2
  uint64_t epoch = 0;   // the Stop the event belongs to; older ones are stale
  int64_t picture = 0;  // 0-based number of the picture in its source
  std::string text;     // kError: what failed; kEnd: what was wrong with the end, or empty
};

// The session's queue; Post may be called from any thread.
class SourceEventSink {
 public:
  virtual ~SourceEventSink() = default;
  virtual void Post(SourceEvent event) = 0;
};

// The outline a source draws around the compared region (mode 0: none).
struct SourceOutline {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, mode = 0;
};

class PairSource {
 public:
  virtual ~PairSource() = default;

  virtual void Run() = 0;
  virtual void Pause() = 0;
  // Stops and rewinds to picture 0; pictures not yet announced are dropped
  // and later events carry `epoch`.
  virtual void Stop(uint64_t epoch) = 0;
  // Moves to picture `picture`: pictures not yet announced are dropped, the
  // next release delivers `picture` itself and later events carry `epoch`.
  // A failure leaves the source stopped and rewound to picture 0 (events
  // of `epoch` too), so its numbers stay true. E_NOTIMPL where the source
  // cannot be positioned.
  virtual HRESULT Seek(int64_t picture, uint64_t epoch) = 0;
  // Lets exactly one more picture through.
  virtual void Release() = 0;
  // While set, released pictures are neither waited for nor delivered.
  virtual void SetBypass(bool bypass) = 0;
  // Picture offset of the delivered pictures (rows up, columns right).
  virtual void SetOffset(int rows, int columns) = 0;
  virtual void SetOutline(const SourceOutline& outline) = 0;
  virtual void SetChannel(int channel) = 0;
  virtual void SetVisible(bool visible) = 0;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual int Format() const = 0;
  // Pictures in the source, -1 when unknown.
  virtual int64_t Frames() const = 0;
  // Position of the next picture in per mille of the duration (0 to 1000).
  virtual int PositionPerMille() const = 0;
  // Whether the source can be moved to a picture number.
  virtual bool Positionable() const = 0;
  // The last delivered picture; read it with CVideoFrame::Assign.
  virtual const CVideoFrame& LatestPicture() const = 0;
  // What the user should know of the source once it opened (a file that
  // plays only in part, say); empty for nothing.
  virtual std::string OpenNotice() const { return {}; }
};
