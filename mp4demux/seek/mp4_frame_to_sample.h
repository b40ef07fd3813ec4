#pragma once
// Which stored sample a video track shows as its F-th picture (display
// order, from 0, as the frame list numbers them: pictures before the start
// the track's edits set are not counted), for seeking by frames in a
// stream whose pictures are stored out of display order.

#include <cstdint>

#include "platform/com/hresult.h"

namespace mp4demux {

class CMP4SamplesTable;

// *sampleIndex = the sample's number - 1. E_FAIL when the track has no
// sample F + 1 or the picture lies outside the group of pictures around it.
HRESULT FrameToSample(const CMP4SamplesTable& table, int32_t trackID, int64_t frame, int64_t* sampleIndex);

}  // namespace mp4demux
