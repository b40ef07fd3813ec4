#pragma once
// What the first bytes of an MPEG-4 Part 2 sample in an AVI file tell the
// splitter: the first VOP's coding type and whether it codes a picture at
// all, the time-increment width the layer header sets for reading that,
// and the user data that marks a packed bitstream.
//
// A packed bitstream (DivX and XviD "packed" mode) stores a reference VOP
// and the B-VOP shown before it in one chunk, then a not-coded VOP as a
// placeholder in the chunk that follows, so that every chunk stands for
// one picture in display order.

#include <cstdint>
#include <span>

namespace avisplitter {

// The bits of vop_time_increment, from the first video object layer header
// in `data` (1 to 16); 0 when there is none or it is cut short.
int VopTimeIncrementBits(std::span<const uint8_t> data);

// Whether `data` holds the user data of a packed bitstream: "DivX", a
// version, "b" or "Build", a build number and a final 'p'.
bool MarksPackedBitstream(std::span<const uint8_t> data);

struct VopStart {
  char type = 0;      // 'I', 'P', 'B', 'S'; 0 when no VOP start code is there
  bool coded = true;  // false: vop_coded is 0 (a placeholder)
};

// The first VOP in `data`. Without the time-increment width (0) or when
// the header is cut short, the VOP counts as coded.
VopStart FirstVop(std::span<const uint8_t> data, int timeIncrementBits);

}  // namespace avisplitter
