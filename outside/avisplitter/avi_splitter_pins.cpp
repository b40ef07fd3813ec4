/*
 * Both constructors only forward to the pull splitter's pins, which do the work; the output pin
 * adds a buffer size.
 */
#include "outside/avisplitter/avi_splitter_pins.h"

#include <algorithm>

#include "outside/avisplitter/avi_splitter_filter.h"

namespace avisplitter {
namespace {
// A larger chunk goes out in pieces.
constexpr uint32_t kMaxBufferBytes = 8 << 20;
}  // namespace

CAviSplitterInputPin::CAviSplitterInputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr)
    : CPullInputPin("CAviSplitterInputPin", filter, filter, lock, phr, u"input pin") {}

// The clamp keeps the size from 1 byte to 8 MiB: a stream of empty chunks (largest 0) still asks
// for 1 byte, a 20 MiB chunk for 8 MiB.
CAviSplitterOutputPin::CAviSplitterOutputPin(CAviSplitterFilter* filter, CCritSec* lock, HRESULT* phr,
                                             const char16_t* name, const CMediaType& type, bool video,
                                             uint32_t largest)
    : CPullOutputPin("CAviSplitterOutputPin", filter, filter->Seeking(), lock, phr, name, type, video,
                     long(std::clamp<uint32_t>(largest, 1, kMaxBufferBytes))) {}

}  // namespace avisplitter
