/*
 * Scans a sample for 00 00 01 start codes and lets whichever comes first, a layer header or a VOP,
 * decide the answer.
 */
#include "mp4demux/mp4_visual_headers.h"

namespace mp4demux {
namespace {

constexpr uint8_t kFirstLayer = 0x20;
constexpr uint8_t kLastLayer = 0x2F;
constexpr uint8_t kVop = 0xB6;

}  // namespace

bool CarriesVideoObjectLayer(const uint8_t* sample, uint32_t size) {
  // Sizes below 4 skip the loop; size - 3 would wrap.
  for (uint32_t i = 0; i + 3 < size; ++i) {
    if (sample[i] != 0 || sample[i + 1] != 0 || sample[i + 2] != 1) continue;
    const uint8_t code = sample[i + 3];
    if (code == kVop) return false;
    if (code >= kFirstLayer && code <= kLastLayer) return true;
  }
  return false;
}

}  // namespace mp4demux
