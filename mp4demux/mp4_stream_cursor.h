#pragma once
// Per output stream, what the sample delivery needs: where the stream's
// output goes, where it starts and stops after a seek, how its samples are
// stamped, and the preroll samples of a seek with their times.

#include <cstdint>
#include <deque>

#include "platform/com/hresult.h"
#include "platform/com/reference_time.h"

namespace mp4demux {

// How the bytes of one delivery are to be taken.
enum class MP4Delivery {
  InPlace,  // a sample still in the input buffer, valid until reported used
  Copy,     // a sample rebuilt by the delivery, valid only during the call
  Header,   // in-band bytes for the sample that follows (configuration,
            // ADTS header), valid only during the call
};

// The output pin of one stream as the delivery sees it.
class IMP4SampleOutput {
 public:
  virtual ~IMP4SampleOutput() = default;
  virtual bool IsConnected() const = 0;
  // `pastEnd`: a picture past the edit's end, decoded as a reference and
  // never shown (the pin marks it preroll).
  virtual HRESULT Deliver(const uint8_t* data, uint32_t size, REFERENCE_TIME start, REFERENCE_TIME stop,
                          double rate, MP4Delivery how, bool pastEnd) = 0;
};

struct MP4PrerollEntry {
  REFERENCE_TIME time = 0;  // relative to the seek target: negative before it
  uint64_t offset = 0;      // file offset of the sample it stamps
};

struct MP4StreamCursor {
  int32_t trackID = 0;
  IMP4SampleOutput* output = nullptr;
  uint32_t tag = 0;  // the output track's tag ('h264', 'mp4 ', 'aac ', ...)
  int32_t nalLengthSize = 4;
  // First file offset to deliver: samples before it are passed over.
  uint64_t startOffset = 0;
  // The sample whose arrival ends the reading (not delivered); 0 for none.
  int32_t stopSample = 0;
  // The number of the track's next sample to deliver.
  int32_t sampleCounter = 1;
  // Seconds of presentation time that become time 0 (the seek target).
  double timeOrigin = 0;
  double rate = 1.0;
  // Times of the samples a seek sends before its target, by offset.
  std::deque<MP4PrerollEntry> preroll;
};

}  // namespace mp4demux
