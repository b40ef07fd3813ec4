#pragma once
// The splitter's IMediaSeeking, which every output pin hands out.
// Positions are in media time or, with a video stream, in pictures of the
// display order (the picture shown n-th is frame n).

#include "outside/common/pull_splitter_seeking.h"

namespace avisplitter {

class CAviSplitterFilter;

class CAviSplitterSeeking : public outside::CPullSplitterSeeking {
 public:
  CAviSplitterSeeking(CAviSplitterFilter* filter, CCritSec* lock);

  HRESULT IsFormatSupported(const GUID* format) override;

  // The file went: back to media time.
  void Reset();

 protected:
  LONGLONG DurationIn(const GUID& format) override;
  HRESULT SeekTo(const GUID& format, LONGLONG position) override;
  HRESULT ConvertBetween(LONGLONG* target, const GUID& to, LONGLONG source, const GUID& from) override;

 private:
  CAviSplitterFilter* filter_;
};

}  // namespace avisplitter
