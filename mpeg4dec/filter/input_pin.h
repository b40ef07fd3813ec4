#pragma once
// The decoder's input "Video In": takes MPEG-4 Part 2 and H.263 video,
// keeps the connected type's configuration bytes, learns the coded picture
// size at connection, and on the upstream streaming thread feeds each
// sample through the engine, draining it at end of stream and passing
// flushes and new segments downstream.

#include <atomic>

#include "platform/dshow/pins.h"

namespace mpeg4dec {

class CMpeg4DecoderFilter;

class CDecoderInputPin : public CBaseInputPin {
 public:
  CDecoderInputPin(CMpeg4DecoderFilter* filter, CCritSec* filterLock, HRESULT* phr);
  ~CDecoderInputPin() override;

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) override;

  // Cleared when streaming starts: the next sample starts the engine.
  void ClearFirstSampleSeen() { firstSampleSeen_ = false; }

 private:
  // Copies the connected type's picture description into the filter.
  HRESULT TakePictureDescription();
  // Runs the engine over the configuration bytes to learn the coded size.
  void ProbePictureSize();

  CMpeg4DecoderFilter* filter_;
  std::atomic<bool> firstSampleSeen_{false};
};

}  // namespace mpeg4dec
