#pragma once
// The splitter's pins: the pull splitter's, with the splitter's names and
// buffers sized by each stream's largest chunk.

#include <cstdint>

#include "outside/common/pull_splitter_pins.h"

namespace avisplitter {

class CAviSplitterFilter;

using outside::SampleTimes;

class CAviSplitterInputPin : public outside::CPullInputPin {
 public:
  CAviSplitterInputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr);
};

class CAviSplitterOutputPin : public outside::CPullOutputPin {
 public:
  // `largest` is the largest sample of the stream, which sizes the buffers.
  CAviSplitterOutputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr, const char16_t* name,
                        const CMediaType& type, bool video, uint32_t largest);
};

}  // namespace avisplitter
