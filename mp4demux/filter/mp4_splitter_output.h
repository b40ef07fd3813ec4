#pragma once
// An output pin of the demultiplexer as the filter drives it: one per
// track the track parser gave a pin. The pin owns the stream cursor the
// delivery sends that track's samples through, and carries the stream
// events to its peer. CreateMP4OutputPin makes one; the filter owns it.

#include <memory>

#include "mp4demux/mp4_output_track.h"
#include "mp4demux/mp4_stream_cursor.h"
#include "platform/dshow/pins.h"

namespace mp4demux {

class CMP4SplitterFilter;
class CStreamInfoBase;

class IMP4SplitterOutput {
 public:
  virtual ~IMP4SplitterOutput() = default;
  // The pin itself: enumeration, connection, Active and Inactive.
  virtual CBaseOutputPin* Pin() = 0;
  // The delivery's view of the stream; its output is this pin.
  virtual MP4StreamCursor& Cursor() = 0;
  // The stream's seeking cursor (owns Cursor()).
  virtual CStreamInfoBase* Stream() = 0;
  virtual HRESULT DeliverEndOfStream() = 0;
  virtual HRESULT DeliverBeginFlush() = 0;
  virtual HRESULT DeliverEndFlush() = 0;
};

// The pin of `track`, named and typed as the track parser decided; null
// with *phr set when it cannot be made. `lock` is the filter's lock.
std::unique_ptr<IMP4SplitterOutput> CreateMP4OutputPin(CMP4SplitterFilter* filter, CCritSec* lock,
                                                       const MP4OutputTrack& track, HRESULT* phr);

}  // namespace mp4demux
