#pragma once
// The information text of one H.264 macroblock: position, type, coded-block
// bits, quantiser, prediction modes and vectors, one "label          : value"
// line each. A value the decoder could not give reads "n/a" (a type name
// "(n/a)", a reference index "na"), never a made-up number.

#include <cstdint>
#include <string>

#include "decoderrecords/avc_records.h"

// `available`: the picture's AvcAvailable bits.
std::string AvcMbInfoText(const avc_records::AvcMbInfo& mb, uint32_t available);

// The four vectors of block row `row` (0 to 3) of list `list` (0 or 1):
// horizontal and vertical component in quarter samples and the reference
// index (-1 when negative, else its low 5 bits; "na" when not known).
std::string FormatMvRow(const avc_records::AvcMotionVector (&vectors)[32], int list, int row, bool refIdxKnown);
