#pragma once
// The demultiplexer's pins: the pull splitter's, with the demultiplexer's
// names and buffer sizes.

#include "outside/common/pull_splitter_pins.h"

namespace quellmar {

class CQuellmarFilter;

class CQuellmarInputPin : public outside::CPullInputPin {
 public:
  CQuellmarInputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr);
};

class CQuellmarOutputPin : public outside::CPullOutputPin {
 public:
  CQuellmarOutputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr, const char16_t* name,
                     const CMediaType& type, bool video);
};

}  // namespace quellmar
