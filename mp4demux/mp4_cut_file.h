#pragma once
// Files cut short: a recording stopped before its file was finished, a
// download broken off. Their sample tables list data past the end of the
// file, and the demultiplexer refuses them with a result of their own
// (mp4_refusals.h), so that a program can tell the user why.

#include <cstdint>

#include "mp4demux/mp4_refusals.h"

namespace mp4demux {

class CMP4MovieAtom;

// The first byte after the data of every sample the movie's tables list
// (0 without samples). Tables that list more samples than the file has
// bytes are not walked: they give 0.
uint64_t SampleDataEnd(const CMP4MovieAtom& movie, uint64_t fileSize);

}  // namespace mp4demux
