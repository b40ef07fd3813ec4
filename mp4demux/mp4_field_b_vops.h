#pragma once
// The B-VOPs of an interlaced MPEG-4 Visual track that its decoder shows
// nothing for, for their field distances (spl/mpeg4/mpeg4_field_b_vops.h):
// they are no pictures, so the frame list and frame seeks leave them out.
//
// FFmpeg reads the track's configuration once and takes a layer header
// afresh only where a sample carries one. Each sample's first bytes are
// read (its layer header, if any, and its VOP header), and only for a
// track that holds B-VOPs in an interlaced layer.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "mp4demux/mp4_sample_record.h"

namespace mp4demux {

// Copies `length` bytes from the start of the sample into `destination`;
// false when they cannot be read.
using MP4SampleHead = std::function<bool(const MP4SampleRecord& sample, uint32_t length, uint8_t* destination)>;

// Sets fieldLeftOut on those samples (in decoding order, kinds known) and
// fieldPeriodBeforeKey on every sample of a track whose B-VOPs lie in an
// interlaced layer.
void MarkFieldLeftOutBVops(std::span<const uint8_t> config, const std::vector<MP4SampleRecord*>& samples,
                           const MP4SampleHead& head);

}  // namespace mp4demux
