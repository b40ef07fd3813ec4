#pragma once
// The demultiplexer's IMediaSeeking, which every output pin hands out.
// Positions are in one of three formats: media time, pictures (both only
// with an index attached, except position 0, which always restarts the
// file) and bytes of the file (always; a player's progress).

#include "outside/common/pull_splitter_seeking.h"

namespace quellmar {

class CQuellmarFilter;

class CQuellmarSeeking : public outside::CPullSplitterSeeking {
 public:
  CQuellmarSeeking(CQuellmarFilter* filter, CCritSec* lock);

  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;

  // The index came or went: a format that needs one falls back to media time.
  void IndexChanged();

 protected:
  LONGLONG DurationIn(const GUID& format) override;
  HRESULT SeekTo(const GUID& format, LONGLONG position) override;

 private:
  CQuellmarFilter* filter_;
};

}  // namespace quellmar
