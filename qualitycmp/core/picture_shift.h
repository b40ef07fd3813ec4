#pragma once
// Moving a picture by an offset before it is shown and measured: positive
// rows move the content up, positive columns move it right; uncovered
// samples are 0.

#include <cstdint>
#include <functional>

#include "qualitycmp/core/video_frame.h"

// Writes `in` shifted by (rows, columns) into `out`; both hold a whole
// picture of the format (CVideoFrame::ByteSize). Chroma moves by half the
// offset, rounded toward zero. Offsets of at least the picture size leave
// the output all 0.
void ShiftPicture(int format, int width, int height, const uint8_t* in, uint8_t* out, int rows, int columns);

// Copies `picture` into `work`, shifts the copy when an offset is set and
// hands it to `deliver`.
void ShiftAndDeliver(const CVideoFrame& picture, CVideoFrame& work, int rows, int columns,
                     const std::function<void(const CVideoFrame&)>& deliver);
