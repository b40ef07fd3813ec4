#pragma once
// Recognises the start of the container files the stream parsers do not
// read (AVI/WAV, Matroska/WebM, ASF, MP4/QuickTime, Ogg). Such a file is full
// of MPEG-looking bytes, so a user tests for it before the elementary-stream
// probes, which would otherwise accept the payload inside.

#include <cstddef>
#include <cstdint>

namespace SPL {

// True when data starts like one of those containers:
// - "RIFF", or the EBML magic 1A 45 DF A3 (4 bytes suffice);
// - the ASF header object GUID in its stored byte order, an MP4 box type
//   ("ftyp", "moov", "moof", "mfra", "mdat", "free", "skip") at bytes 4..7,
//   or "OggS" (these need 16 bytes).
// Shorter input is never a container.
bool IsForeignContainer(const uint8_t* data, size_t size);

}  // namespace SPL
