/*
 * Replaces the length field ahead of each unit of a sample with a start code, either in the
 * sample's own buffer or in a copy. Both walk from unit to unit by the lengths and stop at the
 * first that would run past the sample, leaving the rest as it was.
 */
#include "mp4demux/mp4_start_codes.h"

#include <cstring>

namespace mp4demux {
namespace {

uint64_t ReadLength(const uint8_t* p, int32_t lengthSize) {
  uint64_t length = 0;
  // The first byte is the most significant: 0, 0, 1, 2 reads as 258.
  for (int32_t i = 0; i < lengthSize; ++i) length = length << 8 | p[i];
  return length;
}

bool FirstUnitFits(const uint8_t* sample, uint32_t size, int32_t lengthSize) {
  const auto L = static_cast<uint32_t>(lengthSize);
  return size >= L && ReadLength(sample, lengthSize) <= size;
}

}  // namespace

bool RewriteStartCodesInPlace(uint8_t* sample, uint32_t size, int32_t lengthSize) {
  if (!FirstUnitFits(sample, size, lengthSize)) return false;
  const auto L = static_cast<uint64_t>(lengthSize);
  for (uint64_t at = 0; at + L <= size;) {
    // The length must be read before the start code overwrites it.
    const uint64_t end = at + L + ReadLength(sample + at, lengthSize);
    if (end > size) break;
    std::memset(sample + at, 0, L - 1);
    sample[at + L - 1] = 1;
    at = end;
  }
  return true;
}

bool CopyWithStartCodes(const uint8_t* sample, uint32_t size, int32_t lengthSize, std::vector<uint8_t>* out) {
  out->clear();
  if (!FirstUnitFits(sample, size, lengthSize)) return false;
  static constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
  const auto L = static_cast<uint64_t>(lengthSize);
  uint64_t at = 0;
  while (at + L <= size) {
    const uint64_t length = ReadLength(sample + at, lengthSize);
    if (at + L + length > size) break;
    out->insert(out->end(), kStartCode, kStartCode + 4);
    out->insert(out->end(), sample + at + L, sample + at + L + length);
    at += L + length;
  }
  // Carries over the bytes the walk stopped at, including a length field that claimed too much.
  out->insert(out->end(), sample + at, sample + size);
  return true;
}

}  // namespace mp4demux
