#pragma once
// How many index records a movie needs: the sum of every track's sample
// count. The counts come from the file, so the sum is checked: a file
// cannot hold more samples than it has bytes, and the records' byte count
// must not overflow.

#include <cstdint>

#include "platform/com/hresult.h"

namespace mp4demux {

class CMP4MovieAtom;

// E_FAIL for a movie without tracks, a sum above fileSize, or a record
// array whose size would not fit in memory's address range.
HRESULT CountSampleRecords(const CMP4MovieAtom& movie, uint64_t fileSize, uint64_t* records);

}  // namespace mp4demux
