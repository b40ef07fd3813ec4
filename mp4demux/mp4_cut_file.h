#pragma once
// Files cut short: a recording stopped before its file was finished, a
// download broken off. Their sample tables list data past the end of the
// file, and the demultiplexer refuses them with a result of their own, so
// that a program can tell the user why.

#include <cstdint>

#include "platform/com/hresult.h"

namespace mp4demux {

class CMP4MovieAtom;

// The refusal of a file whose sample tables reach past its end, and what
// the programs tell the user of it.
constexpr HRESULT MP4_E_FILE_CUT = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
constexpr const char* kFileCutText = "The file is cut short: its sample table reaches past its end.";

// The first byte after the data of every sample the movie's tables list
// (0 without samples). Tables that list more samples than the file has
// bytes are not walked: they give 0.
uint64_t SampleDataEnd(const CMP4MovieAtom& movie, uint64_t fileSize);

}  // namespace mp4demux
