#pragma once
// The pictures of H.264 and H.263 video in AVI chunks, read from their own
// bitstream: each chunk's type (as its first slice or picture header says)
// and its place in display order. H.264 chunks follow the decoding order;
// their pictures are shown by picture order count. H.263 has no pictures
// shown out of order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_state_slices.h"

// The type of an H.263 picture from its picture header: 0 I, 1 P (and any
// other predicted picture); -1 when the bytes do not open with one.
int32_t H263SampleType(const uint8_t* data, size_t size);

// Reads the Annex B chunks of one H.264 stream in decoding order.
class H264ChunkReader {
 public:
  struct Picture {
    int32_t type = 2;    // 0 I (IDR too), 1 P, 2 B
    int64_t order = 0;   // grows in display order across the stream
  };
  // The first picture the chunk starts; false when it holds no slice that
  // can be read (parameter sets alone, or damage).
  bool Read(const uint8_t* data, size_t size, Picture* picture);

 private:
  SPL_H264::H264ParserConsumer consumer_;
  SPL_H264::H264StateSlices slices_;
};

// The frame slot each picture is shown in, by display rank, when chunk j
// (in decoding order, holding a picture) sits in slot slots[j] and ranks[j]
// is its picture's display rank. A decoder that holds back as many pictures
// as the stream reorders hands the chunk times out in display order; where
// a dropped frame left a slot empty, a picture takes the slot as many frames
// before the newest chunk's as it is held back (as FFmpeg stamps them). The
// slots are reckoned as the decoder filters reckon chunk times
// (outside::DecodingOrderTimes), so both give each picture the same slot.
std::vector<uint32_t> ShownSlots(const std::vector<uint32_t>& slots, const std::vector<uint32_t>& ranks);
