#include "spl/h264/h264_nal_header.h"

#include <algorithm>
#include <cstdint>

#include "spl/prefix_scan.h"

namespace SPL_H264 {

const uint8_t* FindNalEnd(const uint8_t* nal, uint32_t size) {
  if (!nal || size < 3) return nullptr;
  const uint8_t* const end = nal + size;
  // The vector scan finds 00 00 followed by 00..03; an emulation prevention
  // byte (03) lies inside the unit, so the search goes on behind it.
  for (const uint8_t* p = nal;; ++p) {
    p = SPL::FindStartCodePrefix(p, end, 0xFC, 0x00);
    if (end - p < 3) return nullptr;
    if (p[2] <= 2) return p;
  }
}

H264BitstreamReader PayloadReader(const uint8_t* nal, uint32_t size) {
  H264BitstreamReader bits;
  if (nal && size > 0) bits.Init(nal + 1, static_cast<int32_t>(std::min<uint32_t>(size - 1, INT32_MAX)));
  return bits;
}

}  // namespace SPL_H264
