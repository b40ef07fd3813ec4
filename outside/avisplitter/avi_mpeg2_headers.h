#pragma once
// What the first bytes of an MPEG-1/2 video sample in an AVI file tell the
// splitter: whether the stream is MPEG-1/2 video at all (its first sample
// opens with a sequence header) and each picture's coding type, from which
// the pictures get display numbers as MPEG-4 Part 2 pictures do.

#include <cstdint>
#include <optional>
#include <span>

namespace avisplitter {

// Whether `data` begins with an MPEG-1/2 sequence header (00 00 01 B3).
bool StartsWithSequenceHeader(std::span<const uint8_t> data);

// The coding type of the first picture header in `data`: 'I', 'P', 'B', or
// 0 when there is none or it is of another type (a D picture).
char PictureCodingType(std::span<const uint8_t> data);

// closed_gop of a group header ahead of the first picture header in
// `data`; none when no group header comes before it.
std::optional<bool> GroupIsClosed(std::span<const uint8_t> data);

// Whether the first sequence extension in `data` sets low_delay: the stream
// has no B pictures and a decoder shows each picture as it is decoded. Not
// so without one (MPEG-1): a decoder holds a picture back.
bool SequenceHasLowDelay(std::span<const uint8_t> data);

}  // namespace avisplitter
