#include "outside/quellmar/quellmar_pins.h"

#include "outside/quellmar/quellmar_filter.h"

namespace quellmar {
namespace {
// A picture or an audio packet larger than a buffer goes out in pieces.
constexpr long kVideoBufferBytes = 2 << 20;
constexpr long kAudioBufferBytes = 256 << 10;
}  // namespace

CQuellmarInputPin::CQuellmarInputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr)
    : CPullInputPin("CQuellmarInputPin", filter, filter, lock, phr, u"Input") {}

CQuellmarOutputPin::CQuellmarOutputPin(CQuellmarFilter* filter, CCritSec* lock, HRESULT* phr, const char16_t* name,
                                       const CMediaType& type, bool video)
    : CPullOutputPin("CQuellmarOutputPin", filter, filter->Seeking(), lock, phr, name, type, video,
                     video ? kVideoBufferBytes : kAudioBufferBytes) {}

}  // namespace quellmar
