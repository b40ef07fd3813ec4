#pragma once
// H.264 samples from length-prefixed NAL units to the start-code form.

#include <cstdint>
#include <vector>

namespace mp4demux {

// Length fields of 3 or 4 bytes become start codes of the same size in
// place (00 00 01, 00 00 00 01), unit by unit while each unit ends within
// the sample; from a unit that runs past the end on, the bytes stay as
// they are. False, with nothing changed, when the first length already
// runs past the sample. lengthSize is 3 or 4.
bool RewriteStartCodesInPlace(uint8_t* sample, uint32_t size, int32_t lengthSize);

// Length fields of 1 or 2 bytes have no start code of their size: the
// sample is copied with 00 00 00 01 in front of each unit, under the same
// rules as the rewrite in place. False when the first length runs past the
// sample.
bool CopyWithStartCodes(const uint8_t* sample, uint32_t size, int32_t lengthSize, std::vector<uint8_t>* out);

}  // namespace mp4demux
