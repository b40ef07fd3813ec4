#pragma once
// What the first bytes of an H.264 stream in an AVI file tell the splitter:
// how many pictures its decoder holds back before it shows one. The chunks
// of such a stream follow the decoding order, and a decoder gives each
// picture it shows the time of the chunk that let it out, so the pictures'
// times lag their chunks' by that many frames.

#include <cstdint>
#include <optional>
#include <span>

namespace avisplitter {

// num_reorder_frames of the first sequence parameter set among the
// start-code units in `data`: 0 when the set says nothing of it (a decoder
// then shows each picture as soon as it can); none when `data` holds no
// readable sequence parameter set.
std::optional<uint32_t> H264ReorderDepth(std::span<const uint8_t> data);

}  // namespace avisplitter
